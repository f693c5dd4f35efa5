#pragma once
// CProjector: the protocol object of one display unit, the common base of every unit line. It knows the
// unit's place in its wall, its address on the link, its model and versions, and turns each library
// operation into the unit's command bytes, appended to a byte list that the caller owns and sends through
// the unit's transport. It performs no I/O and takes no lock: the library calls one unit's object from one
// thread at a time.
//
// Conventions of the operations: `request` is the caller's byte list, appended to; `packets` receives the
// number of packets appended (one reply is expected per packet); `messageCode` receives the request's code
// on lines that have one (the reply carries code + 1). `units` are the unit addresses that one
// third-generation request addresses together (other lines ignore them); `group` asks for one request to a
// group of units. The base builds nothing: its operations answer true (or {0, 0x30001}) and leave the
// request alone, except SwitchInner (records the input kind and empties the request) and
// QueryChannelParamByKey (false, nothing built).
#include <chrono>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "core/cube_records.h"
#include "core/result_item.h"
#include "core/result_pair.h"
#include "unitproto/cube_text.h"
#include "unitproto/projector_types.h"

class IProjectorHost;

// Keys of the information map that the base fills.
namespace unit_info_key {
inline constexpr const char* kBoardTypeMain = "BoardType_Main";
inline constexpr const char* kSoftwareVersionMainMcu = "softwareVersion_MainMCU";
inline constexpr const char* kSoftwareVersionProcMcu = "softwareVersion_procMcu";
inline constexpr const char* kBoardTypeProc = "BoardType_Proc";
inline constexpr const char* kBoardTypeCube = "BoardType_Cube";
}  // namespace unit_info_key

// What the connection factory constructs a unit's object from. Row and column keep their low byte.
struct PROJECTOR_ARGS {
  std::string name;
  std::int32_t row = 0;
  std::int32_t column = 0;
  std::string model;
  CUBE_VERSION_INFO version;
};

inline constexpr std::uint32_t kDefaultParamTimeoutMs = 30000;

class CProjector {
 public:
  explicit CProjector(const PROJECTOR_ARGS& args);
  virtual ~CProjector() = default;
  CProjector(const CProjector&) = delete;
  CProjector& operator=(const CProjector&) = delete;

  // Window and switching commands.
  // Records input number -> input kind in the input-kind cache (replacing an older entry); empties request.
  virtual bool SwitchInner(std::uint16_t unitAddress, std::int32_t source, std::int32_t inputNumber,
                           std::int32_t inputKind, bool flag, std::uint8_t& packets, CUBE_BYTES& request);
  virtual bool SwitchLoop(std::uint16_t unitAddress, std::int32_t loopNumber, std::int32_t inputNumber,
                          std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode);
  virtual bool SetSignal(std::uint16_t unitAddress, std::int32_t inputKind, std::int32_t inputNumber,
                         CUBE_SETSIGNAL_PARAM signal, std::uint8_t& packets, CUBE_BYTES& request,
                         std::uint16_t& messageCode);
  virtual bool SetInputSetting(std::uint16_t unitAddress, std::int32_t settingKind, std::int32_t value,
                               std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode);
  // The third-generation line may mark the caller's window id as a service window.
  virtual bool SetWndPosition(std::uint16_t unitAddress, CUBE_UNIT_WND_PARAM& window, std::uint8_t& packets,
                              CUBE_BYTES& request, std::uint16_t& messageCode);
  virtual bool CommitWndPosition(std::uint16_t unitAddress, const CUBE_UNIT_WND_PARAM& window,
                                 std::uint8_t& packets, CUBE_BYTES& request);
  virtual bool CloseWnd(std::uint16_t unitAddress, std::int32_t windowId, std::uint8_t& packets,
                        CUBE_BYTES& request, std::uint16_t& messageCode);
  virtual bool CloseAllWnd(std::uint16_t unitAddress, std::uint8_t& packets, CUBE_BYTES& request,
                           std::uint16_t& messageCode);

  // Channel parameters.
  virtual bool QueryChannelParam(std::uint16_t unitAddress, std::int32_t channelKind, std::int32_t inputNumber,
                                 std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode);
  virtual bool LoadChannelParam(std::uint16_t unitAddress, std::int32_t channelKind, std::int32_t windowKind,
                                const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets, CUBE_BYTES& request,
                                std::uint16_t& messageCode);
  virtual bool SetChannelParam(std::uint16_t unitAddress, std::int32_t channelKind, std::int32_t windowKind,
                               const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets, CUBE_BYTES& request,
                               std::uint16_t& messageCode);
  virtual bool QueryChannelParamPart2(std::uint16_t unitAddress, std::int32_t channelKind, std::uint8_t& packets,
                                      CUBE_BYTES& request);
  virtual bool QueryChannelParamPart3(std::uint16_t unitAddress, std::uint8_t& packets, CUBE_BYTES& request);
  virtual bool QueryChannelParamPart4(std::uint16_t unitAddress, std::uint8_t& packets, CUBE_BYTES& request);
  virtual bool BuildWndImageRequest(std::uint16_t unitAddress, std::int32_t windowId, std::int32_t operation,
                                    std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode);
  virtual bool SetSynchronize(std::uint16_t unitAddress, std::int32_t value, std::int32_t secondValue,
                              bool allUnits, std::uint8_t& packets, CUBE_BYTES& request);
  // False in the base: no command is built.
  virtual bool QueryChannelParamByKey(const std::string& key, std::int32_t ignored, std::int32_t channelKind,
                                      std::int32_t inputNumber, std::uint8_t& packets, CUBE_BYTES& request);
  virtual bool GetChannelPropertyXml(std::int32_t channelKind, std::int32_t inputNumber,
                                     const CUBE_REPLY_LIST& replies, const CUBE_KEY_REPLY_MAP& extras,
                                     std::string& xml);
  virtual bool GetChannelParamValues(std::int32_t channelKind, std::int32_t inputNumber,
                                     const CUBE_REPLY_LIST& replies, CUBE_TEXT_PAIR_LIST& values);

  // Unit parameters, by parameter id. timeoutMs receives the time the unit may take (30000 in the base).
  virtual RESULT_PAIR SetCubeParam(std::int32_t paramId, const CUBE_UNIT_LIST& units, std::string value, bool group,
                                   CUBE_BYTES& request, std::uint32_t& timeoutMs);
  virtual RESULT_PAIR QueryCubeInfo(std::int32_t paramId, const CUBE_UNIT_LIST& units, bool group,
                                    CUBE_BYTES& request);
  virtual RESULT_PAIR SetCubeParamGroup(CUBE_PARAM_VALUES values, const CUBE_UNIT_LIST& units, bool group,
                                        CUBE_BYTES& request, std::uint32_t& timeoutMs);
  // onOff is "ON" or "OFF".
  virtual bool SetPower(const CUBE_UNIT_LIST& units, std::string onOff, bool group, CUBE_BYTES& request);
  virtual bool QueryPower(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual bool QueryDesktop(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual bool SetDesktop(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request);
  virtual bool QueryCubeSetting(const CUBE_UNIT_LIST& units, bool group, std::int32_t settingType,
                                CUBE_BYTES& request);
  virtual bool SetCubeSetting(const CUBE_UNIT_LIST& units, std::int32_t settingType, std::string value, bool group,
                              CUBE_BYTES& request);
  virtual bool QueryCubeValue(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual bool SetCubeValue(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request);
  virtual bool QueryLampWorkMode(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual bool SetLampWorkMode(const CUBE_UNIT_LIST& units, std::string mode, bool group, CUBE_BYTES& request,
                               std::uint32_t& timeoutMs);
  virtual bool QueryServiceCode1(const CUBE_UNIT_LIST& units, bool group, std::int32_t value, CUBE_BYTES& request);
  virtual bool GetBoardType(std::uint16_t paramCode, std::int32_t paramId, std::span<const std::uint8_t> payload,
                            RESULT_PAIR& result, std::string& text);
  virtual bool QueryServiceCode2(const CUBE_UNIT_LIST& units, bool group, std::int32_t value, CUBE_BYTES& request);
  virtual bool GetVersionText(std::uint16_t paramCode, std::int32_t ignored, std::span<const std::uint8_t> payload,
                              RESULT_PAIR& result, std::string& text);
  virtual bool QueryServiceCode3(const CUBE_UNIT_LIST& units, bool group, std::int32_t value, CUBE_BYTES& request);
  virtual bool SetLoopConfiguration(std::int32_t value, CUBE_BYTES& request);

  // Replies.
  virtual bool QueryStatus(const CUBE_UNIT_REPLY_MAP& replies, std::int32_t infoCode, std::uint16_t paramCode,
                           CUBE_INFO_REQUEST& request, RESULT_LIST& results);
  virtual bool ParseReplyList(const CUBE_UNIT_REPLY_MAP& replies, std::uint16_t expectedCode,
                              CUBE_UNIT_RESULT_MAP& results);
  // True when the reply is good; result says why not.
  virtual bool CheckReply(std::uint16_t requestCode, std::span<const std::uint8_t> reply, RESULT_PAIR& result);
  virtual bool ReadReplyPayload(std::span<const std::uint8_t> reply, bool checkItems, RESULT_PAIR& result,
                                std::span<const std::uint8_t>& payload);
  virtual bool ParseBatchReply(const CUBE_BATCH_REPLY_MAP& replies, CUBE_BATCH_RESULT_MAP& results);
  virtual bool ParseCommandReply(const CUBE_UNIT_REPLY_MAP& replies, CUBE_UNIT_RESULT_MAP& results);
  virtual bool GetCubeInfo(std::uint16_t paramCode, std::span<const std::uint8_t> reply, std::int32_t paramId,
                           RESULT_PAIR& result, std::string& text, CUBE_TEXT_PAIR_LIST& extra);
  virtual bool GetSoftwareVersion(std::uint16_t paramCode, std::int32_t paramId,
                                  std::span<const std::uint8_t> payload, RESULT_PAIR& result, std::string& text);

  // The input kind last switched to on the input; false (kind untouched) when none.
  bool GetCachedInputKind(std::int32_t inputNumber, std::int32_t& kind) const;
  // Copies the information text; false when the key is absent or its text empty.
  bool GetInfo(const std::string& key, std::string& value) const;

  std::uint8_t Row() const { return row_; }
  std::uint8_t Column() const { return column_; }
  const std::string& Name() const { return name_; }
  const std::string& Model() const { return model_; }
  std::uint16_t UnitAddress() const { return unitAddress_; }
  void SetUnitAddress(std::uint16_t address) { unitAddress_ = address; }
  // Controller-service system id; for 08LCD units the wall-size byte.
  std::int32_t SystemId() const { return systemId_; }
  void SetSystemId(std::int32_t systemId) { systemId_ = systemId; }
  std::int32_t LinkKind() const { return linkKind_; }
  void SetLinkKind(std::int32_t kind) { linkKind_ = kind; }
  const IProjectorHost& Host() const { return *host_; }
  // The host outlives the object.
  void SetHost(const IProjectorHost& host) { host_ = &host; }

  // The engine writes loop inputs when it switches a loop, and empties both maps when it closes every window.
  CUBE_LOOP_INPUT_MAP& LoopInputs() { return loopInputs_; }
  const CUBE_LOOP_INPUT_MAP& LoopInputs() const { return loopInputs_; }
  CUBE_INPUT_KIND_MAP& InputKinds() { return inputKinds_; }
  const CUBE_INPUT_KIND_MAP& InputKinds() const { return inputKinds_; }
  void ClearSwitchCaches();

  const std::map<std::string, std::string>& Info() const { return info_; }
  const std::string& ProcBoardType() const { return procBoardType_; }
  const CUBE_VERSION_BYTES& MainVersion() const { return mainVersion_; }
  const CUBE_VERSION_BYTES& ProcVersion() const { return procVersion_; }

 protected:
  std::map<std::string, std::string>& MutableInfo() { return info_; }
  // What a unit reports of itself replaces what its resource said.
  void SetMainVersion(const CUBE_VERSION_BYTES& version) { mainVersion_ = version; }
  void SetProcVersion(const CUBE_VERSION_BYTES& version) { procVersion_ = version; }
  void SetProcBoardType(std::string type) { procBoardType_ = std::move(type); }
  // The real input a loop input stands for, then that input's cached kind; false when either is missing.
  bool ResolveLoopInputKind(std::int32_t inputNumber, std::int32_t& kind) const;

 private:
  std::uint8_t row_;
  std::uint8_t column_;
  std::uint16_t unitAddress_ = 0;
  std::int32_t systemId_ = 0;
  std::string name_;
  std::int32_t linkKind_ = unit_link::kSerialService;
  std::string model_;
  CUBE_LOOP_INPUT_MAP loopInputs_;
  CUBE_INPUT_KIND_MAP inputKinds_;
  std::map<std::string, std::string> info_;
  std::string procBoardType_;
  CUBE_VERSION_BYTES mainVersion_{};
  CUBE_VERSION_BYTES procVersion_{};
  const IProjectorHost* host_;
};
