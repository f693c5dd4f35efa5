#pragma once
// The options that tune the window engine, created by the wall manager's initialisation. Each reader has
// a value for an option whose object does not exist.
#include <cstdint>
#include <memory>
#include <mutex>

class CSysOptMgr;
class CBoolOption;
class CIntOption;
class CLocalSysOpt;
class CAPShareProtocol;
class CProParamMaxRepeatCount;

class CWallOptions {
 public:
  // Creates the options in their order (each loads its stored value), registers those the option
  // catalogue marks as registered, and reads the three time-outs once.
  void Create(CSysOptMgr& manager);
  // "AP-Share-Protocol" is let go at shut-down; later readers find it missing.
  void ReleaseApShareProtocol();

  bool Preemptive() const;                  // "PREEMPTIVE", false when missing
  bool ShowAllWndWhenApplyMode() const;     // true when missing
  bool ShowAllWndWhenOpenMultiWnd() const;  // true when missing
  bool AllowQundaUseManyProc() const;       // false when missing
  bool DvsReplaced() const;                 // "DVS_REPLACED", true when missing
  // Their readers decide what a missing one means.
  std::shared_ptr<CBoolOption> OpenCloseDualLink() const;
  std::shared_ptr<CBoolOption> ProcOpenClose() const;
  std::shared_ptr<CAPShareProtocol> ApShareProtocol() const;
  // The pause before replaced windows are closed; 100 when missing or negative.
  std::int32_t CloseWndDelayMs() const;

  // Read once from the option file.
  std::int32_t IpVideoTimeoutMs() const;  // "IPVIDEO_DEF_TIMEOUT", 0
  std::int32_t AppTimeoutMs() const;      // "APP_DEF_TIMEOUT", 3000
  std::int32_t QundaTimeoutMs() const;    // "QUNDA_DEF_TIMEOUT", 0

 private:
  static bool Flag(const std::shared_ptr<CBoolOption>& option, bool missing);

  mutable std::mutex lock_;  // the slots are replaced by Create and read from any thread
  std::shared_ptr<CBoolOption> preemptive_, showAllWndWhenApplyMode_, showAllWndWhenOpenMultiWnd_,
      allowQundaUseManyProc_;
  std::shared_ptr<CProParamMaxRepeatCount> pparamMax_;
  std::shared_ptr<CLocalSysOpt> webConfig_;
  std::shared_ptr<CBoolOption> dvsReplaced_, openCloseDualLink_, procOpenClose_, allowOperSameLevelWnd_;
  std::shared_ptr<CIntOption> closeWndDelay_;
  std::shared_ptr<CAPShareProtocol> apShareProtocol_;
  std::int32_t ipVideoTimeout_ = 0;
  std::int32_t appTimeout_ = 3000;
  std::int32_t qundaTimeout_ = 0;
};
