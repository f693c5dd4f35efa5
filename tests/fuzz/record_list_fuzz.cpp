// The XML readers of records and lists on any text: a document from outside is read into records, lists,
// maps and window requests; what is read is written back and read again to the same counts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/item_xml.h"
#include "core/list_xml.h"
#include "core/record_xml.h"
#include "core/resource_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/window_xml.h"
#include "core/xml_archive.h"
#include "core/xml_fields.h"
#include "fuzz_folder.h"

namespace {
void ReadEverything(const XML_ARCHIVE& archive) {
  LORQ_RESOURCE base;
  XmlReadResourceBase(archive, base);
  BASE_SIGNAL_RESOURCE signal;
  XmlReadBaseSignal(archive, signal);
  XmlReadTypeAttr(archive);

  std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>> signals;
  XmlReadSignalList(archive, "list", signals);
  for (const auto& read : signals) Check(read != nullptr);
  // Written back as brief signals, the list reads again to as many records.
  XML_ARCHIVE written("VResource");
  LORQ_RESOURCE_LIST asResources(signals.begin(), signals.end());
  XmlWriteResourcesByType(restype::kSignal, false, written, asResources);
  std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>> again;
  XmlReadSignalList(written, "list", again);
  Check(again.size() == signals.size());

  std::vector<OID_VALUE> pairs;
  XmlReadOidValueList(archive, MakeXmlField("list", pairs));
  XmlTextMap map;
  XmlReadPairList(archive, MakeXmlField("VData", map));
  XmlNestedTextMap nested;
  XmlReadNestedMap(archive, MakeXmlField("extra", nested));
  std::set<std::string> texts;
  XmlReadStringList(archive, "permission", texts);
  std::vector<CUBE_DESKTOP> desktops;
  XmlReadDesktopList(archive, MakeXmlField("CubeDesktop", desktops));
  SPATH_ROAD_LIST roads;
  XmlReadSpathRoads(archive, MakeXmlField("spathroad", roads));
  CREATE_WND_PARAM window;
  XmlReadWindow(archive, window);
  std::vector<WALL_WND_REQUEST> requests;
  XmlReadWindowRefList(archive, MakeXmlField("record", requests));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  XML_ARCHIVE archive;
  XmlGetVersion(archive, std::string_view(reinterpret_cast<const char*>(data), size));
  if (!archive.node) return 0;
  // Every element of the first two levels as the place a record or list is read from. The readers add
  // the elements they miss, so the places are collected before any is read.
  std::vector<pugi::xml_node> places{archive.node};
  for (pugi::xml_node child : archive.node.children()) {
    places.push_back(child);
    for (pugi::xml_node grandchild : child.children()) places.push_back(grandchild);
  }
  for (pugi::xml_node place : places) ReadEverything(XML_ARCHIVE(archive, place));
  std::string text;
  XmlArchiveToText(archive, text);
  return 0;
}
