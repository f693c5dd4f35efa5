#pragma once
// Input-port rules of processors that refuse IP video from the models of a disable list; the IP-channel
// kind also limits how many sources of each kind the device takes.
//
// Settings are reloaded while resource notifications arrive and read by searches under the finder lock,
// so each rule guards its state with a lock of its own.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "spath/device_name_lists.h"
#include "spathgraph/inport_rule.h"

class CDisableIpVideoRule : public CInportRule {
 public:
  // The disable list named by config.
  void LoadConfig(const std::string& config) override;
  std::int32_t GetMaxCount(std::int32_t channel, const NumberSet& kinds) override;
  // IP video from a listed model: {0x1005, 0x80001}.
  RESULT_PAIR CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                         ISPathHeadwater& source) override;
  std::int32_t OccupyRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                           ISPathHeadwater& source) override;
  std::int32_t ReleaseRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                            ISPathHeadwater& source) override;
  bool AcceptsName(const std::string& name) override;

 protected:
  bool RefusesIpVideoFrom(std::int32_t kind, ISPathHeadwater& source);
  void SetModels(DEVICE_NAME_SET_PTR models);

  mutable std::mutex lock_;

 private:
  DEVICE_NAME_SET_PTR models_;
};

// Limits per device of the item named by config ("value": the base limit) and of the items
// "MAX.IPVIDEO@", "IPVIDEO@", "MAX.QUNDA@", "QUNDA@" and "MAX.APP@" followed by config. Refuses IP video
// from the models of the "Morvane AP" disable list. Routes that pass through the device are neither
// limited nor counted.
class CIPChannelRule : public CDisableIpVideoRule {
 public:
  void LoadConfig(const std::string& config) override;
  // No kinds: the base limit; IPVIDEO, QUNDA, APP: 0; another kind: the item of its name, "@" and the
  // configuration (read at every call), by default the base limit.
  std::int32_t GetMaxCount(std::int32_t channel, const NumberSet& kinds) override;
  RESULT_PAIR CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                         ISPathHeadwater& source) override;
  std::int32_t OccupyRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                           ISPathHeadwater& source) override;
  std::int32_t ReleaseRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                            ISPathHeadwater& source) override;

  struct LIMITS {
    std::int32_t base = 0;  // per input port for other kinds; default of the per-source limits
    std::int32_t ipVideoTotal = 16;
    std::int32_t ipVideoPerSource = 4;
    std::int32_t qundaTotal = 8;
    std::int32_t qundaPerSource = 4;
    std::int32_t app = 8;
  };
  LIMITS GetLimits() const;
  bool HoldsNoRoute() const;

 private:
  std::string config_;
  LIMITS limits_;
  std::map<std::pair<std::int32_t, std::string>, std::int32_t> ipVideoSources_;  // (source input port, OID)
  std::map<std::string, std::int32_t> qundaSources_;
  std::map<std::int32_t, std::int32_t> ports_;  // input port -> count, for the other kinds
  std::int32_t appCount_ = 0;
};
