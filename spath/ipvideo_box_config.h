#pragma once
// The device-rule configuration of the option file: the item "IPVIDEO_BOX", whose "value" is the default
// limit and whose `device` child holds one `item` per rule:
//   <item oid="IPVIDEO_BOX" value="8"><device><item model="..." rule="CVBS" value="2" audiovalue="1"
//   channels="0x10"/></device></item>
// Numbers are decimal, or hexadecimal after "0x"; a missing attribute reads 0 (or the empty text).
#include <cstdint>
#include <string>
#include <vector>

struct XML_ARCHIVE;

inline constexpr const char* kIpVideoBoxKey = "IPVIDEO_BOX";
inline constexpr const char* kIpBoxAutoSelectKey = "IpBox-Auto-Select";

struct IPVIDEO_BOX_DEVICE {
  std::uint32_t value = 0;       // the rule's limit; 0: the default limit applies
  std::string model;             // the model the rule is for (its key in the device-rule table)
  std::string rule;              // the kind key
  std::uint32_t audiovalue = 0;  // the audio limit; 0: none
  std::uint32_t channels = 0;    // the port limit of the "ZOJ" and "AP" kinds; 0: 4
};

struct IPVIDEO_BOX_CONFIG {
  std::uint32_t value = 0;  // the default limit
  std::vector<IPVIDEO_BOX_DEVICE> device;
};

// The archive's node is the "IPVIDEO_BOX" item.
void XmlReadIpVideoBoxConfig(const XML_ARCHIVE& archive, IPVIDEO_BOX_CONFIG& config);
// The archive's node is the `device` element. Only its `item` children are entries: any other child would
// give an entry without a model.
void XmlReadIpVideoBoxDeviceList(const XML_ARCHIVE& archive, std::vector<IPVIDEO_BOX_DEVICE>& devices);
void XmlReadIpVideoBoxDevice(const XML_ARCHIVE& archive, IPVIDEO_BOX_DEVICE& device);

// The configuration as the option file holds it now: empty when the file or the item is missing.
IPVIDEO_BOX_CONFIG ReadIpVideoBoxConfig();
// True when "IpBox-Auto-Select" is "true" in any letter case.
bool ReadIpBoxAutoSelect();
