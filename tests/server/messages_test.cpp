/*
 * Pins down how ForwardTargetOf routes server messages to the operator's windows by their code and
 * their class together. A table pairs each built message with the target expected for it, and one
 * loop runs the whole table without threads or a broadcaster. Several rows pair a code with a
 * class that does not belong to it, and those expect kNone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "server/messages.h"

namespace {

// The code is set apart from the class, so a row can build a mismatch on purpose, such as an
// MSG_WND that carries MESSAGE_OPEN_WINDOW. T must derive from VMSG for the returned pointer to
// convert.
template <typename T>
VMSG_PTR MakeCoded(std::int32_t code) {
  auto m = std::make_unique<T>();
  m->code = code;
  return m;
}

TEST(VmsgForwarding, ResourceCodesGoToTheFrameWindowCodesOnlyWithTheirClass) {
  using namespace msgcode;
  struct Case {
    const char* what;
    std::function<VMSG_PTR()> make;
    ServerMessageTarget target;
  };
  const Case cases[] = {
      {"added", [] { return MakeCoded<MSG_RESOURCE>(MESSAGE_ADD_RESOURCE); }, ServerMessageTarget::kMainFrame},
      {"modified", [] { return MakeCoded<MSG_RESOURCE>(MESSAGE_MODIFY_RESOURCE); }, ServerMessageTarget::kMainFrame},
      {"deleted", [] { return MakeCoded<MSG_RESOURCE_DELETE>(MESSAGE_DELETE_RESOURCE); }, ServerMessageTarget::kMainFrame},
      {"moved, any class", [] { return MakeCoded<VMSG>(MESSAGE_MOVE_RESOURCE); }, ServerMessageTarget::kMainFrame},
      {"open", [] { return MakeCoded<MSG_OPEN_WND>(MESSAGE_OPEN_WINDOW); }, ServerMessageTarget::kWallView},
      {"open, wrong class", [] { return MakeCoded<MSG_WND>(MESSAGE_OPEN_WINDOW); }, ServerMessageTarget::kNone},
      {"move", [] { return MakeCoded<MSG_MOVE_WND>(MESSAGE_MOVE_WINDOW); }, ServerMessageTarget::kWallView},
      {"move, wrong class", [] { return MakeCoded<MSG_CLOSE_WND>(MESSAGE_MOVE_WINDOW); }, ServerMessageTarget::kNone},
      {"close", [] { return MakeCoded<MSG_CLOSE_WND>(MESSAGE_CLOSE_WINDOW); }, ServerMessageTarget::kWallView},
      {"replaced", [] { return MakeCoded<MSG_REPLACED_WND>(MESSAGE_REPLACED_WINDOW); }, ServerMessageTarget::kWallView},
      {"replaced, base class", [] { return MakeCoded<MSG_OPEN_WND>(MESSAGE_REPLACED_WINDOW); }, ServerMessageTarget::kNone},
      {"clear", [] { return MakeCoded<MSG_CLEAR_WND>(MESSAGE_CLEAR_WINDOW); }, ServerMessageTarget::kWallView},
      {"style", [] { return MakeCoded<MSG_CHANGE_WND_STYLE>(MESSAGE_CHANGE_WINDOW_STYLE); }, ServerMessageTarget::kNone},
      {"volume", [] { return MakeCoded<MSG_AUDIO_VOLUME_CHANGED>(MESSAGE_AUDIOVOLUME_CHANGED); }, ServerMessageTarget::kNone},
      {"warning", [] { return MakeCoded<VMSG>(MESSAGE_DEVICE_WARN); }, ServerMessageTarget::kNone},
      {"logout", [] { return MakeCoded<MSG_USER_LOGOUT>(MESSAGE_USER_LOGOUT); }, ServerMessageTarget::kNone},
      {"overflow", [] { return MakeCoded<MSG_WARNCOUNTOVERFLOW>(MESSAGE_WARNCOUNT_OVERFLOW); }, ServerMessageTarget::kNone},
  };
  for (const Case& c : cases) {
    // The message made here is a temporary that lives until the comparison ends, so the reference
    // passed on stays valid; the streamed label names the failing row.
    EXPECT_EQ(ForwardTargetOf(*c.make()), c.target) << c.what;
  }
}

}  // namespace
