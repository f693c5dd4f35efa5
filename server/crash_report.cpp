/*
 * Writes a text report from inside the handler of a fatal signal and then lets that signal end the
 * process. Install does beforehand what the handler cannot do: it fills the fixed buffers of
 * g_settings, loads the unwinder and sets up an alternate stack, and registers CrashFilter last.
 * On a crash CrashFilter calls WriteReport, which builds the path and the head with Text and adds
 * the backtrace. An alternate stack serves one thread, so every further thread has to call
 * EnsureCrashStackForThisThread itself.
 */
#include "server/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace crash {
namespace {

// Everything below that runs inside the signal handler uses only fixed buffers and system calls.

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
constexpr std::size_t kPathMax = PATH_MAX;

// Plain arrays, because the heap may be damaged or locked by the crashing thread when the handler
// reads them.
struct CrashSettings {
  char dumpFolder[kPathMax] = {};
  char crashTxt[kPathMax] = {};
  char namePrefix[512] = {};  // "<exe>_" or "<exe>_ver<version>_"
  char version[128] = {};
};
CrashSettings g_settings;

// A bounded text builder over a caller's buffer; it never allocates and keeps the text terminated.
class Text {
 public:
  // size must be at least 1, as the terminator is written at once.
  Text(char* buffer, std::size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }
  Text& Add(const char* text) {
    while (*text) AddChar(*text++);
    return *this;
  }
  // One place stays reserved for the terminator: a buffer of 4 takes 3 characters, and the next
  // one is dropped and sets overflow_. The flag is not reset, so one check after the last Add is
  // enough.
  Text& AddChar(char c) {
    if (length_ + 1 < size_) {
      buffer_[length_++] = c;
      buffer_[length_] = '\0';
    } else {
      overflow_ = true;
    }
    return *this;
  }
  // Digits are found lowest first and added in reverse: 26 in base 16 yields A, then 1, and reads
  // 1A. The loop runs once even for 0, which prints as one digit. The 32 places hold any 64-bit
  // value from base 4 up.
  Text& AddNumber(unsigned long long value, unsigned base, bool upper = true) {
    char digits[32];
    int n = 0;
    do {
      unsigned d = static_cast<unsigned>(value % base);
      digits[n++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
      value /= base;
    } while (value != 0);
    while (n > 0) AddChar(digits[--n]);
    return *this;
  }
  Text& AddSigned(long long value) {
    if (value < 0) {
      AddChar('-');
      // Negated as an unsigned value, since negating the smallest long long would overflow.
      return AddNumber(0ull - static_cast<unsigned long long>(value), 10);
    }
    return AddNumber(static_cast<unsigned long long>(value), 10);
  }
  const char* c_str() const { return buffer_; }
  std::size_t size() const { return length_; }
  bool Overflowed() const { return overflow_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
  bool overflow_ = false;
};

struct CivilTime {
  long long year;
  unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian); no library call, so safe in the handler.
CivilTime CivilFromEpochSeconds(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 are moved back a day: -1 gives day 0 with
  // rest -1, which becomes day -1 with 86399, that is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days now count from 0000-03-01, which puts the leap day at the end of a year. An era is 400
  // years or 146097 days; 1970-01-01 is day 719468, so era 4 and day 135080 within it.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  // Leap days are taken out before dividing by 365: 135080 - 92 + 3 - 0 = 134991 gives year 369 of
  // the era, and day 306 of that year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and each run of five from there has 153 days. Day 306 gives
  // month 10, which is January, and day 1. January and February belong to the next civil year: 369
  // + 1600 + 1 = 1970.
  const unsigned mp = (5 * doy + 2) / 153;
  CivilTime t{};
  t.day = doy - (153 * mp + 2) / 5 + 1;
  t.month = mp < 10 ? mp + 3 : mp - 9;
  t.year = static_cast<long long>(yoe) + era * 400 + (t.month <= 2 ? 1 : 0);
  t.hour = static_cast<unsigned>(rest / 3600);
  t.minute = static_cast<unsigned>(rest % 3600 / 60);
  t.second = static_cast<unsigned>(rest % 60);
  return t;
}

// Numbers are not padded, and the ids are hexadecimal: 2024-05-01 08:30:00, process 4660 and
// thread 4661 give 2024_5_1_8_30_0_P1234_T1235.dmp.
void AddTimeAndIds(Text& name, const CivilTime& t, std::uint32_t pid, std::uint32_t tid) {
  name.AddSigned(t.year).AddChar('_').AddNumber(t.month, 10).AddChar('_').AddNumber(t.day, 10).AddChar('_');
  name.AddNumber(t.hour, 10).AddChar('_').AddNumber(t.minute, 10).AddChar('_').AddNumber(t.second, 10);
  name.Add("_P").AddNumber(pid, 16).Add("_T").AddNumber(tid, 16).Add(".dmp");
}

bool IsUnsafeFileNameChar(char c) {
  // strchr also finds the terminator of the list, so a zero character has to be excluded
  // separately.
  return std::strchr("\"*/:<>?\\|", c) != nullptr && c != '\0';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Leading blanks, an optional "0x", then hexadecimal digits; 0 when there are none.
std::uint32_t ParseHex(const char* text, std::size_t size) {
  std::size_t i = 0;
  while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  // The prefix is skipped only when a digit follows it: "0x1F" gives 31, while "0xg" is read as
  // the digit 0 and stops at the x.
  if (i + 1 < size && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < size &&
      HexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  std::uint32_t value = 0;
  // Stops at the first other character, such as a line end. With more than eight digits the
  // highest ones are shifted out.
  for (; i < size && HexDigit(text[i]) >= 0; ++i) value = value * 16 + static_cast<std::uint32_t>(HexDigit(text[i]));
  return value;
}

// Called in the handler too, hence the bare system calls. A file that is absent, empty or
// unreadable counts as 0, and only its first 64 bytes matter.
std::uint32_t ReadDumpTypeFile(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[64];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? ParseHex(buffer, static_cast<std::size_t>(n)) : 0;
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGSYS: return "SIGSYS";
    default: return "signal";
  }
}

// write may take just a part of the data or be interrupted by a signal; the loop goes on with what
// is left.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void WriteReport(int sig, siginfo_t* info) {
  // The folder is created at the first crash, and finding it there already is the normal case
  // afterwards.
  if (::mkdir(g_settings.dumpFolder, 0755) != 0 && errno != EEXIST) return;
  const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
  const std::uint32_t tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const CivilTime t = CivilFromEpochSeconds(now.tv_sec);

  char pathBuffer[kPathMax];
  Text path(pathBuffer, sizeof pathBuffer);
  path.Add(g_settings.dumpFolder).AddChar('/').Add(g_settings.namePrefix);
  AddTimeAndIds(path, t, pid, tid);
  // A cut path would name a different file, so no report is written then.
  if (path.Overflowed()) return;

  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::uint32_t dumpType = ReadDumpTypeFile(g_settings.crashTxt);

  char headBuffer[1024];
  Text head(headBuffer, sizeof headBuffer);
  head.Add("crash report\nversion: ").Add(g_settings.version[0] ? g_settings.version : "-");
  head.Add("\nsignal: ").AddSigned(sig).Add(" (").Add(SignalName(sig)).Add(")");
  head.Add("\ncode: ").AddSigned(info ? info->si_code : 0);
  head.Add("\naddress: 0x").AddNumber(reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr), 16, false);
  head.Add("\nprocess: ").AddNumber(pid, 10).Add("\nthread: ").AddNumber(tid, 10);
  head.Add("\ntime (UTC): ").AddSigned(t.year).AddChar('-').AddNumber(t.month, 10).AddChar('-').AddNumber(t.day, 10);
  head.AddChar(' ').AddNumber(t.hour, 10).AddChar(':').AddNumber(t.minute, 10).AddChar(':').AddNumber(t.second, 10);
  head.Add("\ndump type: 0x").AddNumber(dumpType, 16).Add("\nbacktrace:\n");
  // The head goes out before the stack is walked, so it is already in the file if walking a
  // damaged stack fails.
  bool ok = WriteAll(fd, head.c_str(), head.size());
  if (ok) {
    void* frames[64];
    int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
  }
  ::close(fd);
  // A report without its full head is removed.
  if (!ok) ::unlink(path.c_str());

  // Raising the soft limit to the hard one lets the system write a core file when the default
  // action ends the process; a hard limit of 0 still prevents it.
  if (dumpType & kFullMemoryDump) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_CORE, &limit);
    }
  }
}

void CrashFilter(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  WriteReport(sig, info);
  // End the process with the same signal: the default action runs once this handler returns.
  struct sigaction fallback {};
  // The signal is blocked while its handler runs, so the raise below stays pending until the
  // return. The default action must be in place by then, or this handler would be entered again.
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  errno = savedErrno;
  ::raise(sig);
}

// sysconf may return -1 or a small value; 256 KiB is the lower bound, as WriteReport keeps a whole
// path buffer and the frames on this stack.
std::size_t AltStackSize() {
  long minimum = ::sysconf(_SC_SIGSTKSZ);
  std::size_t size = 256 * 1024;
  if (minimum > 0 && static_cast<std::size_t>(minimum) > size) size = static_cast<std::size_t>(minimum);
  return size;
}

// The alternate stack of one thread; switched off before its memory goes.
class ThreadAltStack {
 public:
  // size_ has to stay declared before memory_, whose allocation uses it.
  ThreadAltStack() : size_(AltStackSize()), memory_(new char[size_]) {
    stack_t stack{};
    stack.ss_sp = memory_.get();
    stack.ss_size = size_;
    installed_ = ::sigaltstack(&stack, nullptr) == 0;
  }
  ~ThreadAltStack() {
    if (!installed_) return;
    stack_t current{};
    // Other code may have given the thread a different alternate stack since; that one is left
    // alone.
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory_.get()) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      ::sigaltstack(&off, nullptr);
    }
  }
  ThreadAltStack(const ThreadAltStack&) = delete;
  ThreadAltStack& operator=(const ThreadAltStack&) = delete;

 private:
  std::size_t size_;
  std::unique_ptr<char[]> memory_;
  bool installed_ = false;
};

// Refuses a text that does not fit instead of cutting it. The terminator counts: a version may
// have 127 characters in its 128 bytes.
bool CopyTo(char* target, std::size_t size, std::string_view text) {
  if (text.size() + 1 > size) return false;
  std::memcpy(target, text.data(), text.size());
  target[text.size()] = '\0';
  return true;
}

bool Install(const std::filesystem::path& workFolder, std::string_view exeName, std::string_view version) {
  std::string folder = workFolder.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // An empty folder would turn the paths below into /dmp and /crash.txt at the root.
  if (folder.empty()) return false;
  std::string prefix = std::string(exeName) + "_";
  if (!version.empty()) prefix += "ver" + MakeFileNameSafe(version, '_') + "_";
  if (!CopyTo(g_settings.dumpFolder, sizeof g_settings.dumpFolder, folder + "/dmp") ||
      !CopyTo(g_settings.crashTxt, sizeof g_settings.crashTxt, folder + "/crash.txt") ||
      !CopyTo(g_settings.namePrefix, sizeof g_settings.namePrefix, prefix) ||
      !CopyTo(g_settings.version, sizeof g_settings.version, version)) {
    return false;
  }
  // backtrace() loads its unwinder on first use; do that now, not inside the handler.
  void* frame[1];
  ::backtrace(frame, 1);
  EnsureCrashStackForThisThread();

  struct sigaction action {};
  action.sa_sigaction = CrashFilter;
  // SA_ONSTACK lets the handler run after a stack overflow, when the thread's own stack has no
  // room left.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kFatalSignals) {
    if (::sigaction(sig, &action, nullptr) != 0) return false;
  }
  return true;
}

}  // namespace

bool InstallCrashHandler(const std::filesystem::path& workFolder, std::string_view exeName,
                         std::string_view version) {
  // The first call decides. Later ones return its result and ignore their arguments, so g_settings
  // is not rewritten while a handler may be reading it.
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [&] { installed = Install(workFolder, exeName, version); });
  return installed;
}

void EnsureCrashStackForThisThread() {
  // Built on a thread's first call and destroyed when the thread ends; further calls change
  // nothing.
  thread_local ThreadAltStack stack;
  (void)stack;
}

std::string CrashReportName(std::string_view exeName, std::string_view version, const std::tm& utc,
                            std::uint32_t pid, std::uint32_t tid) {
  std::string prefix = std::string(exeName) + "_";
  if (!version.empty()) prefix += "ver" + MakeFileNameSafe(version, '_') + "_";
  char buffer[256];
  Text tail(buffer, sizeof buffer);
  // tm counts years from 1900 and months from 0, so 124 and 4 become 2024 and 5.
  CivilTime t{utc.tm_year + 1900LL,        static_cast<unsigned>(utc.tm_mon + 1), static_cast<unsigned>(utc.tm_mday),
              static_cast<unsigned>(utc.tm_hour), static_cast<unsigned>(utc.tm_min),   static_cast<unsigned>(utc.tm_sec)};
  AddTimeAndIds(tail, t, pid, tid);
  return prefix + tail.c_str();
}

// Replaces character by character, so the length stays the same: "1.2/3" with '_' becomes "1.2_3".
// A slash left in a version would split the report's path.
std::string MakeFileNameSafe(std::string_view text, char replacement) {
  std::string safe(text);
  for (char& c : safe) {
    if (IsUnsafeFileNameChar(c)) c = replacement;
  }
  return safe;
}

std::uint32_t ReadDumpType(const std::filesystem::path& folder) {
  return ReadDumpTypeFile((folder / "crash.txt").c_str());
}

}  // namespace crash
