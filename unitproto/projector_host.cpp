/*
 * Provides the fallback answers of a host that has no settings, model table, channel writers or
 * template folder; only Pause does real work, by sleeping.
 */
#include "unitproto/projector_host.h"

#include <thread>

namespace {

class CDefaultProjectorHost final : public IProjectorHost {
 public:
  std::optional<std::string> FindSetting(std::string_view) const override { return std::nullopt; }
};

}  // namespace

void IProjectorHost::Pause(std::chrono::milliseconds duration) const { std::this_thread::sleep_for(duration); }
std::optional<std::string> IProjectorHost::FindLcdModelByCode(std::int32_t) const { return std::nullopt; }
std::optional<std::int32_t> IProjectorHost::FindModelProtocolValue(std::string_view) const { return std::nullopt; }
const IQebChannelWriters* IProjectorHost::QebChannelWriters() const { return nullptr; }
std::filesystem::path IProjectorHost::ChannelTemplateFolder() const { return {}; }

const IProjectorHost& DefaultProjectorHost() {
  // Built once, on the first call, and shared by the objects that start with it; being static, it
  // keeps their stored pointers valid.
  static const CDefaultProjectorHost host;
  return host;
}
