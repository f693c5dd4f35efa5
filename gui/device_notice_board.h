#pragma once
// The main window's word on the devices that do not work: one line per device in the status bar, naming
// the wall or matrix, its port and the reason in the interface language; a device's line goes when it
// works again, or silently when the program stops driving it. The lines of links that are down (a missing
// port, a connection refused) come first: they are the cause of the others (a scene whose windows did not
// open), and stay in view ahead of them. Blocks nothing: the operator goes on working while a device is down.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QLabel>

#include "platform/device_notice.h"

// The line of a device's fault ("矩阵 main (TCP://10.0.0.5:4001): 无法连接 (Connection refused)"), or of its
// recovery for kNone, which says what to do when commands meant for it were not sent meanwhile; name is the
// wall's or matrix's name.
std::string DeviceNoticeLine(const platform::DEVICE_NOTICE& notice, const std::string& name,
                             const std::string& language);

class CDeviceNoticeBoard : public QLabel {
 public:
  // The name of a wall or matrix by its OID; empty when it has no record.
  using NameOf = std::function<std::string(platform::DeviceKind kind, const std::string& oid)>;
  CDeviceNoticeBoard(std::string language, NameOf nameOf, QWidget* parent = nullptr);

  // Shows or replaces the device's line and returns it. For kNone the line goes, and the returned line says
  // the device works again, by the name its fault was shown with when its record is gone by then; a matrix
  // whose commands were lost meanwhile keeps that line, with what to do, until its next notice. For
  // kNoLongerDriven the line goes and nothing is said (empty).
  std::string Apply(const platform::DEVICE_NOTICE& notice);
  // The lines shown: those of links that are down first, then the others, each in the order of their devices.
  std::vector<std::string> Lines() const;
  // The line (counted from 0) to keep in view once told was told: told itself, or the first line when that
  // is a link's fault and told is not, so that the cause stays in view; none when told is not shown.
  std::optional<int> LineToKeepInView(const std::string& told) const;

 private:
  using DeviceKey = std::tuple<platform::DeviceKind, std::string, std::string>;
  struct SHOWN {
    std::string name;  // the device's name when its line was made
    std::string line;
    bool linkDown = false;  // a link's own fault, which the other lines may follow from
  };
  std::vector<const SHOWN*> InOrder() const;
  void ShowLines();

  std::string language_;
  NameOf nameOf_;
  std::map<DeviceKey, SHOWN> lines_;
};
