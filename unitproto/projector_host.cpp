#include "unitproto/projector_host.h"

#include <thread>

namespace {

class CDefaultProjectorHost final : public IProjectorHost {
 public:
  std::optional<std::string> FindSetting(std::string_view) const override { return std::nullopt; }
};

}  // namespace

void IProjectorHost::Pause(std::chrono::milliseconds duration) const { std::this_thread::sleep_for(duration); }

const IProjectorHost& DefaultProjectorHost() {
  static const CDefaultProjectorHost host;
  return host;
}
