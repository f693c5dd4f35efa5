#include "core/option_file.h"

#include <pugixml.hpp>

#include <mutex>
#include <system_error>

#include "platform/atomic_file.h"
#include "core/string_utils.h"
#include "core/work_folder.h"
#include "platform/debug_output.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoot = "serverconfig";
constexpr const char* kConfig = "config";
constexpr const char* kItem = "item";
constexpr const char* kOid = "oid";
constexpr const char* kValue = "value";
// Values from outside reach the expressions only as variables, never as part of the text.
constexpr const char* kItemPath = "/serverconfig/config/item[@oid = $key]";
constexpr const char* kNamedAttrPath = "/serverconfig/config/item[@oid = $key]/@*[name() = $attr]";

struct PathSetting {
  std::mutex mutex;
  std::optional<fs::path> path;
};

PathSetting& OptionPath() {
  static PathSetting setting;
  return setting;
}

// One writer at a time, so that two writes in this process never lose each other's item.
std::mutex& WriterMutex() {
  static std::mutex mutex;
  return mutex;
}

bool LoadForReading(pugi::xml_document& doc) {
  return static_cast<bool>(doc.load_file(GetOptionFilePath().c_str()));
}

// Keys are compared as whole texts; one holding NUL could not be passed on intact.
bool UsableKey(std::string_view key) { return !key.empty() && key.find('\0') == std::string_view::npos; }

pugi::xpath_variable_set KeyVariables(std::string_view key, std::string_view attribute = {}) {
  pugi::xpath_variable_set vars;
  vars.set("key", std::string(key).c_str());
  vars.set("attr", std::string(attribute).c_str());
  return vars;
}

pugi::xml_node FindItem(const pugi::xml_document& doc, std::string_view key) {
  pugi::xpath_variable_set vars = KeyVariables(key);
  pugi::xpath_query query(kItemPath, &vars);
  return query.evaluate_node(doc).node();
}

// The first matching item's attribute, in document order.
pugi::xml_attribute FindAttribute(const pugi::xml_document& doc, std::string_view key, std::string_view name) {
  pugi::xpath_variable_set vars = KeyVariables(key, name);
  pugi::xpath_query query(kNamedAttrPath, &vars);
  return query.evaluate_node(doc).attribute();
}

struct SavedTextWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// Moves an unreadable file out of the way under a name that no earlier one holds.
bool SetAside(const fs::path& path) {
  for (int n = 0; n < 1000; ++n) {
    fs::path aside = path;
    aside += n == 0 ? ".unreadable" : ".unreadable." + std::to_string(n);
    std::error_code ec;
    if (fs::exists(aside, ec)) continue;
    fs::rename(path, aside, ec);
    if (ec) {
      platform::DebugOutput("option file " + path.string() + " cannot be set aside: " + ec.message());
      return false;
    }
    platform::DebugOutput("option file " + path.string() + " does not parse; kept as " + aside.string());
    return true;
  }
  platform::DebugOutput("option file " + path.string() + " does not parse and cannot be set aside");
  return false;
}

// Loads the file to be changed, keeping declaration, comments and the rest. A missing or empty file gives
// an empty document; false when the file exists but is not an option file and could not be set aside.
bool LoadForWriting(const fs::path& path, pugi::xml_document& doc) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return true;
  if (!fs::is_regular_file(status) || (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    platform::DebugOutput("option file " + path.string() + " is not a writable file");
    return false;
  }
  if (fs::file_size(path, ec) == 0 && !ec) return true;
  pugi::xml_parse_result parsed = doc.load_file(path.c_str(), pugi::parse_full);
  if (parsed && std::string_view(doc.document_element().name()) == kRoot) return true;
  doc.reset();
  return SetAside(path);
}

// The file is written as UTF-8; a declaration that names another encoding would misdescribe it.
void KeepDeclarationTruthful(pugi::xml_document& doc) {
  for (pugi::xml_node node : doc.children()) {
    if (node.type() != pugi::node_declaration) continue;
    pugi::xml_attribute encoding = node.attribute("encoding");
    if (encoding && !platform::EqualsNoCase(encoding.value(), "UTF-8")) node.remove_attribute(encoding);
  }
}

pugi::xml_node ChildOrAppend(pugi::xml_node parent, const char* name) {
  pugi::xml_node child = parent.child(name);
  return child ? child : parent.append_child(name);
}

}  // namespace

fs::path GetOptionFilePath() {
  PathSetting& setting = OptionPath();
  std::lock_guard lock(setting.mutex);
  if (!setting.path) setting.path = fs::path(GetWorkFolder()) / kServerConfigFileName;
  return *setting.path;
}

void SetOptionFilePath(fs::path path) {
  PathSetting& setting = OptionPath();
  std::lock_guard lock(setting.mutex);
  setting.path = std::move(path);
}

bool GetLocalOptionAttr(std::string_view key, std::optional<std::string_view> attribute, std::string& text) {
  if (!UsableKey(key)) return false;
  pugi::xml_document doc;
  if (!LoadForReading(doc)) return false;
  pugi::xml_attribute found = FindAttribute(doc, key, attribute.value_or(kValue));
  if (!found) return false;
  text = found.value();
  return true;
}

int GetLocalOptionInt(std::string_view key, int defaultValue) {
  std::string text;
  return GetLocalOptionAttr(key, std::nullopt, text) ? ParseLeadingInt(text) : defaultValue;
}

bool GetLocalOptionXml(std::string_view key, std::ostream& out) {
  if (!UsableKey(key)) return false;
  pugi::xml_document doc;
  if (!LoadForReading(doc)) return false;
  pugi::xml_node item = FindItem(doc, key);
  if (!item) return false;
  item.print(out, "\t", pugi::format_indent, pugi::encoding_utf8, 0);
  return true;
}

bool SetLocalOptionValue(std::string_view key, std::string_view value) {
  if (!UsableKey(key)) return false;
  std::lock_guard lock(WriterMutex());
  const fs::path path = GetOptionFilePath();
  pugi::xml_document doc;
  if (!LoadForWriting(path, doc)) return false;

  const std::string valueText(value);
  if (pugi::xml_node item = FindItem(doc, key)) {
    // An item without a value attribute gets one, rather than a second item with the same key.
    pugi::xml_attribute attr = item.attribute(kValue);
    (attr ? attr : item.append_attribute(kValue)).set_value(valueText.c_str());
  } else {
    pugi::xml_node added = ChildOrAppend(ChildOrAppend(doc, kRoot), kConfig).append_child(kItem);
    added.append_attribute(kOid).set_value(std::string(key).c_str());
    added.append_attribute(kValue).set_value(valueText.c_str());
  }
  KeepDeclarationTruthful(doc);

  SavedTextWriter writer;
  doc.save(writer, "   ", pugi::format_indent, pugi::encoding_utf8);
  std::string error;
  if (!platform::ReplaceFileAtomically(path, writer.text, &error)) {
    platform::DebugOutput("option " + std::string(key) + " not saved: " + error);
    return false;
  }
  return true;
}
