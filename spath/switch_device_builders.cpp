// Descriptions of signals and of the switching devices that are resources of their own.
#include <memory>

#include "core/device_records.h"
#include "core/proc_model.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "platform/debug_output.h"
#include "spath/channel_expansion.h"
#include "spath/description_builders.h"
#include "spath/display_strategies.h"
#include "spath/model_text.h"
#include "spath/new_channels.h"
#include "spath/node_naming.h"
#include "spath/switch_operations.h"

namespace {

// Matrices of this model record their switching in the processor table, the others in the
// controller table; see BuildMatrixDescription.
constexpr std::string_view kEpMatrix = "Morvane Zav5500EP";

// A cable entry without a device or a type is what the channel editor leaves on an unfed input: no cable.
bool IsCable(const SPATH_HEADWATER& cable) { return cable.type != 0 && !cable.oid.empty(); }

// Works on a copy because the record belongs to the stored resource. The whole cable list is
// replaced, while the other fields, the input number among them, stay; an input with three cables
// so becomes three inputs with one number.
SPATH_INPUT_DYNAMIC WithSingleCable(const SPATH_INPUT_DYNAMIC& record, SPATH_HEADWATER cable) {
  SPATH_INPUT_DYNAMIC copy = record;
  copy.headwater = {std::move(cable)};
  return copy;
}

// A multi-device or preview input cabled to a processor of the display lines enters through the processor
// display node of the cabled output (slot in the high byte, channel in the low byte of the cable's channel).
void AppendProcessorFedInputs(const MDEVICE_RESOURCE& record, const SPATH_INPUT_DYNAMIC& input,
                              const SPATH_HEADWATER& cable, const SPathBuildContext& context, SPATH_INPUT_LIST& out) {
  const auto processor = RecordCast<PROCESSOR_RESOURCE>(context.GetResource(restype::kProcessor, cable.oid));
  // Without the processor's record the display node cannot be named, so this cable yields no
  // input.
  if (!processor) return;
  // Processors of other models have no display node in between: the input keeps the cable to the
  // processor itself.
  if (!ModelHas(processor->model, "Morvane Zav5") && !ModelHas(processor->model, "Morvane Zav7")) {
    out.push_back(WithSingleCable(input, cable));
    return;
  }
  // Example: cable channel 515 (0x0203) gives slot 2 and channel 3. The mask drops anything above
  // the low 16 bits.
  const std::int32_t slot = (cable.channel / 256) & 0xFF;
  const std::int32_t channel = cable.channel & 0xFF;
  const PRO_DISPLAY_ITEM* entry = nullptr;
  for (const PRO_DISPLAY_ITEM& item : processor->display) {
    if (item.slot == slot && item.channel == channel) {
      entry = &item;
      break;
    }
  }
  // A cable to an output that the processor's display list does not hold adds no input.
  if (!entry) return;
  const std::string display = MakeChannelNodeName(*entry, processor->oid);
  if (record.type != restype::kPreview) {
    // Devices other than previews are linked to the first display output only, and the input keeps
    // its own number.
    out.push_back(
        WithSingleCable(input, {display, restype::kBhProcDisplay, static_cast<std::int32_t>(kDisplayOutputBase + 1)}));
    return;
  }
  // A preview takes all eight display outputs, each under its own input number: the input's number in the
  // top byte, the display's slot and channel and the output below. Only numbers 0 to 15 (and slots below
  // 256) keep those fields apart; others would give two inputs one number.
  if (input.logicno < 0 || input.logicno > 15 || entry->slot > 0xFF) {
    // Only this cable is refused; the device's other cables and inputs are still built.
    platform::DebugOutput("signal path: " + record.oid + " input " + std::to_string(input.logicno) +
                          " refused: a preview input fed by a processor display needs a number from 0 to 15 and "
                          "a slot below 256");
    return;
  }
  for (std::int32_t i = 1; i <= 8; ++i) {
    const auto port = SlotChannelPort(*entry, i);
    // An output for which no port number can be formed is left out, and the remaining ones are
    // still tried.
    if (!port) continue;
    SPATH_INPUT_DYNAMIC copy =
        WithSingleCable(input, {display, restype::kBhProcDisplay, static_cast<std::int32_t>(kDisplayOutputBase + i)});
    // Input number 3 contributes 0x03000000, with the port in the bits below. The shift is done
    // unsigned, and as the number is at most 15 the top four bits stay clear, so the result is a
    // positive int32.
    copy.logicno = static_cast<std::int32_t>(static_cast<std::uint32_t>(input.logicno) << 24 | *port);
    out.push_back(std::move(copy));
  }
}

// The inputs of a device that ends routes: one input per cable; unfed inputs stay only where IP video or
// QUNDA can reach them without a cable.
void BuildSwitchInputs(const std::shared_ptr<MDEVICE_RESOURCE>& device, SPATH_DESCRIPTION_LIST& batch,
                       const SPathBuildContext& context, std::shared_ptr<CInportRule> rule) {
  const MDEVICE_RESOURCE& record = *device;
  auto description = std::make_unique<MySPathDevice<SPathSwitchDevice>>(SharedText::Within(device, record.model),
                                                                        record.type, record.oid);
  SPATH_INPUT_LIST& inputs = description->ownInputs;
  // One place per input is only a starting size: an input with several cables, or a preview's
  // eight display outputs, makes the list grow.
  inputs.reserve(record.inport.size());
  for (const SPATH_INPUT_DYNAMIC& input : record.inport) {
    // Records that a real cable was seen, not that it produced an input: a cable dropped by
    // AppendProcessorFedInputs still keeps the input out of the unfed case below.
    bool fed = false;
    for (const SPATH_HEADWATER& cable : input.headwater) {
      if (!IsCable(cable)) continue;
      fed = true;
      // An input that carries audio keeps its direct cable to the processor; only the others are
      // led through the display node.
      if (cable.type != restype::kProcessor || Carries(input, sigtype::kAudio)) {
        inputs.push_back(WithSingleCable(input, cable));
      } else {
        AppendProcessorFedInputs(record, input, cable, context, inputs);
      }
    }
    if (!fed && (Carries(input, sigtype::kIpVideo) || Carries(input, sigtype::kQunda))) {
      inputs.push_back(input);
      // Entries that IsCable turned down may still be in the copy, so the list is emptied to leave
      // an input with no cable at all.
      inputs.back().headwater.clear();
    }
  }
  description->rule = std::move(rule);
  batch.push_back(std::move(description));
}

// The description only points at the record's lists, so the record must outlive their use. It
// serves the distributor, DVS, decollator and label-box records too, as they can all be passed as
// a MATRIX_RESOURCE.
template <typename Description>
void UseRecordLists(Description& description, const MATRIX_RESOURCE& record) {
  description.inputs = &record.inport;
  description.outputs = &record.outport;
}

}  // namespace

// This builder and those below answer false only when the cast to their record type fails, and
// then leave the batch untouched. True does not promise a description: see the DVS without inputs.
bool BuildSignalDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch, const SPathBuildContext&) {
  const auto signal = RecordCast<BASE_SIGNAL_RESOURCE>(record);
  if (!signal) return false;
  batch.push_back(std::make_unique<SPathSignal>(signal->oid, SharedText::Within(signal, signal->model), signal->output));
  return true;
}

bool BuildDistributorDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                                 const SPathBuildContext&) {
  const auto distributor = RecordCast<DISTRIBUTOR_RESOURCE>(record);
  if (!distributor) return false;
  auto description = std::make_unique<SPathDistributor>(distributor->oid, restype::kDistributor,
                                                        SharedText::Within(distributor, distributor->model));
  UseRecordLists(*description, *distributor);
  // The callback answers 2 whatever it is asked.
  description->second = DistributorDefaultCallback;
  batch.push_back(std::move(description));
  return true;
}

bool BuildDVSDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch, const SPathBuildContext&) {
  const auto dvs = RecordCast<DVS_RESOURCE>(record);
  if (!dvs) return false;
  // A DVS without inputs is a success that adds nothing to the batch.
  if (dvs->inport.empty()) return true;
  auto description = std::make_unique<MySPathDevice<SPathDVS>>(SharedText::Within(dvs, dvs->model), dvs->oid);
  UseRecordLists(*description, *dvs);
  // UseRecordLists has just pointed inputs at the record, so it must be turned to the indexed list
  // when there is one; the outputs still come from the record. The pointer into the description
  // stays valid in the batch, because only the unique_ptr moves, not the object.
  if (BuildIndexedInputs(description->ownInputs, *dvs)) description->inputs = &description->ownInputs;
  batch.push_back(std::move(description));
  return true;
}

bool BuildMatrixDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                            const SPathBuildContext& context) {
  const auto matrix = RecordCast<MATRIX_RESOURCE>(record);
  if (!matrix) return false;
  auto description = std::make_unique<MySPathDevice<SPathMatrix>>(SharedText::Within(matrix, matrix->model), matrix->oid);
  if (!ModelIs(matrix->model, kEpMatrix)) {
    description->connect = SwitchToControllerTable;
    // Every matrix of this branch records its connections, but only these models record
    // disconnections as well.
    if (matrix->model.ends_with('*') || ModelIs(matrix->model, "Morvane WOB-06")) {
      description->disconnect = SwitchToControllerTable;
    }
    UseRecordLists(*description, *matrix);
    if (ModelHas(matrix->model, "(ipvideo-in)")) {
      description->rule = context.MakeRule(restype::kMatrix, matrix->model, matrix->oid);
    }
  } else {
    // The pair is not symmetric: a connection is recorded on first use (for audio nodes on every
    // use), a disconnection each time it is reported.
    description->connect = SwitchToProcessorTableOnFirstUse;
    description->disconnect = SwitchToProcessorTable;
    // The same flag expands both sides, so that inputs and outputs are treated alike. With flag 0
    // the ports are used as the record lists them.
    if (const std::int32_t m = GetProcModelFlag(matrix->model); m != 0) {
      description->ownOutputs = ExpandOutputs(matrix->outport, 0, m);
      description->ownInputs = ExpandInputs(matrix->inport, m);
    } else {
      UseRecordLists(*description, *matrix);
    }
  }
  batch.push_back(std::move(description));
  return true;
}

bool BuildDecollatorDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                                const SPathBuildContext& context) {
  const auto decollator = RecordCast<NDECOLLATOR_RESOURCE>(record);
  if (!decollator) return false;
  auto description = std::make_unique<SPathNDecollator>(decollator->oid, restype::kNDecollator,
                                                        SharedText::Within(decollator, decollator->model));
  UseRecordLists(*description, *decollator);
  // A connection on a later use still enters the decollator in the table, but without a new input
  // and output pair.
  description->connect = SwitchToControllerTableOnFirstUse;
  description->disconnect = SwitchToControllerTable;
  // Only these models get an input-port rule, and with it the two callbacks that mark an input in
  // the context when it is taken or released.
  if (ModelIs(decollator->model, "Morvane KT06") || ModelIs(decollator->model, "Morvane WOB-06")) {
    description->rule = context.MakeRule(restype::kNDecollator, decollator->model, decollator->oid);
    description->inputTaken = MarkInputTaken;
    description->inputReleased = MarkInputReleased;
  }
  batch.push_back(std::move(description));
  return true;
}

bool BuildLabelBoxDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                              const SPathBuildContext&) {
  const auto box = RecordCast<MARK_BOX_RESOURCE>(record);
  if (!box) return false;
  auto description = std::make_unique<MySPathDevice<SPathSwitchDevice>>(SharedText::Within(box, box->model), box->type, box->oid);
  const std::int32_t m = GetProcModelFlag(box->model);
  // Both conditions are needed: another model with a non-zero flag, or one of these with flag 0,
  // uses the record's ports unexpanded.
  if ((ModelIs(box->model, "ZAV-QTX5000") || ModelIs(box->model, "ZAV-ZOJ517x")) && m != 0) {
    description->ownOutputs = ExpandOutputs(box->outport, 0, m);
    description->ownInputs = ExpandInputs(box->inport, m);
  } else {
    UseRecordLists(*description, *box);
  }
  batch.push_back(std::move(description));
  return true;
}

bool BuildMDeviceDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                             const SPathBuildContext& context) {
  const auto device = RecordCast<MDEVICE_RESOURCE>(record);
  if (!device) return false;
  SPATH_INPUT_LIST indexed;
  // Indexed inputs take precedence: the device then gets exactly that list, without the split by
  // cable and the detour through display nodes. Neither branch gives it an input-port rule.
  if (BuildIndexedInputs(indexed, *device)) {
    auto description = std::make_unique<MySPathDevice<SPathSwitchDevice>>(SharedText::Within(device, device->model),
                                                                             device->type, device->oid);
    description->ownInputs = std::move(indexed);
    batch.push_back(std::move(description));
  } else {
    BuildSwitchInputs(device, batch, context, nullptr);
  }
  return true;
}

bool BuildPreviewDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                             const SPathBuildContext& context) {
  const auto preview = RecordCast<MDEVICE_RESOURCE>(record);
  if (!preview) return false;
  // A preview is always built by cable, with no attempt at indexed inputs, and is the one caller
  // here that passes a rule on.
  BuildSwitchInputs(preview, batch, context, context.MakeRule(restype::kPreview, preview->model, preview->oid));
  return true;
}
