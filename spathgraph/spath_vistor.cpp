#include "spathgraph/spath_vistor.h"

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "spathgraph/device_rule.h"
#include "spathgraph/node_kinds.h"

CSPathVistor::CSPathVistor() = default;

void CSPathVistor::Init(ResourceLookup lookup) {
  lookup_ = std::move(lookup);
  CreatePreviewRoot();
  CreateIpVideoNode();
}

void CSPathVistor::CreatePreviewRoot() {
  if (previewRoot_ && FindDevice(kPreviewRootName) == previewRoot_) return;
  MySPathDevice<SPathSwitchDevice> description("", restype::kPreview, kPreviewRootName);
  SPATH_INPUT_DYNAMIC input;
  input.logicno = 1;
  input.support = {sigtype::kIpVideo};
  description.ownInputs.push_back(input);
  // The root is where preview windows end; it also offers one IP-video output, as the preview wall may
  // take it as a source.
  SPATH_OUTPUT_STATIC output;
  output.logicno = 1;
  output.support = {sigtype::kIpVideo};
  description.ownOutputs.push_back(output);
  previewRoot_ = CreateNode(description, false);
  Configure(*previewRoot_, description);
}

void CSPathVistor::CreateIpVideoNode() {
  if (ipVideo_ && FindDevice(kIpVideoNodeName) == ipVideo_) return;
  MySPathDevice<SPathMatrix> description("", kIpVideoNodeName);
  SPATH_INPUT_DYNAMIC input;
  input.logicno = 1;
  input.support = {sigtype::kIpVideo};
  description.ownInputs.push_back(input);
  for (std::int32_t number : {1, 2}) {
    SPATH_OUTPUT_STATIC output;
    output.logicno = number;
    output.support = {sigtype::kIpVideo};
    description.ownOutputs.push_back(output);
  }
  ipVideo_ = CreateNode(description, false);
  Configure(*ipVideo_, description);
  // Input 0 takes any IP-video (or QUNDA) signal by its kind: IP signals need no cable to enter the graph.
  inport_link_channel& wildcardInput = ipVideo_->inputs[0];
  wildcardInput.signalTypes = {sigtype::kIpVideo};
  wildcardInput.sources.insert(spath_port::Wildcard(3, sigtype::kIpVideo));
}

CSPathDevicePtr CSPathVistor::CreateNode(const SPathDevice& description, bool realDevice) {
  auto node = std::make_shared<CSPathDevice>(description.name, description.type, description.model, this, realDevice);
  RegisterDevice(node);
  return node;
}

CSPathDevicePtr CSPathVistor::FindDevice(std::string_view name) const {
  return deviceIndex_.Find(name);
}

void CSPathVistor::RegisterDevice(const CSPathDevicePtr& node) {
  if (!node) return;
  multiSignalWatch_.GraphChanged();
  // The entry of the name goes before the node it views may.
  deviceIndex_.erase(node->name);
  const CSPathDevicePtr& entered = EnterNode(devices_, node);
  deviceIndex_.emplace(entered->name, &entered);
  if (IsDecollatorKind(node->type)) EnterNode(multiSignalDevices_, node);
}

const CSPathDevicePtr& CSPathVistor::EnterNode(DeviceMap& map, CSPathDevicePtr node) {
  auto at = map.lower_bound(node->name);
  if (at != map.end() && at->first == node->name) {
    if (at->second == node) return at->second;
    at = map.erase(at);  // its key views the name of the node it held
  }
  const std::string_view name = node->name;
  return map.emplace_hint(at, name, std::move(node))->second;
}

RESULT_PAIR CSPathVistor::RemoveDevice(std::string_view name) {
  const auto found = devices_.find(name);
  if (found != devices_.end()) {
    multiSignalWatch_.GraphChanged();
    found->second->disabled = true;
    // Ports that cached the node's outputs let go of them, and find a node of the same name added later.
    for (const auto& [port, link] : found->second->outputs) link->detached = true;
    // Whatever put it there (a decollator kind or a multi-signal input), a removed node is no candidate.
    if (const auto multi = multiSignalDevices_.find(name); multi != multiSignalDevices_.end()) {
      multiSignalDevices_.erase(multi);
    }
    deviceIndex_.erase(name);
    devices_.erase(found);
  }
  return {0, result_module::kSignalPath};
}

RESULT_PAIR CSPathVistor::ClearGraph() {
  multiSignalWatch_.GraphChanged();
  deviceIndex_.clear();
  devices_.clear();
  multiSignalDevices_.clear();
  ipVideo_.reset();
  none_.reset();
  return {0, result_module::kSignalPath};
}

void CSPathVistor::RegisterRules(const SPATH_DEVICE_RULE_LIST& rules) {
  for (const auto& rule : rules) {
    // An empty model is no model: such a rule would limit every node that has none (unit and processor
    // sub-devices).
    if (rule && !rule->GetModel().empty()) deviceRules_.insert_or_assign(rule->GetModel(), rule);
  }
}

std::shared_ptr<CSPathDeviceRule> CSPathVistor::FindDeviceRule(std::string_view model) const {
  if (model.empty()) return nullptr;
  const auto found = deviceRules_.find(model);
  return found == deviceRules_.end() ? nullptr : found->second;
}

void CSPathVistor::RemoveIpVideoSource(const spath_port& source) {
  if (!ipVideo_) return;
  if (inport_link_channel* first = ipVideo_->FindInLink(1)) {
    first->sources.erase(source);
    return;
  }
  for (auto& [port, link] : ipVideo_->inputs) {
    if (link.sources.erase(source) != 0) return;
  }
}

bool CSPathVistor::GetSignalInfo(const std::string& name, std::int32_t& kind, SharedText& model) const {
  if (!lookup_) return false;
  SIGNAL_INFO* known = nullptr;
  if (signalInfoScopes_ > 0) {
    const auto [entry, added] = signalInfo_.try_emplace(name);
    known = &entry->second;
    if (!added) {
      if (!known->found) return false;
      kind = known->kind;
      model = known->model;
      return true;
    }
  }
  LORQ_RESOURCE_PTR record;
  lookup_(restype::kSignal, name, 0, record);
  const auto signal = RecordCast<BASE_SIGNAL_RESOURCE>(record);
  if (!signal) return false;
  kind = signal->output;
  model = signal->model;
  if (known) *known = {true, kind, model};
  return true;
}

bool CSPathVistor::GetSignalModel(const std::string& name, SharedText& model) const {
  std::int32_t kind = 0;
  return GetSignalInfo(name, kind, model);
}

std::shared_ptr<BASE_SIGNAL_RESOURCE> CSPathVistor::LookUpSignalRecord(const std::string& name) const {
  if (!lookup_) return nullptr;
  LORQ_RESOURCE_PTR record;
  lookup_(restype::kSignal, name, 1, record);
  return RecordCast<BASE_SIGNAL_RESOURCE>(record);
}

bool CSPathVistor::IsZavModel(std::string_view model) {
  return platform::EqualsNoCase(model, "Morvane Zav5400") || platform::EqualsNoCase(model, "Morvane Zav5000");
}

bool CSPathVistor::IsAudioProcessor(const std::string& oid) const {
  if (!lookup_) return false;
  LORQ_RESOURCE_PTR record;
  lookup_(restype::kProcessor, oid, 1, record);
  const auto processor = RecordCast<PROCESSOR_RESOURCE>(record);
  if (!processor || !IsZavModel(processor->model)) return false;
  for (const SPATH_INPUT_DYNAMIC& input : processor->inport) {
    if (input.support.count(sigtype::kAudio)) return true;
  }
  return false;
}

