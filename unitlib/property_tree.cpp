/*
 * Converts property records to XML and back. Each kind of record has a writer and a reader for one
 * element, put together from helpers for the base attributes, the "desc" child and the extended
 * fields; the list functions take them as callbacks for the items. Configuration file and
 * "XmlParam" document share WriteLists and so have the same layout. SetLcdSdkConfig reads and then
 * rewrites the whole file, so a new field must be added to writer and reader alike or the next
 * update loses it.
 */
#include "unitlib/property_tree.h"

#include "core/vocabularies.h"
#include "core/xml_fields.h"

namespace {

void WriteOption(const XML_ARCHIVE& archive, const PROPERTY_OPTION& option) {
  XmlAppendAttribute(archive.node, "oid", option.oid);
  XmlAppendAttribute(archive.node, "name", option.name);
}

void ReadOption(const XML_ARCHIVE& archive, PROPERTY_OPTION& option) {
  // For an absent attribute pugixml returns an empty handle whose value() is "", not a null
  // pointer, so the assignment needs no check.
  option.oid = archive.node.attribute("oid").value();
  option.name = archive.node.attribute("name").value();
}

void WriteBaseAttributes(const XML_ARCHIVE& archive, const BASE_PROPERTY_ITEM& item) {
  XmlAppendAttribute(archive.node, "index", item.index);
  XmlAppendAttribute(archive.node, "oid", item.oid);
  XmlAppendAttribute(archive.node, "name", item.name);
}

// The index stays text, so "007" is written back as "007".
void ReadBaseAttributes(const XML_ARCHIVE& archive, BASE_PROPERTY_ITEM& item) {
  item.index = archive.node.attribute("index").value();
  item.oid = archive.node.attribute("oid").value();
  item.name = archive.node.attribute("name").value();
}

void WriteDesc(const XML_ARCHIVE& archive, const BASE_PROPERTY_ITEM& item) {
  // An archive with the child as its node lets WriteOption serve "desc" as well as the items of
  // "option".
  WriteOption(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, "desc")), item.desc);
}

void ReadDesc(const XML_ARCHIVE& archive, BASE_PROPERTY_ITEM& item) {
  ReadOption(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, "desc")), item.desc);
}

void WriteSupportRelatedGroup(const XML_ARCHIVE& archive, const BASE_PROPERTY_ITEM_EX& item) {
  XmlAppendAttribute(archive.node, "supportrelatedgroup", XmlBoolText(item.supportrelatedgroup));
}

void ReadSupportRelatedGroup(const XML_ARCHIVE& archive, BASE_PROPERTY_ITEM_EX& item) {
  const std::string_view text = archive.node.attribute("supportrelatedgroup").value();
  // The field starts as true. Without this test an absent attribute would turn it to false, since
  // empty text reads as false.
  if (!text.empty()) item.supportrelatedgroup = TextToBool(text);
}

// "desc" is written by the caller first; these are the children that follow it.
void WriteExChildren(const XML_ARCHIVE& archive, const BASE_PROPERTY_ITEM_EX& item) {
  XmlAppendTextChild(archive.node, "showwarntips", XmlBoolText(item.showwarntips));
  XmlAppendTextChild(archive.node, "delaytime", XmlUIntText(item.delaytime));
  XmlWriteStringList(archive, MakeXmlField("relateditems", item.relateditems));
  XmlWriteStringList(archive, MakeXmlField("relatedcommands", item.relatedcommands));
}

// Reads lists whose items are plain text, the form XmlWriteStringList is used for on the writing
// side.
void ReadTextList(const XML_ARCHIVE& archive, const char* key, std::vector<std::string>& texts) {
  XmlReadList(archive, MakeXmlField(key, texts),
              [](const XML_ARCHIVE& item, std::string& text) { text = XmlElementText(item.node); });
}

void ReadExChildren(const XML_ARCHIVE& archive, BASE_PROPERTY_ITEM_EX& item) {
  const std::string warn = XmlElementText(XmlGetOrAddChild(archive.node, "showwarntips"));
  // The field starts as false, so the test matters only for a record that already holds true
  // before the read.
  if (!warn.empty()) item.showwarntips = TextToBool(warn);
  XmlReadUInt(archive, MakeXmlField("delaytime", item.delaytime));
  ReadTextList(archive, "relateditems", item.relateditems);
  ReadTextList(archive, "relatedcommands", item.relatedcommands);
}

// Leaving the element out loses nothing: the reader turns a missing one into empty text again.
void WriteIfNotEmpty(const XML_ARCHIVE& archive, const char* key, const std::string& text) {
  if (!text.empty()) XmlAppendTextChild(archive.node, key, text);
}

// A template, so that it takes named functions as well as the lambda in XmlWritePropertyGroup.
template <class List, class Write>
void WriteList(const XML_ARCHIVE& archive, const char* key, const List& list, Write&& write) {
  XmlWriteList(archive, MakeXmlField(key, list), write);
}

// Takes the vectors singly because BuildXmlParamText has them without an LCD_SDK_CONFIG around
// them.
void WriteLists(const XML_ARCHIVE& archive, const std::vector<PROPERTY_ITEM>& param,
                const std::vector<PROPERTY_GROUP>& group, const std::vector<PROPERTY_RADIOGROUP>& radiogroup) {
  WriteList(archive, "param", param, XmlWritePropertyItem);
  WriteList(archive, "group", group, XmlWritePropertyGroup);
  WriteList(archive, "radiogroup", radiogroup, XmlWritePropertyRadioGroup);
}

}  // namespace

// An item with empty default, min and max gives seven attributes and six children: desc,
// showwarntips, delaytime, relateditems, relatedcommands and option.
void XmlWritePropertyItem(const XML_ARCHIVE& archive, const PROPERTY_ITEM& item) {
  WriteBaseAttributes(archive, item);
  WriteSupportRelatedGroup(archive, item);
  XmlAppendAttribute(archive.node, "type", item.type);
  XmlAppendAttribute(archive.node, "value", item.value);
  XmlAppendAttribute(archive.node, "ui", item.ui);
  WriteDesc(archive, item);
  WriteExChildren(archive, item);
  WriteIfNotEmpty(archive, "default", item.defaultValue);
  WriteIfNotEmpty(archive, "min", item.min);
  WriteIfNotEmpty(archive, "max", item.max);
  WriteList(archive, "option", item.option, WriteOption);
}

void XmlReadPropertyItem(const XML_ARCHIVE& archive, PROPERTY_ITEM& item) {
  ReadBaseAttributes(archive, item);
  ReadSupportRelatedGroup(archive, item);
  item.type = archive.node.attribute("type").value();
  // SettingsFromConfigText takes this text as the setting. "default" plays no part there, so an
  // item without "value" gives an empty setting even when "default" has text.
  item.value = archive.node.attribute("value").value();
  item.ui = archive.node.attribute("ui").value();
  ReadDesc(archive, item);
  ReadExChildren(archive, item);
  // The key is a C++ keyword, so the field bears another name.
  item.defaultValue = XmlElementText(archive.node.child("default"));
  item.min = XmlElementText(archive.node.child("min"));
  item.max = XmlElementText(archive.node.child("max"));
  XmlReadList(archive, MakeXmlField("option", item.option), ReadOption);
}

// A group derives from the plain base record, so it has no warning, delay or related lists to
// write.
void XmlWritePropertyGroup(const XML_ARCHIVE& archive, const PROPERTY_GROUP& group) {
  WriteBaseAttributes(archive, group);
  XmlAppendAttribute(archive.node, "associate", XmlBoolText(group.associate));
  WriteDesc(archive, group);
  WriteList(archive, "list", group.list, [](const XML_ARCHIVE& item, const PROPERTY_GROUP_MEMBER& member) {
    XmlAppendAttribute(item.node, "oid", member.oid);
    XmlAppendAttribute(item.node, "autoset", XmlBoolText(member.autoset));
  });
}

void XmlReadPropertyGroup(const XML_ARCHIVE& archive, PROPERTY_GROUP& group) {
  ReadBaseAttributes(archive, group);
  // No test for empty text is needed here, unlike for "supportrelatedgroup": the field's own
  // default is false too.
  group.associate = TextToBool(archive.node.attribute("associate").value());
  ReadDesc(archive, group);
  XmlReadList(archive, MakeXmlField("list", group.list), [](const XML_ARCHIVE& item, PROPERTY_GROUP_MEMBER& member) {
    member.oid = item.node.attribute("oid").value();
    member.autoset = TextToBool(item.node.attribute("autoset").value());
  });
}

// SetLcdSdkConfig looks for oids among the single settings only, so an update leaves this value as
// it was read, even if it names the group's oid.
void XmlWritePropertyRadioGroup(const XML_ARCHIVE& archive, const PROPERTY_RADIOGROUP& group) {
  WriteBaseAttributes(archive, group);
  WriteSupportRelatedGroup(archive, group);
  XmlAppendAttribute(archive.node, "value", group.value);
  WriteDesc(archive, group);
  WriteExChildren(archive, group);
  XmlWriteStringList(archive, MakeXmlField("list", group.list));
}

void XmlReadPropertyRadioGroup(const XML_ARCHIVE& archive, PROPERTY_RADIOGROUP& group) {
  ReadBaseAttributes(archive, group);
  ReadSupportRelatedGroup(archive, group);
  group.value = archive.node.attribute("value").value();
  ReadDesc(archive, group);
  ReadExChildren(archive, group);
  // The key is the same as in a property group, but the items differ: text here, "oid" and
  // "autoset" attributes there. The two readers cannot be exchanged.
  ReadTextList(archive, "list", group.list);
}

void WritePropertyLists(const XML_ARCHIVE& archive, const LCD_SDK_CONFIG& lists) {
  WriteLists(archive, lists.param, lists.group, lists.radiogroup);
}

// The order of the lists in the document does not matter. A file with "radiogroup" first reads the
// same and is written back with "param" first.
void ReadPropertyLists(const XML_ARCHIVE& archive, LCD_SDK_CONFIG& lists) {
  XmlReadList(archive, MakeXmlField("param", lists.param), XmlReadPropertyItem);
  XmlReadList(archive, MakeXmlField("group", lists.group), XmlReadPropertyGroup);
  XmlReadList(archive, MakeXmlField("radiogroup", lists.radiogroup), XmlReadPropertyRadioGroup);
}

// Differs from the configuration file's content only in the root name, which ReadPropertyLists
// does not check.
bool BuildXmlParamText(const std::vector<PROPERTY_ITEM>& param, const std::vector<PROPERTY_GROUP>& group,
                       const std::vector<PROPERTY_RADIOGROUP>& radiogroup, std::string& text) {
  XML_ARCHIVE archive("XmlParam");
  WriteLists(archive, param, group, radiogroup);
  XmlArchiveToText(archive, text);
  return true;
}
