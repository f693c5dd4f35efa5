/*
 * Finds the network host and channel behind a source headwater by looking up its stored resource
 * and reading the fields that fit the resource's class. The lookup is passed in, and
 * LookUpStoredResource is the one that asks the resource manager.
 */
#include "spath/box_host.h"

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/string_utils.h"
#include "core/type_codes.h"
#include "core/url_utils.h"
#include "server/resource_mgr.h"
#include "spathgraph/headwater.h"

namespace {

// Returns a pointer so that a missing key (null) differs from an empty value. It points into the
// map, which must stay alive and unchanged while it is used.
const std::string* FindExtra(const TEXT_MAP& extra, const char* key) {
  const auto found = extra.find(key);
  return found == extra.end() ? nullptr : &found->second;
}

}  // namespace

LORQ_RESOURCE_PTR LookUpStoredResource(std::int32_t type, const std::string& oid) {
  return CLORQResourceMgr::Instance().GetResource(type, oid);
}

bool ResolveBoxHost(const SPATH_RESOURCE_LOOKUP& lookup, ISPathHeadwater& source, std::string& host,
                    std::int32_t& channel) {
  // Both outputs are set before the first return, so a failed lookup leaves an empty host and the
  // input port as channel.
  host.clear();
  channel = source.GetInPort();
  const LORQ_RESOURCE_PTR resource = lookup ? lookup(source.GetType(), source.GetName()) : nullptr;
  if (!resource) return false;

  if (source.GetType() == restype::kSignal) {
    const auto signal = RecordCast<SIGNAL_RESOURCE>(resource);
    if (!signal) return false;
    const std::string* channelText = FindExtra(signal->extra, "channel");
    const std::string* hostText = FindExtra(signal->extra, "HostIp");
    if (!channelText || !hostText) {
      channel = -1;
      return false;
    }
    channel = ParseLeadingInt(*channelText);
    host = *hostText;
    // An empty "HostIp" names no box: counting it would make every such signal share one host.
    return !host.empty();
  }

  // A record of this class is judged by "HostIp" alone: without it the host stays empty and the
  // result is false, with no fallback to a control address.
  if (const auto device = RecordCast<LORQ_DEVICE_RESOURCE>(resource)) {
    const std::string* hostText = FindExtra(device->extra, "HostIp");
    host = hostText ? *hostText : std::string();
  } else if (const auto other = RecordCast<BASE_DEVICE_RESOURCE>(resource)) {
    GetUrlHost(other->ctrlstring, host);
  }
  return !host.empty();
}
