#pragma once
// Where the device rules of the host family find the network host of an IP-video box, so that every
// signal and device that is a channel of one physical box shares the box's capacity.
#include <cstdint>
#include <functional>
#include <string>

#include "core/lorq_resource.h"

class ISPathHeadwater;

// The stored resource of a type and OID, or null.
using SPATH_RESOURCE_LOOKUP = std::function<LORQ_RESOURCE_PTR(std::int32_t type, const std::string& oid)>;

// Through the resource manager.
LORQ_RESOURCE_PTR LookUpStoredResource(std::int32_t type, const std::string& oid);

// The host of the box that the source headwater names, and its channel: for a signal, its extra values
// "HostIp" and "channel"; for a generic device, its "HostIp"; for any other device, the host of its
// control address; the channel is otherwise the box's input port. False when the resource is missing,
// of another class, or names no host (a signal without "channel" then reports channel -1).
bool ResolveBoxHost(const SPATH_RESOURCE_LOOKUP& lookup, ISPathHeadwater& source, std::string& host,
                    std::int32_t& channel);
