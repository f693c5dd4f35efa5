#include "core/option_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/string_utils.h"
#include "core/work_folder.h"
#include "platform/atomic_file.h"
#include "platform/debug_output.h"
#include "platform/problem_report.h"
#include "platform/read_file.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoot = "serverconfig";
constexpr const char* kConfig = "config";
constexpr const char* kItem = "item";
constexpr const char* kOid = "oid";
constexpr const char* kValue = "value";

// Which file the cached document was parsed from: any change on disk, by this process or another, gives
// another identity (a replaced file another inode, an edit in place another size or time).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  time_t seconds = 0;
  long nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

enum class OptionDocument {
  kParsed,      // doc holds the file (an empty file gives an empty document)
  kMissing,     // there is no file
  kUnparsable,  // the file is no option file: it does not parse, or its root is another element
  kRefused,     // the file cannot be read, or is too large or too deeply nested to be taken in
};

struct LoadedOptions {
  OptionDocument state = OptionDocument::kMissing;
  platform::WORDS problem;  // why the file cannot be used, as what is said of it
};

// Stops the walk at the first node deeper than the limit.
class DepthCheck : public pugi::xml_tree_walker {
 public:
  bool for_each(pugi::xml_node&) override {
    tooDeep = depth() >= static_cast<int>(kMaxOptionFileDepth);
    return !tooDeep;
  }
  bool tooDeep = false;
};

// Reads and parses the option file within its limits.
LoadedOptions LoadOptionDocument(const fs::path& path, unsigned parseOptions, pugi::xml_document& doc) {
  LoadedOptions loaded;
  std::string bytes;
  switch (platform::ReadRegularFile(path, kMaxOptionFileBytes, bytes, loaded.problem)) {
    case platform::FileRead::kMissing:
      return loaded;
    case platform::FileRead::kFailed:
      loaded.state = OptionDocument::kRefused;
      return loaded;
    case platform::FileRead::kOk:
      break;
  }
  loaded.state = OptionDocument::kParsed;
  if (bytes.empty()) return loaded;
  const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), parseOptions);
  if (!parsed) {
    loaded.state = OptionDocument::kUnparsable;
    const std::string where = std::to_string(parsed.offset);
    loaded.problem = {std::string("does not parse (") + parsed.description() + " at byte " + where + ")",
                      std::string("无法解析（") + parsed.description() + "，位于第 " + where + " 字节）"};
  } else if (DepthCheck depth; !doc.traverse(depth)) {
    loaded.state = OptionDocument::kRefused;
    const std::string levels = std::to_string(kMaxOptionFileDepth);
    loaded.problem = {"is nested deeper than " + levels + " levels", "嵌套超过 " + levels + " 层"};
  } else if (std::string_view(doc.document_element().name()) != kRoot) {
    loaded.state = OptionDocument::kUnparsable;
    loaded.problem = {"is no option file (its root element is not <serverconfig>)",
                      "不是选项文件（其根元素不是 <serverconfig>）"};
  }
  if (loaded.state != OptionDocument::kParsed) doc.reset();
  return loaded;
}

// The file the calls use and the document last parsed from it, which readers share until the file
// changes.
struct OptionStore {
  std::mutex mutex;
  std::optional<fs::path> path;
  bool cached = false;
  FileIdentity identity;  // of the cached file; meaningless while it is missing
  bool missing = true;
  std::shared_ptr<const pugi::xml_document> doc;  // null when the file is missing or cannot be used
};

OptionStore& Store() {
  static OptionStore store;
  return store;
}

fs::path PathLocked(OptionStore& store) {
  if (!store.path) store.path = fs::path(GetWorkFolder()) / kServerConfigFileName;
  return *store.path;
}

// One writer at a time, so that two writes in this process never lose each other's item.
std::mutex& WriterMutex() {
  static std::mutex mutex;
  return mutex;
}

void ReportUnusable(const fs::path& path, const platform::WORDS& problem, const platform::WORDS& consequence) {
  platform::ReportProblem(platform::WORDS{"the option file " + path.string() + " ", "选项文件 " + path.string() + " "} +
                          problem + platform::WORDS{"; ", "；"} + consequence);
}

// Whether this user may not enter the file's folder, the work folder: the start tells that once, with what to
// do, and the file in it is no problem of its own.
bool InClosedFolder(const fs::path& path) {
  return ::access(path.parent_path().c_str(), X_OK) != 0 && errno == EACCES;
}

// The parsed option file for reading, parsed again only when the file changed since the last call; null
// when it is missing or cannot be used (each change to an unusable file is reported once).
std::shared_ptr<const pugi::xml_document> CurrentDocument() {
  OptionStore& store = Store();
  std::lock_guard lock(store.mutex);
  const fs::path path = PathLocked(store);
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (store.cached && (exists ? !store.missing && IdentityOf(status) == store.identity : store.missing)) {
    return store.doc;
  }
  auto doc = std::make_shared<pugi::xml_document>();
  const LoadedOptions loaded = LoadOptionDocument(path, pugi::parse_default, *doc);
  store.cached = true;
  // A change between the look above and the read shows as another identity on the next call.
  store.missing = !exists;
  store.identity = exists ? IdentityOf(status) : FileIdentity{};
  store.doc = loaded.state == OptionDocument::kParsed ? std::move(doc) : nullptr;
  if (loaded.problem.empty()) return store.doc;
  if (loaded.state == OptionDocument::kRefused && InClosedFolder(path)) {
    platform::DebugOutput("the option file " + path.string() + " " + loaded.problem.en);
  } else {
    ReportUnusable(path, loaded.problem, {"every option keeps its default", "所有选项保持默认值"});
  }
  return store.doc;
}

// Keys are compared as whole texts; one holding NUL could not be passed on intact.
bool UsableKey(std::string_view key) { return !key.empty() && key.find('\0') == std::string_view::npos; }

// The first item of the key (/serverconfig/config/item[@oid = key]).
pugi::xml_node FindItem(const pugi::xml_node& doc, std::string_view key) {
  for (pugi::xml_node config : doc.child(kRoot).children(kConfig)) {
    for (pugi::xml_node item : config.children(kItem)) {
      if (item.attribute(kOid).value() == key) return item;
    }
  }
  return {};
}

// The attribute of the first item of the key that has it, in document order
// (/serverconfig/config/item[@oid = key]/@name).
pugi::xml_attribute FindAttribute(const pugi::xml_node& doc, std::string_view key, std::string_view name) {
  for (pugi::xml_node config : doc.child(kRoot).children(kConfig)) {
    for (pugi::xml_node item : config.children(kItem)) {
      if (item.attribute(kOid).value() != key) continue;
      for (pugi::xml_attribute attribute : item.attributes()) {
        if (attribute.name() == name) return attribute;
      }
    }
  }
  return {};
}

struct SavedTextWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// Moves an unreadable file out of the way under a name that no earlier one holds.
bool SetAside(const fs::path& path, const platform::WORDS& problem) {
  for (int n = 0; n < 1000; ++n) {
    fs::path aside = path;
    aside += n == 0 ? ".unreadable" : ".unreadable." + std::to_string(n);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(aside, ec))) continue;
    fs::rename(path, aside, ec);
    if (ec) {
      const platform::WORDS why = platform::SystemWords(ec.value());
      ReportUnusable(path, problem, {"it cannot be set aside (" + why.en + "), so no option is saved",
                                     "无法将其移开（" + why.zh + "），因此不保存任何选项"});
      return false;
    }
    ReportUnusable(path, problem, {"it is kept as " + aside.string() + " and a new option file is written",
                                   "它被保留为 " + aside.string() + "，并写入新的选项文件"});
    return true;
  }
  ReportUnusable(path, problem, {"it cannot be set aside, so no option is saved", "无法将其移开，因此不保存任何选项"});
  return false;
}

// Loads the file to be changed, keeping declaration, comments and the rest. A missing or empty file gives
// an empty document; false when the file may not or must not be replaced.
bool LoadForWriting(const fs::path& path, pugi::xml_document& doc) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) &&
      (!fs::is_regular_file(status) || (status.permissions() & fs::perms::owner_write) == fs::perms::none)) {
    platform::DebugOutput("option file " + path.string() + " is not a writable file");
    return false;
  }
  const LoadedOptions loaded = LoadOptionDocument(path, pugi::parse_full, doc);
  switch (loaded.state) {
    case OptionDocument::kParsed:
    case OptionDocument::kMissing:
      return true;
    case OptionDocument::kUnparsable:
      return SetAside(path, loaded.problem);
    case OptionDocument::kRefused:
      // What cannot be read whole may still hold settings: it is never replaced.
      ReportUnusable(path, loaded.problem, {"it is left as it is and no option is saved", "保持原样，不保存任何选项"});
      return false;
  }
  return false;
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
  OptionStore& store = Store();
  std::lock_guard lock(store.mutex);
  return PathLocked(store);
}

void SetOptionFilePath(fs::path path) {
  OptionStore& store = Store();
  std::lock_guard lock(store.mutex);
  store.path = std::move(path);
  store.cached = false;
  store.doc.reset();
}

bool GetLocalOptionAttr(std::string_view key, std::optional<std::string_view> attribute, std::string& text) {
  if (!UsableKey(key)) return false;
  const auto doc = CurrentDocument();
  if (!doc) return false;
  pugi::xml_attribute found = FindAttribute(*doc, key, attribute.value_or(kValue));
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
  const auto doc = CurrentDocument();
  if (!doc) return false;
  pugi::xml_node item = FindItem(*doc, key);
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
