/*
 * Turns one processor record into linked node descriptions for the signal-path graph. A builder
 * holds the processor description privately while its steps add inputs and outputs to it, and
 * gives finished neighbour nodes to the batch as it goes. Nodes are tied by name, type and port
 * number, not by pointer, so both ends of a link must compute the same number. The steps run in a
 * fixed order, because the audio step rewrites whatever ports exist when it runs. Decollators are
 * added afterwards, through the reference that the core build returns.
 */
#include "spath/processor_core.h"

#include <algorithm>
#include <map>

#include "core/proc_model.h"
#include "core/type_codes.h"
#include "platform/debug_output.h"
#include "spath/channel_expansion.h"
#include "spath/new_channels.h"
#include "spath/node_naming.h"
#include "spath/switch_operations.h"
#include "spathgraph/node_kinds.h"

namespace {

constexpr const char* kDpPrefix = "DP|";
constexpr const char* kDlPrefix = "DL|";
// Inputs a splitter gives the processor: splitter output i is input i << 24 | number.
constexpr std::int32_t kSplitterOutputs = 4;
// Taken as unsigned and stored as signed, so virtual input numbers are negative. Splitter ports
// reach at most 0x04FFFFFF and cannot meet them.
constexpr std::uint32_t kVirtualInputBase = 0xF0000001u;
constexpr std::int32_t kAudioPortBase = 0xF100;

using DisplayDescription = MySPathDevice<SPathProcDisplay>;

// Serves one Build call: that call moves processor_ into the batch and leaves it null.
class ProcessorCoreBuilder {
 public:
  ProcessorCoreBuilder(const ProcessorCoreRequest& request, SPATH_DESCRIPTION_LIST& batch)
      : request_(request), record_(request.record), batch_(batch) {}

  SPathProcessorDescription& Build();

 private:
  // The splitter shares input number's four processor inputs; numbers above 24 bits would share them.
  bool SplitterNumberFits(const SPATH_INPUT_DYNAMIC& input) const;
  void AddSplitter(const SPATH_INPUT_DYNAMIC& input, const std::string& name, const NumberSet& kinds,
                   SPathCountCallback capacity, std::shared_ptr<CInportRule> rule);
  void AddAudioTwin();
  // Display node of a strategy fed by the upstream node, which gains an output per channel; answers the
  // node (owned by the batch).
  DisplayDescription& AddDisplay(const RPO_DISPLAY_RESOURCE& strategy, const SPathSwitchDevice& upstream,
                                 SPATH_OUTPUT_LIST& upstreamOutputs);

  // References to the caller's data, so the builder must not outlive the call that made it.
  const ProcessorCoreRequest& request_;
  const PROCESSOR_RESOURCE& record_;
  SPATH_DESCRIPTION_LIST& batch_;
  std::unique_ptr<SPathProcessorDescription> processor_;  // its parts share its model
};

bool ProcessorCoreBuilder::SplitterNumberFits(const SPATH_INPUT_DYNAMIC& input) const {
  if (input.logicno >= 0 && input.logicno <= 0xFFFFFF) return true;
  platform::DebugOutput("signal path: processor " + record_.oid + " input " + std::to_string(input.logicno) +
                        " left out: a split input needs a number from 0 to 16777215");
  return false;
}

void ProcessorCoreBuilder::AddSplitter(const SPATH_INPUT_DYNAMIC& input, const std::string& name,
                                       const NumberSet& kinds, SPathCountCallback capacity,
                                       std::shared_ptr<CInportRule> rule) {
  auto splitter = std::make_unique<MySPathDevice<SPathDistributor>>(processor_->model, name);
  splitter->outputCapacity = capacity;
  splitter->rule = std::move(rule);
  // The splitter takes over the original input with its number and signal kinds; the processor
  // gets only the four derived inputs.
  splitter->ownInputs.push_back(input);
  for (std::int32_t i = 1; i <= kSplitterOutputs; ++i) {
    // Input 5 gives ports 0x01000005, 0x02000005, 0x03000005 and 0x04000005. The same number
    // serves as splitter output, as processor input and in the link between them.
    const auto port =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(i) << 24 | static_cast<std::uint32_t>(input.logicno));
    splitter->ownOutputs.push_back(NewOutput(port, kinds));
    processor_->ownInputs.push_back(NewInput(port, kinds, {name, restype::kBhProcDistributor, port}));
  }
  batch_.push_back(std::move(splitter));
}

// The processor's audio channels pass through a matrix of their own, its audio twin.
void ProcessorCoreBuilder::AddAudioTwin() {
  SPATH_INPUT_LIST& inputs = processor_->ownInputs;
  SPATH_OUTPUT_LIST& outputs = processor_->ownOutputs;
  // Without an audio input there is no twin, and the outputs keep their audio kinds.
  if (FindFirstAudioChannel(inputs.begin(), inputs.end()) == inputs.end()) return;
  auto twin = std::make_unique<MySPathDevice<SPathMatrix>>(processor_->model, MakeAudioNodeName(record_.oid));
  twin->connect = SwitchToProcessorTableOnFirstUse;
  twin->disconnect = SwitchToProcessorTable;
  // Keeps the low byte only: number 0x0109 becomes port 0xF109.
  const auto audioPort = [](std::int32_t number) { return kAudioPortBase | (number & 0xFF); };
  for (SPATH_INPUT_DYNAMIC& input : inputs) {
    if (Carries(input, sigtype::kEp)) {
      // Copied before either headwater is replaced, so for numbers above 8 the twin's input keeps
      // the original source.
      SPATH_INPUT_DYNAMIC& copy = twin->ownInputs.emplace_back(input);
      copy.logicno = audioPort(input.logicno);
      // The low byte decides the direction. With 9, the twin's input is 0xF109 and the processor's
      // input is fed from twin port 0xF101. With 1, the twin's input 0xF101 is fed from the
      // processor port 8 above the input's number.
      if ((input.logicno & 0xFF) > 8) {
        input.headwater = {{twin->name, restype::kMatrix, copy.logicno - 8}};
      } else {
        copy.headwater = {{record_.oid, restype::kProcessor,
                           static_cast<std::int32_t>(static_cast<std::uint32_t>(input.logicno) + 8)}};
      }
    } else if (Carries(input, sigtype::kAudio)) {
      twin->ownInputs.push_back(input);
      twin->ownInputs.back().logicno = audioPort(input.logicno);
      // An emptied support marks the port for removal; erasing here would invalidate the running
      // loop.
      input.support.clear();
    }
  }
  // Every output is copied, not just the audio ones, and the copy must come before the clear so
  // that the twin keeps the signal kinds.
  for (SPATH_OUTPUT_STATIC& output : outputs) {
    twin->ownOutputs.push_back(output);
    twin->ownOutputs.back().logicno = audioPort(output.logicno);
    if (Carries(output, sigtype::kAudio)) output.support.clear();
  }
  std::erase_if(inputs, [](const SPATH_INPUT_DYNAMIC& input) { return input.support.empty(); });
  std::erase_if(outputs, [](const SPATH_OUTPUT_STATIC& output) { return output.support.empty(); });
  batch_.push_back(std::move(twin));
}

DisplayDescription& ProcessorCoreBuilder::AddDisplay(const RPO_DISPLAY_RESOURCE& strategy,
                                                     const SPathSwitchDevice& upstream,
                                                     SPATH_OUTPUT_LIST& upstreamOutputs) {
  auto display = std::make_unique<DisplayDescription>(processor_->model, restype::kBhProcDisplay, strategy.name);
  // A negative count turns into a huge unsigned one, which the loops below stop at 255 channels.
  std::uint32_t channels = static_cast<std::uint32_t>(strategy.count);
  if (request_.maxChannels) channels = std::min(channels, *request_.maxChannels);
  for (std::uint32_t b = 1; b <= channels && b <= 0xFF; ++b) {
    const auto port = strategy.MakePort(static_cast<std::int32_t>(b));
    // A channel without a port is skipped on both sides, so the link numbers may have gaps.
    if (!port) continue;
    const auto number = static_cast<std::int32_t>(*port);
    upstreamOutputs.push_back(NewOutput(number, {sigtype::kDrgb}));
    display->ownInputs.push_back(NewInput(number, {sigtype::kDrgb}, {upstream.name, upstream.type, number}));
  }
  if (strategy.hasOutputs) {
    // Counts the same limited channels, but includes those that got no port above.
    for (std::uint32_t i = 1; i <= channels && i <= 0xFF; ++i) {
      display->ownOutputs.push_back(NewOutput(static_cast<std::int32_t>(kDisplayOutputBase + i), {sigtype::kDrgb}));
    }
  }
  // The reference stays valid after the move, since the batch takes over the pointer and the node
  // itself stays where it is.
  DisplayDescription& node = *display;
  batch_.push_back(std::move(display));
  return node;
}

SPathProcessorDescription& ProcessorCoreBuilder::Build() {
  processor_ = std::make_unique<SPathProcessorDescription>(request_.model, record_.oid);
  const std::int32_t m = GetProcModelFlag(record_.model);
  processor_->ownOutputs = m != 0 ? ExpandOutputs(record_.outport, kProcessorEpBase, m) : record_.outport;

  for (const SPATH_INPUT_DYNAMIC& input : request_.inputs) {
    // Tested first, so a dual-link or DP input with an outputcount of 2 or more is split here,
    // without the prefix in its name.
    if (input.outputcount >= 2) {
      // An input that does not fit is dropped whole: neither a splitter nor a processor input is
      // made for it.
      if (!SplitterNumberFits(input)) continue;
      const bool ipVideo = Carries(input, sigtype::kIpVideo) || Carries(input, sigtype::kIpVideo4k);
      AddSplitter(input, MakeDottedNodeName(static_cast<std::uint32_t>(input.logicno), record_.oid),
                  ipVideo ? NumberSet{sigtype::kDrgb} : input.support,
                  input.outputcount == 4 ? FixedCapacityFour : FixedCapacityTwo, ipVideo ? request_.rule : nullptr);
    } else if (Carries(input, sigtype::kDualLink) || Carries(input, sigtype::kDp)) {
      if (!SplitterNumberFits(input)) continue;
      const char* prefix = Carries(input, sigtype::kDualLink) ? kDlPrefix : kDpPrefix;
      AddSplitter(input, MakeDottedNodeName(static_cast<std::uint32_t>(input.logicno), prefix + record_.oid),
                  input.support, ProcessorChannelCount, nullptr);
    } else {
      AppendExpandedInput(input, kProcessorEpBase, m, processor_->ownInputs);
    }
  }

  // Must follow the input loop, whose ports it sorts, and precede the virtual inputs and displays,
  // whose ports would otherwise be copied to the twin or altered.
  AddAudioTwin();

  std::uint32_t virtualNumber = kVirtualInputBase;
  for (std::int32_t kind : request_.virtualKinds) {
    SPATH_INPUT_DYNAMIC& input = processor_->ownInputs.emplace_back();
    input.logicno = static_cast<std::int32_t>(virtualNumber++);
    input.support = {kind};
  }

  for (const RPO_DISPLAY_RESOURCE& first : request_.plan) {
    DisplayDescription& node = AddDisplay(first, *processor_, processor_->ownOutputs);
    // A second-level display hangs on the first-level node, so its channels become further outputs
    // of that node and not of the processor.
    for (const RPO_DISPLAY_RESOURCE& second : first.second) AddDisplay(second, node, node.ownOutputs);
  }

  SPathProcessorDescription& processor = *processor_;
  batch_.push_back(std::move(processor_));
  return processor;
}

}  // namespace

SPathProcessorDescription& BuildProcessorCore(const ProcessorCoreRequest& request, SPATH_DESCRIPTION_LIST& batch) {
  return ProcessorCoreBuilder(request, batch).Build();
}

// Works on the finished processor and only appends to its inputs, so these never pass through the
// audio step.
void BuildProcessorDecollators(const PROCESSOR_RESOURCE& record, SPathProcessorDescription& processor,
                               SPATH_DESCRIPTION_LIST& batch) {
  // slot -> group -> the group's channels, in record order.
  std::map<std::int32_t, std::map<std::int32_t, std::vector<const SPATH_INPUT_DYNAMIC*>>> slots;
  // Distinct channels per slot, kept apart because the lists above also hold duplicates, which
  // must not count towards the 16.
  std::map<std::int32_t, std::set<std::int32_t>> channelBytes;
  for (const SPATH_INPUT_DYNAMIC& input : record.inport) {
    if (!Carries(input, sigtype::kVideo)) continue;
    // Number 0x0305 is slot 3, channel 5, and falls in group 1; channels 1 to 4 form group 0.
    const std::int32_t slot = (input.logicno / 256) & 0xFF;
    const std::int32_t channel = input.logicno & 0xFF;
    slots[slot][(channel - 1) / 4].push_back(&input);
    channelBytes[slot].insert(channel);
  }
  for (const auto& [slot, groups] : slots) {
    if (channelBytes[slot].size() < 16) continue;
    // Restarts for each slot and counts the groups present, so it differs from the group number
    // when a group is absent.
    std::uint32_t counter = 1;
    for (const auto& [group, members] : groups) {
      auto decollator = std::make_unique<MySPathDevice<SPathNDecollator>>(
          SharedText(), restype::kBhProcNDecollator,
          std::to_string(slot) + "-" + std::to_string(group) + "|" + record.oid);
      for (const SPATH_INPUT_DYNAMIC* member : members) decollator->ownInputs.push_back(*member);
      decollator->ownOutputs.push_back(NewOutput(slot, {sigtype::kVideo}));
      const std::uint32_t o = counter & 0xFF;
      // The bytes are counter, counter, slot, counter: the second group of slot 3 gives
      // 0x02020302. The slot byte keeps ports of different slots apart.
      const auto port = static_cast<std::int32_t>((((o << 8 | o) << 8 | static_cast<std::uint32_t>(slot)) << 8) | o);
      // Reads the decollator's name, so it must come before the move into the batch.
      processor.ownInputs.push_back(
          NewInput(port, {sigtype::kVideo}, {decollator->name, restype::kBhProcNDecollator, slot}));
      ++counter;
      batch.push_back(std::move(decollator));
    }
  }
}
