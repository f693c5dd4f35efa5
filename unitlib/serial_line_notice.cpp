/*
 * Turns an event on one COM port into a notice for each wall noted on it. NoteSerialLineWall and
 * ForgetSerialLineWall keep a process-wide, mutex-guarded map of lines to walls. The reporting
 * functions look their walls up there, so an event on a line without walls tells nobody. Open
 * failures also carry a detail text in English and Chinese.
 */
#include "unitlib/serial_line_notice.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/device_notice.h"
#include "platform/holder_words.h"
#include "platform/serial_device_path.h"
#include "server/startup_config.h"

namespace {

// Each stored count is at least 1 and no line keeps an empty wall map; ForgetSerialLineWall
// removes both as they run out.
struct SerialLineWalls {
  std::mutex mutex;
  std::map<std::uint16_t, std::map<std::string, unsigned>> walls;  // COM number -> wall -> count
};

SerialLineWalls& TheSerialLineWalls() {
  static SerialLineWalls lines;
  return lines;
}

std::string SerialLinePort(std::uint16_t comNumber) { return "COM" + std::to_string(comNumber); }

// Returns copies of the names, so the mutex is free again before the notices go out. Using find
// adds no entry for an unknown line.
std::vector<std::string> WallsOnLine(std::uint16_t comNumber) {
  SerialLineWalls& lines = TheSerialLineWalls();
  std::lock_guard lock(lines.mutex);
  std::vector<std::string> walls;
  const auto found = lines.walls.find(comNumber);
  if (found != lines.walls.end()) {
    for (const auto& [wall, count] : found->second) walls.push_back(wall);
  }
  return walls;
}

void ReportSerialLine(std::uint16_t comNumber, platform::DeviceFault fault, const platform::WORDS& detail = {}) {
  for (const std::string& wall : WallsOnLine(comNumber)) {
    platform::ReportDeviceNotice(platform::DeviceKind::kWall, wall, SerialLinePort(comNumber), fault, detail.en, false,
                                 detail.zh);
  }
}

platform::WORDS PortHolderWords(const platform::LOCK_HOLDER& holder) {
  const std::string stop = platform::StopCommand(holder);
  const platform::WORDS them = holder.others.empty() ? platform::WORDS{"it", "它"} : platform::WORDS{"them", "它们"};
  const platform::WORDS free = stop.empty() ? platform::WORDS{}
                                            : platform::WORDS{"; stopping " + them.en + " frees the port: " + stop,
                                                              "；停止" + them.zh + "即可释放串口：" + stop};
  // The Chinese wording wraps the holder between 已被 and 占用, so the English suffix is empty.
  // Without a stop command the advice at the end is left out.
  return platform::WORDS{"in use by ", "已被"} + platform::HolderWords(holder) + platform::WORDS{"", "占用"} + free;
}

}  // namespace

void NoteSerialLineWall(std::uint16_t comNumber, const std::string& wall) {
  SerialLineWalls& lines = TheSerialLineWalls();
  std::lock_guard lock(lines.mutex);
  ++lines.walls[comNumber][wall];
}

void ForgetSerialLineWall(std::uint16_t comNumber, const std::string& wall) {
  {
    SerialLineWalls& lines = TheSerialLineWalls();
    std::lock_guard lock(lines.mutex);
    const auto line = lines.walls.find(comNumber);
    if (line == lines.walls.end()) return;
    const auto counted = line->second.find(wall);
    // With a count of 2 the first call leaves 1 and returns; the second reaches 0 and goes on to
    // the withdrawal. A wall that was not noted returns without a notice.
    if (counted == line->second.end() || --counted->second > 0) return;
    line->second.erase(counted);
    if (line->second.empty()) lines.walls.erase(line);
  }
  // The wall's units are no longer driven on the line: a fault told for it is withdrawn.
  platform::ReportDeviceNotice(
      {platform::DeviceKind::kWall, wall, SerialLinePort(comNumber), platform::DeviceFault::kNoLongerDriven, {}});
}

platform::WORDS SerialOpenDetail(unsigned comNumber, const platform::SERIAL_OPEN_ERROR& error) {
  const platform::WORDS why = error.holder ? PortHolderWords(*error.holder) : platform::SystemWords(error.error);
  const auto path = platform::SerialDevicePath(comNumber, CurrentStartupConfig().configIniPath);
  // Without a path only the reason can be told, and an error number of 0 gives none.
  if (!path) return error.error != 0 ? why : platform::WORDS{};
  const platform::WORDS tried = platform::WORDS::Same(path->string());
  // A missing device's fault already says why.
  if (error.error == 0 || platform::SerialOpenFault(error.error) == platform::DeviceFault::kPortMissing) return tried;
  return tried + platform::WORDS{": ", "："} + why;
}

void ReportSerialLineOpenFailure(std::uint16_t comNumber, const platform::SERIAL_OPEN_ERROR& error) {
  ReportSerialLine(comNumber, platform::SerialOpenFault(error.error), SerialOpenDetail(comNumber, error));
}

void ReportSerialLineHungUp(std::uint16_t comNumber) { ReportSerialLine(comNumber, platform::DeviceFault::kHungUp); }

// The serial layer calls this after each successful write of bytes and each read that brought
// some, not only after a fault.
void ReportSerialLineWorks(std::uint16_t comNumber) { ReportSerialLine(comNumber, platform::DeviceFault::kNone); }
