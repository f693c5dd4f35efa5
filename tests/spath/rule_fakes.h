#pragma once
// Stand-ins for what the rules talk to: headwaters, the stored resources of IP-video boxes and the graph's
// device-rule table.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "spath/box_host.h"
#include "spathgraph/device_rule.h"
#include "spathgraph/headwater.h"
#include "spathgraph/rule_registry.h"

// One element of a route; its resource type is the one its OID's prefix names.
class FakeHeadwater : public ISPathHeadwater {
 public:
  explicit FakeHeadwater(std::string name, std::int32_t inPort = -1)
      : name_(std::move(name)), type_(ResTypeFromName(name_.substr(0, name_.find('.')))), inPort_(inPort) {}

  const std::string& GetName() const override { return name_; }
  const std::string* GetModel() override { return model ? &*model : nullptr; }
  std::int32_t GetType() const override { return type_; }
  std::int32_t GetOutPort() const override { return outPort; }
  std::int32_t GetInPort() const override { return inPort_; }
  std::int32_t GetInPortSignalType() const override { return inKind; }
  std::int32_t GetOutPortSignalType() override { return outKind; }
  ISPathHeadwater* Next() override { return upstream; }

  std::optional<std::string> model;
  std::int32_t outPort = 0;
  std::int32_t inKind = 0;
  std::int32_t outKind = 0;
  ISPathHeadwater* upstream = nullptr;

 private:
  std::string name_;
  std::int32_t type_;
  std::int32_t inPort_;
};

// The stored records of the boxes, by type and OID.
class FakeResources {
 public:
  // A signal with the extra values given; nullopt leaves the value out.
  void AddSignal(const std::string& oid, std::optional<std::string> host, std::optional<std::string> channel) {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->oid = oid;
    signal->type = restype::kSignal;
    if (host) signal->extra["HostIp"] = *host;
    if (channel) signal->extra["channel"] = *channel;
    records_[{restype::kSignal, oid}] = signal;
  }
  // A generic device (matrix family) with "HostIp", or without it for nullopt.
  void AddDevice(const std::string& oid, std::optional<std::string> host, const std::string& ctrlstring = "") {
    auto device = std::make_shared<MATRIX_RESOURCE>();
    device->oid = oid;
    device->type = ResTypeFromName(oid.substr(0, oid.find('.')));
    device->ctrlstring = ctrlstring;
    if (host) device->extra["HostIp"] = *host;
    records_[{device->type, oid}] = device;
  }
  void AddProcessor(const std::string& oid, const std::string& ctrlstring) {
    auto processor = std::make_shared<PROCESSOR_RESOURCE>();
    processor->oid = oid;
    processor->type = restype::kProcessor;
    processor->ctrlstring = ctrlstring;
    records_[{restype::kProcessor, oid}] = processor;
  }
  void Add(std::int32_t type, LORQ_RESOURCE_PTR record) { records_[{type, record->oid}] = std::move(record); }

  SPATH_RESOURCE_LOOKUP Lookup() {
    return [this](std::int32_t type, const std::string& oid) -> LORQ_RESOURCE_PTR {
      const auto found = records_.find({type, oid});
      return found == records_.end() ? nullptr : found->second;
    };
  }

 private:
  std::map<std::pair<std::int32_t, std::string>, LORQ_RESOURCE_PTR> records_;
};

// The graph's table: a later rule of the same model replaces an earlier one.
class FakeRuleRegistry : public ISPathRuleRegistry {
 public:
  void RegisterRules(const SPATH_DEVICE_RULE_LIST& rules) override {
    ++calls;
    for (const auto& rule : rules) {
      if (rule) table.insert_or_assign(rule->GetModel(), rule);
    }
  }
  std::shared_ptr<CSPathDeviceRule> FindDeviceRule(std::string_view model) const override {
    const auto found = table.find(model);
    return found == table.end() ? nullptr : found->second;
  }

  std::map<std::string, std::shared_ptr<CSPathDeviceRule>, std::less<>> table;
  int calls = 0;
};
