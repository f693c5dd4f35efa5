#pragma once
// Crash reports: a fatal signal in any thread writes a text report (signal, process, thread, backtrace) into
// the folder "dmp" under the work folder and ends the process with that signal.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace crash {

// The dump-type flag that asks for the process's whole memory; on Linux it lets the system write a core
// file after the report (the core-size limit is raised to its maximum).
inline constexpr std::uint32_t kFullMemoryDump = 0x2;

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGSYS, and gives the calling
// thread an alternate signal stack. Only the first call in a process installs; later calls return its
// result. exeName and version go into the report's name ("" when the program has no version).
bool InstallCrashHandler(const std::filesystem::path& workFolder, std::string_view exeName,
                         std::string_view version);

// Gives the calling thread its own alternate signal stack, so that a stack overflow there is reported
// too. The stack is released when the thread ends.
void EnsureCrashStackForThisThread();

// The report's file name: exeName, "_", "ver" + the version made safe + "_" when there is a version, then
// year_month_day_hour_minute_second (UTC, no leading zeros), "_P" + process id and "_T" + thread id in
// upper-case hexadecimal, ".dmp".
std::string CrashReportName(std::string_view exeName, std::string_view version, const std::tm& utc,
                            std::uint32_t pid, std::uint32_t tid);
// Replaces each of  " * / : < > ? \ |  by replacement.
std::string MakeFileNameSafe(std::string_view text, char replacement);
// The hexadecimal number at the start of folder/crash.txt; 0 when the file is missing or holds none.
std::uint32_t ReadDumpType(const std::filesystem::path& folder);

}  // namespace crash
