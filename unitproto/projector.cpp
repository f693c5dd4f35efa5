/*
 * Supplies the neutral behaviour that a unit line gets for each operation it does not override,
 * and keeps the state those lines share. The constructor fills the information map and the parsed
 * version bytes from the unit's resource. After that, switching feeds two maps: loop input to real
 * input, written from outside through LoopInputs(), and input to input kind, written by
 * SwitchInner. GetCachedInputKind and ResolveLoopInputKind read them until ClearSwitchCaches
 * empties both. The neutral operations mostly report success without touching their output
 * arguments, so a caller must initialise those arguments itself.
 */
#include "unitproto/projector.h"

#include "unitproto/cube_results.h"
#include "unitproto/projector_host.h"

// The casts keep the low byte, so a row of 300 becomes 44. The host pointer starts at the shared
// default host, which means Host() can be dereferenced before SetHost is ever called.
CProjector::CProjector(const PROJECTOR_ARGS& args)
    : row_(static_cast<std::uint8_t>(args.row)),
      column_(static_cast<std::uint8_t>(args.column)),
      name_(args.name),
      model_(args.model),
      host_(&DefaultProjectorHost()) {
  const CUBE_VERSION_INFO& version = args.version;
  // Empty texts get no map entry, so GetInfo answers false for them just as for an unknown key.
  if (!version.boardTypeMain.empty()) info_[unit_info_key::kBoardTypeMain] = version.boardTypeMain;
  // A version text the parser refuses is simply not recorded.
  if (!version.softwareVersionMainMcu.empty() && ParseVersionText(version.softwareVersionMainMcu, mainVersion_)) {
    // The text is recorded only after it parsed into mainVersion_, so the map never receives a
    // text from here that the parser refused. The emptiness test comes first and keeps an empty
    // text away from the parser.
    info_[unit_info_key::kSoftwareVersionMainMcu] = version.softwareVersionMainMcu;
  }
  if (!version.softwareVersionProcMcu.empty() && ParseVersionText(version.softwareVersionProcMcu, procVersion_)) {
    info_[unit_info_key::kSoftwareVersionProcMcu] = version.softwareVersionProcMcu;
  }
  if (!version.boardTypeProc.empty()) {
    // The type is held twice: the member serves ProcBoardType(), the map entry serves GetInfo.
    // SetProcBoardType replaces the member alone, so the entry keeps the resource's text unless a
    // derived class also writes it through MutableInfo.
    procBoardType_ = version.boardTypeProc;
    info_[unit_info_key::kBoardTypeProc] = version.boardTypeProc;
  }
}

bool CProjector::SwitchInner(std::uint16_t, std::int32_t, std::int32_t inputNumber, std::int32_t inputKind, bool,
                             std::uint8_t&, CUBE_BYTES& request) {
  // The latest switch wins: input 3 switched to kind 4 and then to kind 5 leaves 5 in the cache. A
  // plain insert would keep the 4.
  inputKinds_.insert_or_assign(inputNumber, inputKind);
  // Bytes that the caller had already gathered are dropped here, so an override that calls this
  // one must do so before it appends its own. The packet count is not reset along with them.
  request.clear();
  return true;
}

// Success here records no loop mapping; until someone writes LoopInputs(), ResolveLoopInputKind
// finds nothing for the loop input.
bool CProjector::SwitchLoop(std::uint16_t, std::int32_t, std::int32_t, std::uint8_t&, CUBE_BYTES&, std::uint16_t&) {
  return true;
}
bool CProjector::SetSignal(std::uint16_t, std::int32_t, std::int32_t, CUBE_SETSIGNAL_PARAM, std::uint8_t&,
                           CUBE_BYTES&, std::uint16_t&) {
  return true;
}
bool CProjector::SetInputSetting(std::uint16_t, std::int32_t, std::int32_t, std::uint8_t&, CUBE_BYTES&,
                                 std::uint16_t&) {
  return true;
}
bool CProjector::SetWndPosition(std::uint16_t, CUBE_UNIT_WND_PARAM&, std::uint8_t&, CUBE_BYTES&, std::uint16_t&) {
  return true;
}
bool CProjector::CommitWndPosition(std::uint16_t, const CUBE_UNIT_WND_PARAM&, std::uint8_t&, CUBE_BYTES&) {
  return true;
}
bool CProjector::CloseWnd(std::uint16_t, std::int32_t, std::uint8_t&, CUBE_BYTES&, std::uint16_t&) { return true; }
bool CProjector::CloseAllWnd(std::uint16_t, std::uint8_t&, CUBE_BYTES&, std::uint16_t&) { return true; }

bool CProjector::QueryChannelParam(std::uint16_t, std::int32_t, std::int32_t, std::uint8_t&, CUBE_BYTES&,
                                   std::uint16_t&) {
  return true;
}
bool CProjector::LoadChannelParam(std::uint16_t, std::int32_t, std::int32_t, const CUBE_TEXT_PAIR_LIST&,
                                  std::uint8_t&, CUBE_BYTES&, std::uint16_t&) {
  return true;
}
bool CProjector::SetChannelParam(std::uint16_t, std::int32_t, std::int32_t, const CUBE_TEXT_PAIR_LIST&,
                                 std::uint8_t&, CUBE_BYTES&, std::uint16_t&) {
  return true;
}
bool CProjector::QueryChannelParamPart2(std::uint16_t, std::int32_t, std::uint8_t&, CUBE_BYTES&) { return true; }
bool CProjector::QueryChannelParamPart3(std::uint16_t, std::uint8_t&, CUBE_BYTES&) { return true; }
bool CProjector::QueryChannelParamPart4(std::uint16_t, std::uint8_t&, CUBE_BYTES&) { return true; }
bool CProjector::BuildWndImageRequest(std::uint16_t, std::int32_t, std::int32_t, std::uint8_t&, CUBE_BYTES&,
                                      std::uint16_t&) {
  return true;
}
bool CProjector::SetSynchronize(std::uint16_t, std::int32_t, std::int32_t, bool, std::uint8_t&, CUBE_BYTES&) {
  return true;
}
// Unlike its neighbours this answers false, so a caller can tell that there is no request to send
// and no reply to wait for.
bool CProjector::QueryChannelParamByKey(const std::string&, std::int32_t, std::int32_t, std::int32_t, std::uint8_t&,
                                        CUBE_BYTES&) {
  return false;
}
bool CProjector::GetChannelPropertyXml(std::int32_t, std::int32_t, const CUBE_REPLY_LIST&, const CUBE_KEY_REPLY_MAP&,
                                       std::string&) {
  return true;
}
bool CProjector::GetChannelParamValues(std::int32_t, std::int32_t, const CUBE_REPLY_LIST&, CUBE_TEXT_PAIR_LIST&) {
  return true;
}

RESULT_PAIR CProjector::SetCubeParam(std::int32_t, const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&,
                                     std::uint32_t& timeoutMs) {
  // The time limit is written even though no command is built, so the caller does not go on with
  // an unset value.
  timeoutMs = kDefaultParamTimeoutMs;
  return kCubeOk;
}
RESULT_PAIR CProjector::QueryCubeInfo(std::int32_t, const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return kCubeOk; }
RESULT_PAIR CProjector::SetCubeParamGroup(CUBE_PARAM_VALUES, const CUBE_UNIT_LIST&, bool, CUBE_BYTES&,
                                          std::uint32_t& timeoutMs) {
  timeoutMs = kDefaultParamTimeoutMs;
  return kCubeOk;
}
bool CProjector::SetPower(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&) { return true; }
bool CProjector::QueryPower(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return true; }
bool CProjector::QueryDesktop(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return true; }
bool CProjector::SetDesktop(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&) { return true; }
bool CProjector::QueryCubeSetting(const CUBE_UNIT_LIST&, bool, std::int32_t, CUBE_BYTES&) { return true; }
bool CProjector::SetCubeSetting(const CUBE_UNIT_LIST&, std::int32_t, std::string, bool, CUBE_BYTES&) { return true; }
bool CProjector::QueryCubeValue(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return true; }
bool CProjector::SetCubeValue(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&) { return true; }
bool CProjector::QueryLampWorkMode(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return true; }
// The time limit is left as the caller set it, unlike in SetCubeParam and SetCubeParamGroup, which
// write 30000.
bool CProjector::SetLampWorkMode(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&, std::uint32_t&) {
  return true;
}
bool CProjector::QueryServiceCode1(const CUBE_UNIT_LIST&, bool, std::int32_t, CUBE_BYTES&) { return true; }
// True says nothing about the text: the result and the text keep whatever the caller put in them,
// and the payload is not read.
bool CProjector::GetBoardType(std::uint16_t, std::int32_t, std::span<const std::uint8_t>, RESULT_PAIR&,
                              std::string&) {
  return true;
}
bool CProjector::QueryServiceCode2(const CUBE_UNIT_LIST&, bool, std::int32_t, CUBE_BYTES&) { return true; }
bool CProjector::GetVersionText(std::uint16_t, std::int32_t, std::span<const std::uint8_t>, RESULT_PAIR&,
                                std::string&) {
  return true;
}
bool CProjector::QueryServiceCode3(const CUBE_UNIT_LIST&, bool, std::int32_t, CUBE_BYTES&) { return true; }
bool CProjector::SetLoopConfiguration(std::int32_t, CUBE_BYTES&) { return true; }

bool CProjector::QueryStatus(const CUBE_UNIT_REPLY_MAP&, std::int32_t, std::uint16_t, CUBE_INFO_REQUEST&,
                             RESULT_LIST&) {
  return true;
}
// The result map gets no entries, so a caller must not expect one for each unit address in the
// replies.
bool CProjector::ParseReplyList(const CUBE_UNIT_REPLY_MAP&, std::uint16_t, CUBE_UNIT_RESULT_MAP&) { return true; }
// Accepts any bytes, an empty reply included, and leaves the result as it was; real checking
// exists only where a unit line overrides this.
bool CProjector::CheckReply(std::uint16_t, std::span<const std::uint8_t>, RESULT_PAIR&) { return true; }
// The payload span is not set, so it still views whatever the caller initialised it with.
bool CProjector::ReadReplyPayload(std::span<const std::uint8_t>, bool, RESULT_PAIR&, std::span<const std::uint8_t>&) {
  return true;
}
bool CProjector::ParseBatchReply(const CUBE_BATCH_REPLY_MAP&, CUBE_BATCH_RESULT_MAP&) { return true; }
bool CProjector::ParseCommandReply(const CUBE_UNIT_REPLY_MAP&, CUBE_UNIT_RESULT_MAP&) { return true; }
bool CProjector::GetCubeInfo(std::uint16_t, std::span<const std::uint8_t>, std::int32_t, RESULT_PAIR&, std::string&,
                             CUBE_TEXT_PAIR_LIST&) {
  return true;
}
bool CProjector::GetSoftwareVersion(std::uint16_t, std::int32_t, std::span<const std::uint8_t>, RESULT_PAIR&,
                                    std::string&) {
  return true;
}

bool CProjector::GetCachedInputKind(std::int32_t inputNumber, std::int32_t& kind) const {
  const auto found = inputKinds_.find(inputNumber);
  if (found == inputKinds_.end()) return false;
  kind = found->second;
  return true;
}

bool CProjector::GetInfo(const std::string& key, std::string& value) const {
  const auto found = info_.find(key);
  if (found == info_.end()) return false;
  // The caller's value is overwritten before the emptiness test, so a stored empty text clears it
  // and still answers false. An absent key leaves it untouched.
  value = found->second;
  return !value.empty();
}

// Both maps go together because resolving a loop input needs an entry in each; a mapping kept
// alone would pick up the kind of a later, unrelated switch.
void CProjector::ClearSwitchCaches() {
  loopInputs_.clear();
  inputKinds_.clear();
}

bool CProjector::ResolveLoopInputKind(std::int32_t inputNumber, std::int32_t& kind) const {
  const auto real = loopInputs_.find(inputNumber);
  // With 0x80 mapped to 3 and input 3 cached as kind 4, asking for 0x80 gives 4. The end test must
  // come first, since it guards the dereference. The mapping is followed one step only, and a
  // failure at either step leaves kind untouched.
  return real != loopInputs_.end() && GetCachedInputKind(real->second, kind);
}
