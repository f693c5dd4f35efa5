/*
 * Resizes a device's channel lists and repairs the records that stay. Both setters take one of two
 * paths: shrinking cuts first and then repairs what is left, while growing repairs first, because
 * that same walk finds the highest logical number from which new records continue.
 */
#include "core/channel_counts.h"

#include "core/type_codes.h"

void RepairChannelKinds(SPATH_BASE_CHANNEL& channel, std::int32_t defaultKind) {
  // Kind 0 goes before the empty test, so {0} becomes the default kind while {0, 3} becomes {3}.
  channel.support.erase(sigtype::kUnknown);
  if (channel.support.empty()) channel.support.insert(defaultKind);
}

namespace {

SPATH_HEADWATER DefaultHeadwater() {
  SPATH_HEADWATER headwater;
  headwater.type = restype::kSignal;
  return headwater;
}

}  // namespace

void NormalizeInputChannels(std::span<SPATH_INPUT_DYNAMIC> inputs, std::int32_t defaultKind) {
  for (SPATH_INPUT_DYNAMIC& input : inputs) {
    RepairChannelKinds(input, defaultKind);
    if (input.headwater.empty()) input.headwater.push_back(DefaultHeadwater());
  }
}

void NormalizeOutputChannels(std::span<SPATH_OUTPUT_STATIC> outputs, std::int32_t defaultKind) {
  for (SPATH_OUTPUT_STATIC& output : outputs) RepairChannelKinds(output, defaultKind);
}

void SetInputChannelCount(SPATH_INPUT_LIST& inputs, std::uint32_t count, std::int32_t defaultKind) {
  // An equal count also ends here, so the call then only repairs.
  if (inputs.size() >= count) {
    inputs.resize(count);
    NormalizeInputChannels(inputs, defaultKind);
    return;
  }
  // Gaps are not filled: records numbered 1 and 5 grown to four gain 6 and 7. An empty list starts
  // at 1.
  std::int32_t highest = 0;
  NormalizeChannelKinds(std::span<SPATH_INPUT_DYNAMIC>(inputs), highest, defaultKind);
  inputs.reserve(count);
  while (inputs.size() < count) {
    SPATH_INPUT_DYNAMIC& input = inputs.emplace_back();
    input.logicno = ++highest;
    input.support.insert(defaultKind);
    input.headwater.push_back(DefaultHeadwater());
  }
}

void SetOutputChannelCount(SPATH_OUTPUT_LIST& outputs, std::uint32_t count, std::int32_t defaultKind) {
  if (outputs.size() >= count) {
    outputs.resize(count);
    NormalizeOutputChannels(outputs, defaultKind);
    return;
  }
  std::int32_t highest = 0;
  NormalizeChannelKinds(std::span<SPATH_OUTPUT_STATIC>(outputs), highest, defaultKind);
  outputs.reserve(count);
  while (outputs.size() < count) {
    SPATH_OUTPUT_STATIC& output = outputs.emplace_back();
    output.logicno = ++highest;
    output.support.insert(defaultKind);
  }
}
