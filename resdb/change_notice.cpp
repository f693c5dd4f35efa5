/*
 * Builds the XML texts that announce a database write. Each public function makes its own local
 * Notice, which holds the document and puts the command name in at construction, then adds fields
 * and returns the printed text, so the builders share no state and can be called in any order.
 * Flat notices are a single chain of Text and Number calls. Those carrying a key, resources or
 * rights need a named Notice, whose child elements are filled through Child or ChildArchive before
 * Print.
 */
#include "resdb/change_notice.h"

#include "core/list_xml.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "core/xml_archive.h"
#include "core/xml_fields.h"
#include "resdb/signal_param_xml.h"

namespace notice {
namespace {
// The notice document: root "request" (version "1") whose first child is "command".
class Notice {
 public:
  // The command is written here, ahead of any field a builder can add, which is what keeps it the
  // first child.
  explicit Notice(const char* command) : archive_("request") { Text("command", command); }

  // A child element holding text.
  Notice& Text(const char* key, const std::string& value) {
    XmlWriteTextField(archive_, MakeXmlField(key, value));
    return *this;
  }
  Notice& Number(const char* key, std::int32_t value) {
    XmlWriteInt(archive_, MakeXmlField(key, value));
    return *this;
  }
  // Asking twice for the same key gives the same element, so a second writer would add to the
  // first one's content.
  pugi::xml_node Child(const char* key) { return XmlGetOrAddChild(archive_.node, key); }
  // The archive of a child element, for the list writers.
  XML_ARCHIVE ChildArchive(const char* key) { return XML_ARCHIVE(archive_, Child(key)); }
  const XML_ARCHIVE& Archive() const { return archive_; }
  std::string Print() const { return XmlArchiveToText(archive_); }

 private:
  XML_ARCHIVE archive_;
};

// One grouped list holding the written resource in its full form.
std::vector<RESOURCE_LIST_WITH_GROUP> WrittenResource(const std::string& groupOid, const LORQ_RESOURCE_PTR& resource) {
  RESOURCE_LIST_WITH_GROUP list;
  // A null resource gives type 0, but the list still holds one entry, the null pointer.
  list.type = resource ? resource->type : 0;
  list.detail = true;
  list.resources = {resource};
  list.groupid = groupOid;
  return {list};
}

// deviceid, type/@type, channel, handle, output/@output, model: the order in which the key is filled.
void WriteKey(pugi::xml_node element, const SIGNAL_PARAM_KEY& key) {
  XmlAppendAttribute(element, "deviceid", key.deviceid);
  // The type sits one level down, as an attribute of a child with the same name; output below has
  // the same shape.
  XmlAppendAttribute(XmlGetOrAddChild(element, "type"), "type", ResTypeToName(key.type));
  // Written unsigned, so a channel of -1 comes out as 4294967295, while the handle on the next
  // line keeps its sign.
  XmlAppendAttribute(element, "channel", XmlUIntText(static_cast<std::uint32_t>(key.channel)));
  XmlAppendAttribute(element, "handle", XmlIntText(key.handle));
  XmlAppendAttribute(XmlGetOrAddChild(element, "output"), "output", SignalTypeToText(key.output));
  XmlAppendAttribute(element, "model", key.model);
}
}  // namespace

std::string XmlUiUpdated(std::int32_t type, const std::string& model, const std::string& xml) {
  return Notice("UpdateXmlUI").Number("type", type).Text("model", model).Text("xml", xml).Print();
}

// Only the type and model go out, since they are what identifies the deleted entry; there is no
// "xml" element.
std::string XmlUiDeleted(std::int32_t type, const std::string& model) {
  return Notice("DelXmlUI").Number("type", type).Text("model", model).Print();
}

// The script travels in an element called "xml", the same key XmlUiUpdated uses, so only the
// command tells the two apart.
std::string MatrixScriptUpdated(const std::string& model, const std::string& script) {
  return Notice("UpdateMatrixScript").Text("model", model).Text("xml", script).Print();
}

std::string MatrixScriptDeleted(const std::string& model) {
  return Notice("DelMaxtrixScript").Text("model", model).Print();
}

std::string CustomDataUpdated(const std::string& oid, const std::string& data) {
  return Notice("UpdateCustomData").Text("oid", oid).Text("data", data).Print();
}

std::string CustomDataDeleted(const std::string& oid) { return Notice("DelCustomData").Text("oid", oid).Print(); }

std::string SignalParamUpdated(const std::string& paramFile, const std::string& signalOid,
                               const SIGNAL_PARAM_KEY& key, const SIGNAL_PARAM_LIST& params) {
  Notice n("UpdateSignalParm");
  n.Text("filename", paramFile).Text("oid", signalOid);
  // The key and the parameters go into sibling elements, beside the file name and OID.
  WriteKey(n.Child("key"), key);
  WriteSignalParamItems(n.ChildArchive("param_list"), params);
  return n.Print();
}

std::string ParamFileDeleted(const std::string& paramFile) {
  return Notice("DeleteParamFile").Text("filename", paramFile).Print();
}
std::string ResourceAdded(const std::string& userOid, const std::string& groupOid, const LORQ_RESOURCE_PTR& resource) {
  Notice n("AddRes");
  n.Text("user", userOid);
  XmlWriteGroupedResourceLists(n.ChildArchive("record"), WrittenResource(groupOid, resource));
  return n.Print();
}

// Unlike ResourceAdded, this takes no user and writes no "user" element; the group travels inside
// the record.
std::string ResourceModified(const std::string& groupOid, const LORQ_RESOURCE_PTR& resource) {
  Notice n("ModRes");
  XmlWriteGroupedResourceLists(n.ChildArchive("record"), WrittenResource(groupOid, resource));
  return n.Print();
}

std::string ResourceDeleted(const std::string& userOid, const LORQ_RESOURCE_PTR& resource) {
  Notice n("DelRes");
  n.Text("user", userOid);
  // A plain resource list, with neither the group nor the detail flag that WrittenResource sets.
  XmlWriteResourceList(n.ChildArchive("record"), {resource});
  return n.Print();
}

std::string ResourceMoved(const std::string& targetGroupOid, const LORQ_RESOURCE_PTR& resource) {
  Notice n("MovRes");
  // One move item pairs the target group with the single resource; the group it leaves is not part
  // of the notice.
  XmlWriteMoveList(n.ChildArchive("record"), {RESOURCE_MOVE_ITEM{targetGroupOid, {resource}}});
  return n.Print();
}

std::string UserRightSet(const std::string& userOid, const USER_RIGHT_LIST& grants, const USER_RIGHT_LIST& revokes) {
  Notice n("SetUserRight");
  n.Text("user", userOid);
  // The user's OID goes out twice, as "user" and as the holder in the change, whose type is fixed
  // to restype::kUser. Grants and revokes stay separate lists in that one change.
  XmlWriteRightChangeList(n.ChildArchive("record"), {USER_RIGHT_CHANGE{userOid, restype::kUser, grants, revokes}});
  return n.Print();
}
}  // namespace notice
