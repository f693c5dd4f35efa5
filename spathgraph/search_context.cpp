#include "spathgraph/search_context.h"

#include <utility>

#include "core/type_codes.h"
#include "spathgraph/spath_device.h"

SearchContext::SearchContext(std::shared_ptr<CSPathDevice> device, std::int32_t port)
    : device_(std::move(device)), port_(port) {
  // No name of its own: nothing that depends on where the device lives in memory shows in a route.
  source_ = std::make_shared<CSPathDevice>("", restype::kSignal, "", device_->Owner(), false);
  spath_port endpoint(-1, source_);
  const auto output = device_->GetOutLink(port_);
  endpoint.BindSignal("", output ? output->Kind() : 0, "");
  endpoints_.insert(std::move(endpoint));
  device_->AttachSourceEndpoints(port_, &endpoints_);
}

SearchContext::~SearchContext() { device_->AttachSourceEndpoints(port_, nullptr); }

SPathSearchTarget::Hit SearchContext::Test(spath_port& port, CSPathDevice* node) const {
  if (node && node == source_.get()) return {Outcome::kSource};
  if (node && node == device_.get() && port.Port() != port_) return {Outcome::kStop};
  return {};
}
