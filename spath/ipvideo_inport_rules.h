#pragma once
// Input-port rules of devices that take IP video only from the models of an IP-video list, and count the
// sources on each input port.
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

class CIpVideoRule : public CInportRule {
 public:
  // The IP-video list named by config; "EnableIpVideoMatrix" of the item config when it has text; the
  // item's "value" as the inport count on the first load only (1 when missing).
  void LoadConfig(const std::string& config) override;
  std::int32_t GetMaxCount(std::int32_t, const NumberSet&) override { return 0; }
  // Channels that carry IPVIDEO: the inport count; others 1.
  std::int32_t GetInportCount(std::int32_t channel, const NumberSet& kinds) override;
  std::int32_t GetPortSourceCount(std::int32_t port) override;
  bool IsEnabled() override;
  bool AcceptsName(const std::string& name) override;
  void ListNames(std::set<std::string>& names, std::int32_t unused) override;

  bool HoldsNoRoute() const;

 protected:
  using SOURCE_KEY = std::pair<std::int32_t, std::string>;  // source input port, source OID
  using PORT_SOURCES = std::map<std::int32_t, std::map<SOURCE_KEY, std::int32_t>>;

  // The source's model is present and listed.
  bool AcceptsSource(ISPathHeadwater& source);
  bool HasNoModels();
  // busy when the table's input port carries sources and not this one, else allowed.
  RESULT_PAIR CheckPortSource(bool audio, std::int32_t inPort, ISPathHeadwater& source, RESULT_PAIR busy);
  // The key's count after the change; -1 when a release finds nothing to count down. A port left without
  // sources has no entry.
  std::int32_t CountPortSource(bool audio, std::int32_t inPort, ISPathHeadwater& source);
  std::int32_t UncountPortSource(bool audio, std::int32_t inPort, ISPathHeadwater& source);

 private:
  PORT_SOURCES& Table(bool audio) { return audio ? audioPortSources_ : portSources_; }

  mutable std::mutex lock_;
  DEVICE_NAME_SET_PTR models_;
  bool enabled_ = true;
  std::int32_t inportCount_ = -1;  // -1: not read yet
  PORT_SOURCES portSources_;
  PORT_SOURCES audioPortSources_;  // the WOB-06 decollator's audio routes
};

// Each IP-video input port carries one source at a time; further routes of the same source share it. IP
// video from a model not listed is refused. Not a rule of its own: the kinds below share it.
class COneSourcePerPortRule : public CIpVideoRule {
 public:
  RESULT_PAIR CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                         ISPathHeadwater& source) override;
  std::int32_t OccupyRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                           ISPathHeadwater& source) override;
  std::int32_t ReleaseRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                            ISPathHeadwater& source) override;

 protected:
  // The answer for a port that carries another source.
  virtual RESULT_PAIR BusyPort() const;
};

// A port carrying another source answers {0x1006, 0x80001}.
class CTW5000ChannelRule final : public COneSourcePerPortRule {};
class CIPAChannelRule final : public COneSourcePerPortRule {};
class CQOJChannelRule final : public COneSourcePerPortRule {};

// The KT06 decollator: a port carrying another source answers {0x3007, 0x10001}; four streams per input.
class CKT06InportRule final : public COneSourcePerPortRule {
 public:
  std::int32_t GetInportCount(std::int32_t, const NumberSet&) override { return 4; }

 protected:
  RESULT_PAIR BusyPort() const override;
};

// Previews: IP video only from listed models, every model when the list is empty; a port is never busy.
class CIPVideoPreviewRule final : public COneSourcePerPortRule {
 public:
  RESULT_PAIR CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                         ISPathHeadwater& source) override;
  std::int32_t GetInportCount(std::int32_t, const NumberSet&) override { return 0; }
};

// The WOB-06 decollator: one source per port, video and audio (out kind AUDIO) counted apart; four streams
// per input.
class CWOB06InportRule final : public CIpVideoRule {
 public:
  RESULT_PAIR CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                         ISPathHeadwater& source) override;
  std::int32_t OccupyRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                           ISPathHeadwater& source) override;
  std::int32_t ReleaseRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                            ISPathHeadwater& source) override;
  std::int32_t GetInportCount(std::int32_t, const NumberSet&) override { return 4; }
};

// IP video only from listed models, none when the list is empty; nothing counted.
class CRasmoIpVideoRule final : public CIpVideoRule {
 public:
  RESULT_PAIR CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                         ISPathHeadwater& source) override;
  std::int32_t OccupyRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                           ISPathHeadwater& source) override;
  std::int32_t ReleaseRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                            ISPathHeadwater& source) override;
};
