/*
 * These options turn their stored text into state that other code can read cheaply. Each
 * constructor defers loading in the base and calls Load() in its own body, when its members exist
 * and virtual calls reach its overrides. The checks accept every text.
 */
#include "core/builtin_options.h"

#include "platform/text.h"

using platform::EqualsNoCase;

CAPShareProtocol::CAPShareProtocol() : CComboxOption(kKey, "AP", {"AP", "QAMO"}, DeferLoad{}) { Load(); }

RESULT_PAIR CAPShareProtocol::CheckValue(std::string_view text) {
  qamo_ = EqualsNoCase(text, "QAMO");
  return kSysOptOk;
}

namespace {
// A function-local static is initialised on first use, so the flag is ready even for an option
// built during static initialisation.
std::atomic<bool>& SPAsEPFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}
}  // namespace

bool IsSPAsEPEnabled() { return SPAsEPFlag(); }

CZavSPAsEp::CZavSPAsEp() : CBoolOption(kKey, "false", DeferLoad{}) { Load(); }

void CZavSPAsEp::OnBoolChanged(bool flag) { SPAsEPFlag() = flag; }

CDebugLogOpt::CDebugLogOpt(Installer installer)
    : CComboxOption(kKey, "DEBUG_NONE", {"DEBUG_NONE", "DEBUG_CONSOLE"}, DeferLoad{}),
      installer_(std::move(installer)) {
  // installer_ must already be set here.
  Load();
}

RESULT_PAIR CDebugLogOpt::CheckValue(std::string_view text) {
  if (installer_) installer_(std::string(text));
  return kSysOptOk;
}

CResMatchMode::CResMatchMode()
    : CComboxOption(kKey, "begin-match", {"begin-match", "within-match", "end-match"}, DeferLoad{}) {
  Load();
}

RESULT_PAIR CResMatchMode::CheckValue(std::string_view text) {
  if (EqualsNoCase(text, "begin-match")) mode_ = kBeginMatch;
  else if (EqualsNoCase(text, "within-match")) mode_ = kWithinMatch;
  else if (EqualsNoCase(text, "end-match")) mode_ = kEndMatch;
  else mode_ = kOther;
  return kSysOptOk;
}
