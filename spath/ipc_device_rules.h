#pragma once
// The device rules that count routes per network host of the box, so that every signal and device that is
// a channel of one physical box shares the box's capacity: the "CVBS", "HDMI", "ZOJ", "AP" and "RGB"
// kinds.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "spath/box_host.h"
#include "spathgraph/device_rule.h"

class CIPCDeviceRule : public CSPathDeviceRule {
 public:
  CIPCDeviceRule(std::string model, std::uint32_t limit, SPATH_RESOURCE_LOOKUP lookup);

  // Count the route in or out under its box's host. A box whose host cannot be found is not counted: all
  // such boxes would otherwise share one empty host and limit each other.
  std::int32_t OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  std::int32_t ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  // Routes whose target port carries AUDIO are counted apart, against this limit, once it is not 0.
  void SetAudioLimit(std::uint32_t value) override;

  std::uint32_t GetLimit() const { return limit_; }
  std::uint32_t GetAudioLimit() const { return audioLimit_; }
  bool HasAudioLimit() const { return audioLimited_; }
  virtual bool HoldsNoRoute() const;

 protected:
  using TARGET_PORT = std::pair<std::string, std::int32_t>;  // target OID, its input port
  struct HOST_ENTRY {
    std::int32_t channel = -1;  // the box channel the entry serves (read by the "RGB" kind only)
    std::map<TARGET_PORT, std::int32_t> targets;
  };
  using HOST_TABLE = std::map<std::string, HOST_ENTRY>;

  // The host and channel of the source box; false when it names no host.
  bool ResolveHost(ISPathHeadwater& source, std::string& host, std::int32_t& channel);
  // The key under which a host's routes are counted; the plain host unless the kind counts the box's
  // channels apart.
  virtual std::string& MakeHostKey(std::string& key, std::int32_t /*channel*/) { return key; }
  bool UsesAudioTable(ISPathHeadwater& target);
  std::uint32_t LimitFor(bool audio) const { return audio ? audioLimit_ : limit_; }
  const HOST_ENTRY* FindHostEntry(bool audio, const std::string& key) const;
  static TARGET_PORT TargetPortOf(ISPathHeadwater& target);

 private:
  struct ROUTE_HOST {
    std::string hostKey;
    std::int32_t count = 0;
  };

  std::uint32_t limit_;
  std::uint32_t audioLimit_ = 0;
  bool audioLimited_ = false;
  SPATH_RESOURCE_LOOKUP lookup_;
  // (source OID, target OID) -> the host key the route was counted under, so that a release needs no
  // second lookup of the host.
  std::map<std::pair<std::string, std::string>, ROUTE_HOST> routeHosts_;
  HOST_TABLE videoHosts_;
  HOST_TABLE audioHosts_;
};

// At most limit target ports per host; a further one is refused with {0x1007, 0x80001}.
class CCVBSDeviceRule : public CIPCDeviceRule {
 public:
  CCVBSDeviceRule(std::string model, std::uint32_t limit, SPATH_RESOURCE_LOOKUP lookup = LookUpStoredResource)
      : CIPCDeviceRule(std::move(model), limit, std::move(lookup)) {}

  RESULT_PAIR CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
};

// As "CVBS", each channel of a box counted as a host of its own ("host:channel").
class CHDMIDeviceRule : public CCVBSDeviceRule {
 public:
  using CCVBSDeviceRule::CCVBSDeviceRule;

 protected:
  std::string& MakeHostKey(std::string& key, std::int32_t channel) override;
};

// As "CVBS", and the box itself takes routes by at most portLimit of its input ports.
class CZOJDeviceRule : public CCVBSDeviceRule {
 public:
  // channels 0 gives 4 ports.
  CZOJDeviceRule(std::string model, std::uint32_t limit, std::uint32_t channels,
                 SPATH_RESOURCE_LOOKUP lookup = LookUpStoredResource);

  RESULT_PAIR CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  std::int32_t OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  std::int32_t ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;

  std::uint32_t GetPortLimit() const { return portLimit_; }
  bool HoldsNoRoute() const override;

 protected:
  std::uint32_t portLimit_;
  // Source OID -> source input port -> count.
  std::map<std::string, std::map<std::int32_t, std::int32_t>> sourcePorts_;
};

// An AP box: as "ZOJ", and an input fed with IP video counts one port per feeder (the device upstream of
// the box).
class CAPDeviceRule : public CZOJDeviceRule {
 public:
  using CZOJDeviceRule::CZOJDeviceRule;

  RESULT_PAIR CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  std::int32_t OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  std::int32_t ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;

  bool HoldsNoRoute() const override;

 private:
  using FEEDER = std::pair<std::string, std::int32_t>;  // feeder OID, its input port
  using FEEDER_COUNTS = std::map<std::int32_t, std::map<FEEDER, std::int32_t>>;
  static std::size_t FeederCount(const FEEDER_COUNTS& ports);

  // Source OID -> source input port -> feeder -> count.
  std::map<std::string, FEEDER_COUNTS> ipFedPorts_;
};

// At most limit target ports per host; with auto-select the host serves one box channel at a time: the
// first route fixes it until every route of the host is released.
class CRGBDeviceRule : public CIPCDeviceRule {
 public:
  CRGBDeviceRule(std::string model, std::uint32_t limit, bool autoSelect,
                 SPATH_RESOURCE_LOOKUP lookup = LookUpStoredResource)
      : CIPCDeviceRule(std::move(model), limit, std::move(lookup)), autoSelect_(autoSelect) {}

  RESULT_PAIR CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;

  bool GetAutoSelect() const { return autoSelect_; }

 private:
  bool autoSelect_;
};
