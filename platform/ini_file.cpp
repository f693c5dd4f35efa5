#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now so that a failing close (a late write error) can be seen.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

enum class ReadStatus { kOk, kMissing, kFailed };

ReadStatus ReadWholeFile(const fs::path& file, std::string& bytes) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::kMissing : ReadStatus::kFailed;
  bytes.clear();
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return ReadStatus::kOk;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::kFailed;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// The file's text as UTF-8; a UTF-8 BOM is kept aside so that a rewrite puts it back.
struct IniText {
  std::string bom;
  std::string text;
};

IniText DecodeIni(std::string bytes) {
  std::string_view view(bytes);
  if (view.starts_with(kUtf16LeBom)) return {{}, Utf16LeBytesToUtf8(view.substr(kUtf16LeBom.size()))};
  if (view.starts_with(kUtf8Bom)) return {std::string(kUtf8Bom), bytes.substr(kUtf8Bom.size())};
  return {{}, std::move(bytes)};
}

enum class LineKind { kOther, kSection, kKey };

// One line of the file; offsets are into the text. A line without "=" inside a section is a key with
// an empty value, as Windows reads it.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;   // end of the content, before "\r\n" or "\n"
  std::size_t next = 0;  // start of the following line
  LineKind kind = LineKind::kOther;
  std::string_view name;        // section name or key
  std::string_view value;       // trimmed value of a key
  std::size_t valueBegin = 0;   // where a rewritten value starts (after "=" and the blanks that follow it)
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    Line line;
    line.begin = begin;
    const std::size_t newline = text.find('\n', begin);
    line.next = newline == std::string_view::npos ? text.size() : newline + 1;
    line.end = newline == std::string_view::npos ? text.size() : newline;
    if (line.end > begin && text[line.end - 1] == '\r') --line.end;

    const std::string_view content = Trim(text.substr(begin, line.end - begin));
    if (content.empty() || content.front() == ';') {
      line.kind = LineKind::kOther;
    } else if (content.front() == '[') {
      line.kind = LineKind::kSection;
      const std::size_t close = content.find(']');
      line.name = Trim(content.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else {
      line.kind = LineKind::kKey;
      const std::size_t equals = content.find('=');
      line.name = Trim(content.substr(0, equals));
      const std::size_t contentBegin = static_cast<std::size_t>(content.data() - text.data());
      if (equals == std::string_view::npos) {
        line.valueBegin = line.end;
      } else {
        line.value = Trim(content.substr(equals + 1));
        line.valueBegin = contentBegin + equals + 1;
        while (line.valueBegin < line.end && IsBlank(text[line.valueBegin])) ++line.valueBegin;
      }
    }
    lines.push_back(line);
    begin = line.next;
  }
  return lines;
}

// Index range [first, last) of the lines after the header of the first section of that name; nullopt
// when there is none.
struct SectionSpan {
  std::size_t header;
  std::size_t first;
  std::size_t last;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != LineKind::kSection || !EqualsNoCase(lines[i].name, section)) continue;
    std::size_t last = i + 1;
    while (last < lines.size() && lines[last].kind != LineKind::kSection) ++last;
    return SectionSpan{i, i + 1, last};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionSpan& span, std::string_view key) {
  for (std::size_t i = span.first; i < span.last; ++i) {
    if (lines[i].kind == LineKind::kKey && EqualsNoCase(lines[i].name, key)) return i;
  }
  return std::nullopt;
}

// A value in matching single or double quotes loses them, as Windows reads it.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The value of the key, or nullopt when the file, the section or the key is missing.
std::optional<std::string> ReadValue(std::string_view section, std::string_view key, const fs::path& file) {
  std::string bytes;
  if (ReadWholeFile(file, bytes) != ReadStatus::kOk) return std::nullopt;
  const IniText ini = DecodeIni(std::move(bytes));
  const std::vector<Line> lines = SplitLines(ini.text);
  const auto span = FindSection(lines, section);
  if (!span) return std::nullopt;
  const auto index = FindKey(lines, *span, key);
  if (!index) return std::nullopt;
  return std::string(Unquote(lines[*index].value));
}

bool HasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// Names and values that would read back as something else, or add lines of their own, are refused.
bool IsWritable(std::string_view section, std::string_view key, std::string_view value) {
  if (section.empty() || Trim(section) != section || HasLineBreakOrNul(section) || section.find(']') != std::string_view::npos) {
    return false;
  }
  if (key.empty() || Trim(key) != key || HasLineBreakOrNul(key) || key.find('=') != std::string_view::npos ||
      key.front() == '[' || key.front() == ';') {
    return false;
  }
  return !HasLineBreakOrNul(value);
}

std::string WithKeySet(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  const std::vector<Line> lines = SplitLines(text);
  // New lines follow the file's own line ends.
  const std::string_view eol = !lines.empty() && lines[0].next - lines[0].end == 2 ? "\r\n" : "\n";
  const std::string keyLine = std::string(key) + "=" + std::string(value);

  std::string out;
  out.reserve(text.size() + keyLine.size() + section.size() + 8);
  const auto span = FindSection(lines, section);
  if (!span) {
    out.append(text);
    if (!out.empty() && out.back() != '\n') out += eol;
    out.append("[").append(section).append("]").append(eol).append(keyLine).append(eol);
    return out;
  }
  if (const auto index = FindKey(lines, *span, key)) {
    const Line& line = lines[*index];
    out.append(text.substr(0, line.valueBegin));
    if (line.valueBegin == line.end && text.substr(line.begin, line.end - line.begin).find('=') == std::string_view::npos) {
      out += '=';
    }
    out.append(value);
    out.append(text.substr(line.end));
    return out;
  }
  // A new key goes after the section's last non-blank line, so blank lines before the next section stay.
  std::size_t after = span->header;
  for (std::size_t i = span->first; i < span->last; ++i) {
    if (!Trim(text.substr(lines[i].begin, lines[i].end - lines[i].begin)).empty()) after = i;
  }
  const Line& anchor = lines[after];
  out.append(text.substr(0, anchor.next));
  if (anchor.next == text.size() && text.back() != '\n') out += eol;  // the last line had no line end
  out.append(keyLine).append(eol);
  out.append(text.substr(anchor.next));
  return out;
}

std::mutex& WriteMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::string IniGetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t bufferSize, const fs::path& file) {
  std::optional<std::string> value = ReadValue(section, key, file);
  if (!value) {
    while (!defaultValue.empty() && IsBlank(defaultValue.back())) defaultValue.remove_suffix(1);
    value = std::string(defaultValue);
  }
  const std::size_t maxCodePoints = bufferSize == 0 ? 0 : bufferSize - 1;
  value->resize(CutToCodePoints(*value, maxCodePoints).size());
  return *std::move(value);
}

int IniGetInt(std::string_view section, std::string_view key, int defaultValue, const fs::path& file) {
  const std::optional<std::string> value = ReadValue(section, key, file);
  if (!value || value->empty()) return defaultValue;
  std::string_view digits = Trim(*value);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Accumulate towards the sign so that INT_MIN is reachable; saturate instead of overflowing.
  long long result = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    result = result * 10 + (negative ? -(c - '0') : (c - '0'));
    if (result > INT_MAX) return INT_MAX;
    if (result < INT_MIN) return INT_MIN;
  }
  return static_cast<int>(result);
}

bool IniWriteString(std::string_view section, std::string_view key, std::string_view value, const fs::path& file) {
  if (file.empty() || !IsWritable(section, key, value)) return false;
  std::lock_guard lock(WriteMutex());

  std::string bytes;
  IniText ini;
  switch (ReadWholeFile(file, bytes)) {
    case ReadStatus::kFailed:
      return false;  // never replace a file that could not be read
    case ReadStatus::kMissing:
      break;
    case ReadStatus::kOk:
      ini = DecodeIni(std::move(bytes));
      break;
  }
  return ReplaceFileAtomically(file, ini.bom + WithKeySet(ini.text, section, key, value));
}

}  // namespace platform
