/*
 * Writes the containers around resource records, and reads oid/value pairs and dropped signals.
 * Lists of pointers mostly pass through Present, which leaves out null entries before a writer
 * dereferences them. Change notices put their items straight into the given element, while nested
 * lists get an element of their own. Rights follow a longer path: a change picks its lists by
 * type, and each entry then picks its form by its actual class.
 */
#include "core/list_xml.h"

#include <algorithm>

#include "core/item_xml.h"
#include "core/record_xml.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "core/xml_keys.h"

namespace {

// The entries that hold something, in order.
template <class Pointers>
auto Present(const Pointers& pointers) {
  // Holds plain pointers that own nothing, so the source list must keep its records until the
  // result has been used. Order is kept: {A, null, B} gives {A, B}.
  std::vector<const typename Pointers::value_type::element_type*> present;
  for (const auto& pointer : pointers) {
    if (pointer) present.push_back(pointer.get());
  }
  return present;
}

// Records in the base form, one "item" each, in the archive's element.
template <class Records>
void WriteBaseItems(const XML_ARCHIVE& archive, const Records& records) {
  // The temporary vector lasts until this full expression ends, which covers the whole write.
  XmlWriteItems(archive, Present(records), [](const XML_ARCHIVE& item, const LORQ_RESOURCE* record) {
    XmlWriteResourceBase(item, *record);
  });
}

// A rights entry is written in the form of its own class, whatever the change's type says.
void WriteRightEntry(const XML_ARCHIVE& item, const USER_RIGHT& right) {
  if (const auto* wall = RecordCast<WALL_RIGHT>(&right)) {
    XmlWriteWallRight(item, *wall);
  } else if (const auto* resources = RecordCast<RESOURCE_RIGHT>(&right)) {
    XmlWriteResourceRight(item, *resources);
  } else {
    // An entry of neither class still takes its place in the list, with its type alone.
    XmlAppendAttribute(item.node, xmlkey::type, ResTypeToName(right.type));
  }
}

void WriteRightList(const XML_ARCHIVE& archive, const char* key, const USER_RIGHT_LIST& rights) {
  // Kept in a local so that the pointers last until the list has been written, however the field
  // refers to them.
  const auto present = Present(rights);
  XmlWriteList(archive, MakeXmlField(key, present),
               [](const XML_ARCHIVE& item, const USER_RIGHT* right) { WriteRightEntry(item, *right); });
}

}  // namespace

void XmlWriteTypedResourceList(const XML_ARCHIVE& archive, const RESOURCE_LIST& list) {
  XmlAppendAttribute(archive.node, xmlkey::type, ResTypeToName(list.type));
  XmlAppendAttribute(archive.node, "detail", XmlBoolText(list.detail));
  // The list's own type and detail flag choose the form for all its records. They are handed over
  // unfiltered, whereas the groups below go through Present.
  XmlWriteResourcesByType(list.type, list.detail, archive, list.resources);
  // The "group" element is made before its items are, so it is there even when the list has no
  // groups.
  WriteBaseItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, xmlkey::group)), list.groups);
}

void XmlWriteGroupedResourceList(const XML_ARCHIVE& archive, const RESOURCE_LIST_WITH_GROUP& list) {
  XmlWriteTypedResourceList(archive, list);
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::groupid, list.groupid));
}

void XmlWriteMoveItem(const XML_ARCHIVE& archive, const RESOURCE_MOVE_ITEM& move) {
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::groupid, move.groupid));
  // Despite the key, the items are whole base records and not bare OIDs. With nothing to move the
  // element is still created, and stays empty.
  WriteBaseItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, xmlkey::oid_list)), move.oid_list);
}

void XmlWriteWallRight(const XML_ARCHIVE& archive, const WALL_RIGHT& right) {
  XmlAppendAttribute(archive.node, xmlkey::type, ResTypeToName(right.type));
  XmlWriteList(archive, MakeXmlField(xmlkey::list, right.list), XmlWriteWallArea);
}

void XmlWriteResourceRight(const XML_ARCHIVE& archive, const RESOURCE_RIGHT& right) {
  XmlAppendAttribute(archive.node, xmlkey::type, ResTypeToName(right.type));
  // The list holds plain strings here, where a wall right has an area with bounds per item.
  XmlWriteStringList(archive, MakeXmlField(xmlkey::list, right.list));
}

void XmlWriteWallRightList(const XML_ARCHIVE& archive, const char* key, const USER_RIGHT_LIST& rights) {
  // Does the same as XmlWriteResourceRightList: WriteRightEntry looks at each entry's class, so a
  // mixed list is written correctly through either.
  WriteRightList(archive, key, rights);
}

void XmlWriteResourceRightList(const XML_ARCHIVE& archive, const char* key, const USER_RIGHT_LIST& rights) {
  WriteRightList(archive, key, rights);
}

void XmlWriteRightChange(const XML_ARCHIVE& archive, const USER_RIGHT_CHANGE& change) {
  XmlAppendAttribute(archive.node, xmlkey::type, ResTypeToName(change.type));
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::user, change.user));
  // A type of 0 matches neither branch: the element then has only "type" and "user", and entries
  // in add or del are not written. Any other type writes both lists, "add" before "del".
  if (change.type == restype::kWall) {
    XmlWriteWallRightList(archive, xmlkey::add, change.add);
    XmlWriteWallRightList(archive, xmlkey::del, change.del);
  } else if (change.type != 0) {
    XmlWriteResourceRightList(archive, xmlkey::add, change.add);
    XmlWriteResourceRightList(archive, xmlkey::del, change.del);
  }
}

void XmlWriteGroupedResourceLists(const XML_ARCHIVE& archive, const std::vector<RESOURCE_LIST_WITH_GROUP>& lists) {
  XmlWriteItems(archive, lists, XmlWriteGroupedResourceList);
}

void XmlWriteResourceList(const XML_ARCHIVE& archive, const LORQ_RESOURCE_LIST& resources) {
  WriteBaseItems(archive, resources);
}

void XmlWriteMoveList(const XML_ARCHIVE& archive, const std::vector<RESOURCE_MOVE_ITEM>& moves) {
  XmlWriteItems(archive, moves, XmlWriteMoveItem);
}

void XmlWriteRightChangeList(const XML_ARCHIVE& archive, const std::vector<USER_RIGHT_CHANGE>& changes) {
  XmlWriteItems(archive, changes, XmlWriteRightChange);
}

void XmlReadOidValue(const XML_ARCHIVE& archive, OID_VALUE& pair) {
  // The order in the pair is fixed: first is the OID, second its value.
  XmlReadTextAttr(archive, MakeXmlField(xmlkey::oid, pair.first));
  XmlReadTextAttr(archive, MakeXmlField(xmlkey::value, pair.second));
}

void XmlReadOidValueList(const XML_ARCHIVE& archive, XML_FIELD<std::vector<OID_VALUE>> field) {
  XmlReadList(archive, field, XmlReadOidValue);
}

void XmlReadSignalList(const XML_ARCHIVE& archive, const char* key,
                       std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>>& signals) {
  XmlReadList(archive, MakeXmlField(key, signals),
              [](const XML_ARCHIVE& item, std::shared_ptr<BASE_SIGNAL_RESOURCE>& signal) {
                // A new record per item, so two items with the same OID give two separate records.
                // The list entry is set only after the record has been read.
                auto record = std::make_shared<BASE_SIGNAL_RESOURCE>();
                XmlReadBaseSignal(item, *record);
                signal = std::move(record);
              });
  // The lambda fills each entry it is called for, so this removes positions it never reached.
  // Callers can then dereference every entry.
  std::erase(signals, nullptr);
}
