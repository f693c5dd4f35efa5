/*
 * Reads the device-rule item of the option file into a plain structure. The item's text is fetched
 * and parsed into an archive, which the readers then walk downwards, from the item to its device
 * list to a single entry, each handing the next an archive set on the child node.
 */
#include "spath/ipvideo_box_config.h"

#include <sstream>

#include "core/option_file.h"
#include "core/xml_archive.h"
#include "core/xml_fields.h"
#include "platform/text.h"

void XmlReadIpVideoBoxConfig(const XML_ARCHIVE& archive, IPVIDEO_BOX_CONFIG& config) {
  XmlReadHexOrDecAttr(archive, MakeXmlField("value", config.value));
  XmlReadIpVideoBoxDeviceList(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, "device")), config.device);
}

void XmlReadIpVideoBoxDeviceList(const XML_ARCHIVE& archive, std::vector<IPVIDEO_BOX_DEVICE>& devices) {
  // Entries are appended in file order and the vector is not cleared first, so a caller that
  // passes a filled vector keeps its old entries in front.
  for (pugi::xml_node item : archive.node.children("item")) {
    XmlReadIpVideoBoxDevice(XML_ARCHIVE(archive, item), devices.emplace_back());
  }
}

void XmlReadIpVideoBoxDevice(const XML_ARCHIVE& archive, IPVIDEO_BOX_DEVICE& device) {
  XmlReadTextAttr(archive, MakeXmlField("model", device.model));
  XmlReadTextAttr(archive, MakeXmlField("rule", device.rule));
  XmlReadHexOrDecAttr(archive, MakeXmlField("value", device.value));
  XmlReadHexOrDecAttr(archive, MakeXmlField("audiovalue", device.audiovalue));
  XmlReadHexOrDecAttr(archive, MakeXmlField("channels", device.channels));
}

IPVIDEO_BOX_CONFIG ReadIpVideoBoxConfig() {
  IPVIDEO_BOX_CONFIG config;
  std::ostringstream item;
  if (!GetLocalOptionXml(kIpVideoBoxKey, item)) return config;
  XML_ARCHIVE archive;
  XmlParseText(item.str(), archive);
  if (archive.node) XmlReadIpVideoBoxConfig(archive, config);
  return config;
}

bool ReadIpBoxAutoSelect() {
  // The outcome of the read is not looked at: text left empty simply compares unequal to "true"
  // and gives false.
  std::string value;
  GetLocalOptionAttr(kIpBoxAutoSelectKey, "value", value);
  return platform::EqualsNoCase(value, "true");
}
