#pragma once
// Device descriptions: how one device (or one part of a device) takes part in signal paths. The finder's
// builders make them from resource records; the graph copies (or, from a description's own lists, moves)
// what it keeps into its nodes, and the batch is dropped afterwards. Inputs and outputs may point into the
// resource record, so a description must not outlive the notification that carried the record.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/channel_records.h"
#include "core/number_set.h"
#include "core/shared_text.h"
#include "core/type_codes.h"

class CInportRule;
struct SPATH_CALLBACK_CONTEXT;
struct SPathSwitchDevice;
struct SPathCubeInterface;
struct SPathCubeLoop;

// A route starts (connect) or stops (disconnect) passing from input to output; useCount is the output's
// use count.
using SPathSwitchCallback = void (*)(const std::string& name, std::int32_t input, std::int32_t output,
                                     std::int32_t useCount, SPATH_CALLBACK_CONTEXT* context);
// The input-port rule counted an input in (taken) or out (released); count is the rule's answer.
using SPathInputCallback = void (*)(const std::string& name, std::int32_t input, std::int32_t count,
                                    SPATH_CALLBACK_CONTEXT* context);
// How many routes a port may carry (distributor outputs, unit-interface inputs).
using SPathCountCallback = std::int32_t (*)(const std::string& name, std::int32_t port);
// Per-port truth values asked once when the node is built (unit-interface inputs, unit-loop outputs), for
// all its ports in one call: the ports of the set that are flagged.
using SPathPortFlagCallback = NumberSet (*)(const std::string& name, const NumberSet& ports, bool isInput);
// Kept with distributor nodes, never asked.
using SPathDistributorCallback = std::int32_t (*)(std::int32_t);

struct SPathDevice {
  std::string name;  // the node name: the resource's OID or a derived name
  std::int32_t type = 0;
  SharedText model;  // its node shares it: a stored model may hold megabytes
  // A description of the same batch whose node feeds each input of a switching device at the input's own
  // number, as a cable would (a unit's loop is fed by its interface, its window by its loop): no copy of
  // its name per input, and no look-up of it per node when the batch is built. Null: none.
  const SPathDevice* feeder = nullptr;

  SPathDevice() = default;
  SPathDevice(std::string nodeName, std::int32_t nodeType, SharedText modelText)
      : name(std::move(nodeName)), type(nodeType), model(std::move(modelText)) {}
  virtual ~SPathDevice() = default;
  SPathDevice(const SPathDevice&) = delete;
  SPathDevice& operator=(const SPathDevice&) = delete;

  // This description as a switching device's, or null: cheaper than a cast through the class tree for
  // each of tens of thousands of descriptions at start.
  virtual SPathSwitchDevice* AsSwitchDevice() { return nullptr; }
};

struct SPathSignal : SPathDevice {
  std::int32_t output = 0;  // the signal's kind
  SPathSignal(std::string nodeName, SharedText modelText, std::int32_t kind)
      : SPathDevice(std::move(nodeName), restype::kSignal, std::move(modelText)), output(kind) {}
};

struct SPathSwitchDevice : SPathDevice {
  std::shared_ptr<CInportRule> rule;               // null: the device has none
  const SPATH_INPUT_LIST* inputs = nullptr;        // not owned
  const SPATH_OUTPUT_LIST* outputs = nullptr;      // not owned
  SPathSwitchCallback connect = nullptr;           // null leaves the graph's default in place
  SPathSwitchCallback disconnect = nullptr;
  SPathInputCallback inputTaken = nullptr;
  SPathInputCallback inputReleased = nullptr;
  using SPathDevice::SPathDevice;

  SPathSwitchDevice* AsSwitchDevice() final { return this; }

  // The lists the description owns, while inputs and outputs point at them; null otherwise. A graph that
  // is handed the batch to keep moves the channel sets out of them instead of copying them.
  virtual SPATH_INPUT_LIST* OwnedInputs() { return nullptr; }
  virtual SPATH_OUTPUT_LIST* OwnedOutputs() { return nullptr; }
  // This description as a unit interface's or a unit loop's, or null: cheaper than a cast for each of
  // thousands of units at start.
  virtual const SPathCubeInterface* AsCubeInterface() const { return nullptr; }
  virtual const SPathCubeLoop* AsCubeLoop() const { return nullptr; }
};

struct SPathMatrix : SPathSwitchDevice {
  using SPathSwitchDevice::SPathSwitchDevice;
};
struct SPathNDecollator : SPathSwitchDevice {
  using SPathSwitchDevice::SPathSwitchDevice;
};
struct SPathDVS : SPathSwitchDevice {
  using SPathSwitchDevice::SPathSwitchDevice;
};
struct SPathDistributor : SPathSwitchDevice {
  SPathCountCallback outputCapacity = nullptr;  // null: each output carries one route
  SPathDistributorCallback second = nullptr;
  using SPathSwitchDevice::SPathSwitchDevice;
};
struct SPathCubeInterface : SPathSwitchDevice {
  SPathCountCallback capability = nullptr;     // routes a window may take through an input
  SPathPortFlagCallback inputCheck = nullptr;  // asked once for the input channels
  using SPathSwitchDevice::SPathSwitchDevice;

  const SPathCubeInterface* AsCubeInterface() const final { return this; }
};
struct SPathCubeLoop : SPathSwitchDevice {
  SPathPortFlagCallback outputCheck = nullptr;  // asked once for the output channels
  using SPathSwitchDevice::SPathSwitchDevice;

  const SPathCubeLoop* AsCubeLoop() const final { return this; }
};
struct SPathCubeWnd : SPathSwitchDevice {
  using SPathSwitchDevice::SPathSwitchDevice;
};
struct SPathProcessor : SPathSwitchDevice {
  using SPathSwitchDevice::SPathSwitchDevice;
};
struct SPathProcDisplay : SPathSwitchDevice {
  using SPathSwitchDevice::SPathSwitchDevice;
};

// The node kind a description class stands for, where the class fixes it.
template <typename T>
inline constexpr std::int32_t kDescriptionKind = 0;
template <>
inline constexpr std::int32_t kDescriptionKind<SPathDVS> = restype::kDvs;
template <>
inline constexpr std::int32_t kDescriptionKind<SPathMatrix> = restype::kMatrix;
template <>
inline constexpr std::int32_t kDescriptionKind<SPathCubeInterface> = restype::kUnitInterface;
template <>
inline constexpr std::int32_t kDescriptionKind<SPathCubeLoop> = restype::kUnitLoop;
template <>
inline constexpr std::int32_t kDescriptionKind<SPathCubeWnd> = restype::kUnitWnd;
template <>
inline constexpr std::int32_t kDescriptionKind<SPathDistributor> = restype::kBhProcDistributor;
template <>
inline constexpr std::int32_t kDescriptionKind<SPathProcessor> = restype::kProcessor;

// A description with channel lists of its own; inputs and outputs point at them until a builder points
// them at a record's lists instead.
template <typename T>
struct MySPathDevice : T {
  SPATH_INPUT_LIST ownInputs;
  SPATH_OUTPUT_LIST ownOutputs;

  MySPathDevice(SharedText modelText, std::string nodeName)
      : MySPathDevice(std::move(modelText), kDescriptionKind<T>, std::move(nodeName)) {
    static_assert(kDescriptionKind<T> != 0, "this description class takes its kind as an argument");
  }
  MySPathDevice(SharedText modelText, std::int32_t nodeType, std::string nodeName)
      : T(std::move(nodeName), nodeType, std::move(modelText)) {
    this->inputs = &ownInputs;
    this->outputs = &ownOutputs;
  }

  SPATH_INPUT_LIST* OwnedInputs() override { return this->inputs == &ownInputs ? &ownInputs : nullptr; }
  SPATH_OUTPUT_LIST* OwnedOutputs() override { return this->outputs == &ownOutputs ? &ownOutputs : nullptr; }
};

using SPATH_DESCRIPTION_LIST = std::vector<std::unique_ptr<SPathDevice>>;

// The first channel record that carries AUDIO, or last.
template <typename Iterator>
Iterator FindFirstAudioChannel(Iterator first, Iterator last) {
  for (; first != last; ++first) {
    if (first->support.count(sigtype::kAudio)) break;
  }
  return first;
}
