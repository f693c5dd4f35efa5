#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_descriptor.h"
#include "platform/read_file.h"
#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Settings files are small; anything larger is not one.
constexpr std::size_t kMaxIniBytes = 4u << 20;

// The file's text as UTF-8; a UTF-8 BOM is kept aside so that a rewrite puts it back.
struct IniText {
  std::string bom;
  std::string text;
};

// Whether bytes are well-formed UTF-16 in the given byte order (whole units, surrogates in pairs).
bool IsWellFormedUtf16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return false;
  bool expectLow = false;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    const unsigned unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (low != expectLow) return false;
    expectLow = high;
  }
  return !expectLow;
}

std::string SwapByteOrder(std::string_view bytes) {
  std::string swapped(bytes);
  for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  return swapped;
}

// UTF-8 (with or without BOM) or UTF-16 with BOM; nullopt for text in neither.
std::optional<IniText> DecodeIni(std::string bytes) {
  std::string_view view(bytes);
  const bool littleEndian = view.starts_with(kUtf16LeBom), bigEndian = view.starts_with(kUtf16BeBom);
  if (littleEndian || bigEndian) {
    const std::string_view units = view.substr(2);
    if (!IsWellFormedUtf16(units, bigEndian)) return std::nullopt;
    return IniText{{}, Utf16LeBytesToUtf8(bigEndian ? SwapByteOrder(units) : std::string(units))};
  }
  IniText ini;
  if (view.starts_with(kUtf8Bom)) {
    ini.bom = kUtf8Bom;
    bytes.erase(0, kUtf8Bom.size());
  }
  if (!IsValidUtf8(bytes)) return std::nullopt;
  ini.text = std::move(bytes);
  return ini;
}

// The file's text; nullopt (with the reason in error) when it exists but cannot be read as an ini file.
// A missing file reads as an empty text.
std::optional<IniText> ReadIni(const fs::path& file, bool& exists, WORDS& error) {
  std::string bytes;
  exists = false;
  switch (ReadRegularFile(file, kMaxIniBytes, bytes, error)) {
    case FileRead::kMissing:
      return IniText{};
    case FileRead::kFailed:
      exists = true;
      return std::nullopt;
    case FileRead::kOk:
      break;
  }
  exists = true;
  std::optional<IniText> ini = DecodeIni(std::move(bytes));
  if (!ini) error = {"is neither UTF-8 text nor UTF-16 text with a byte-order mark", "既不是 UTF-8 文本，也不是带字节顺序标记的 UTF-16 文本"};
  return ini;
}

enum class LineKind { kOther, kSection, kKey };

// One line of the file; offsets are into the text. A line without "=" inside a section is a key with
// an empty value, as Windows reads it.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;   // end of the content, before "\r\n", "\n" or "\r"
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
    const std::size_t lineEnd = text.find_first_of("\r\n", begin);
    line.end = lineEnd == std::string_view::npos ? text.size() : lineEnd;
    line.next = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    if (lineEnd != std::string_view::npos && text[lineEnd] == '\r' && line.next < text.size() && text[line.next] == '\n') {
      ++line.next;
    }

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

// The value of the key, or nullopt when the section or the key is missing.
std::optional<std::string> FindValue(const IniText& ini, std::string_view section, std::string_view key) {
  const std::vector<Line> lines = SplitLines(ini.text);
  const auto span = FindSection(lines, section);
  if (!span) return std::nullopt;
  const auto index = FindKey(lines, *span, key);
  if (!index) return std::nullopt;
  return std::string(Unquote(lines[*index].value));
}

std::optional<std::string> ReadValue(std::string_view section, std::string_view key, const fs::path& file) {
  std::string value;
  return IniLookup(section, key, file, value) == IniRead::kFound ? std::optional(std::move(value)) : std::nullopt;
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
  std::string_view eol = "\n";
  if (!lines.empty() && lines[0].next > lines[0].end) eol = text.substr(lines[0].end, lines[0].next - lines[0].end);
  const std::string keyLine = std::string(key) + "=" + std::string(value);

  std::string out;
  out.reserve(text.size() + keyLine.size() + section.size() + 8);
  const auto span = FindSection(lines, section);
  if (!span) {
    out.append(text);
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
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
  if (anchor.next == anchor.end) out += eol;  // the last line had no line end
  out.append(keyLine).append(eol);
  out.append(text.substr(anchor.next));
  return out;
}

// The file opened for its lock, made when missing: a new file is its owner's to read and write whatever the
// umask (one that takes the owner's write would leave a file no write may replace); one there keeps its mode.
FileDescriptor OpenIniFile(const fs::path& file) {
  FileDescriptor made(::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, kNewIniFileMode));
  if (made.get() >= 0) {
    if (::fchmod(made.get(), kNewIniFileMode) != 0) return FileDescriptor(-1);
    return made;
  }
  if (errno != EEXIST) return made;
  return FileDescriptor(::open(file.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, kNewIniFileMode));
}

// The file's lock: a flock on the file itself, so no other file is left beside it. A write replaces the file
// by a new one, so a writer that waited holds the lock of a file that is gone: it opens the file again until
// the one it locked is the one the path names. Threads of one process exclude each other too, since each opens
// the file afresh. An invalid descriptor when the file cannot be opened (a missing one is made) or locked; a FIFO
// is opened without waiting for a writer, and then found to be no file.
FileDescriptor LockIniFile(const fs::path& file) {
  for (;;) {
    FileDescriptor fd = OpenIniFile(file);
    if (fd.get() < 0) return fd;
    int locked;
    do {
      locked = ::flock(fd.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return FileDescriptor(-1);
    struct stat held {}, named {};
    if (::fstat(fd.get(), &held) != 0) return FileDescriptor(-1);
    if (::stat(file.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) return fd;
  }
}

}  // namespace

IniRead IniLookup(std::string_view section, std::string_view key, const fs::path& file, std::string& value,
                  WORDS* problem) {
  bool exists = false;
  WORDS error;
  const std::optional<IniText> ini = ReadIni(file, exists, error);
  if (!ini) {
    if (problem) *problem = WORDS::Same(file.string() + " ") + error;
    return IniRead::kUnreadable;
  }
  std::optional<std::string> found = FindValue(*ini, section, key);
  if (!found) return IniRead::kMissing;
  value = std::move(*found);
  return IniRead::kFound;
}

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
  if (!IsWritable(section, key, value)) return false;
  const auto set = [value](const std::optional<std::string>&) { return std::optional<std::string>(value); };
  return IniUpdateString(section, key, set, file) == IniUpdate::kWritten;
}

IniUpdate IniUpdateString(std::string_view section, std::string_view key, const IniChange& change,
                          const fs::path& file) {
  if (file.empty() || !IsWritable(section, key, "")) return IniUpdate::kFailed;
  const FileDescriptor lock = LockIniFile(file);
  if (lock.get() < 0) return IniUpdate::kFailed;

  bool exists = false;
  WORDS error;
  const std::optional<IniText> ini = ReadIni(file, exists, error);
  if (!ini) return IniUpdate::kFailed;  // never replace a file that could not be read
  const std::optional<std::string> value = change(FindValue(*ini, section, key));
  if (!value) return IniUpdate::kLeft;
  if (!IsWritable(section, key, *value)) return IniUpdate::kFailed;
  const bool written = ReplaceFileAtomically(file, ini->bom + WithKeySet(ini->text, section, key, *value), nullptr,
                                             kNewIniFileMode);
  return written ? IniUpdate::kWritten : IniUpdate::kFailed;
}

}  // namespace platform
