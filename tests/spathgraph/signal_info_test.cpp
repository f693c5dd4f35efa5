#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "spathgraph/spath_vistor.h"

namespace {

// Within one request a signal is asked of the host once however many sinks reach it; the next request asks
// again, so that a changed signal is seen.
TEST(SignalInfoScope, ASignalIsLookedUpOncePerRequest) {
  CSPathVistor graph;
  int lookups = 0;
  std::int32_t storedKind = sigtype::kHdmi;
  graph.SetResourceLookup([&](std::int32_t type, const std::string& oid, std::int32_t, LORQ_RESOURCE_PTR& out) {
    ++lookups;
    if (type != restype::kSignal || oid != "ZEMB_SIGNAL.a") return RESULT_PAIR{0x2006, result_module::kServer};
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->oid = oid;
    signal->output = storedKind;
    signal->model = "cam";
    out = signal;
    return RESULT_PAIR{0, result_module::kServer};
  });
  std::int32_t kind = 0;
  SharedText model;
  {
    const CSPathVistor::SignalInfoScope request(graph);
    for (int sink = 0; sink < 3; ++sink) {
      ASSERT_TRUE(graph.GetSignalInfo("ZEMB_SIGNAL.a", kind, model));
      EXPECT_EQ(kind, sigtype::kHdmi);
      EXPECT_EQ(model, "cam");
      EXPECT_FALSE(graph.GetSignalInfo("ZEMB_SIGNAL.gone", kind, model));
    }
    EXPECT_EQ(lookups, 2) << "one for the signal, one for the missing one";
  }
  storedKind = sigtype::kVideo;
  ASSERT_TRUE(graph.GetSignalInfo("ZEMB_SIGNAL.a", kind, model));
  EXPECT_EQ(kind, sigtype::kVideo) << "outside a request every call asks";
  EXPECT_EQ(lookups, 3);
}

}  // namespace
