/*
 * Passes a script's Print output on to a stream until the bytes allowed since the last Start are
 * used up, and ties each print to its engine through the engine's user data.
 */
#include "devctrl/script_host/script_print.h"

#include <angelscript.h>

using namespace AngelScript;

namespace {
// The engine's user data of this kind is its print.
constexpr asPWORD kPrintUserData = 0x5A505254;
}  // namespace

CScriptPrint::CScriptPrint(std::ostream& out, std::size_t maxBytes) : out_(out), maxBytes_(maxBytes), left_(maxBytes) {}

void CScriptPrint::Start(const char* what) {
  what_ = what;
  left_ = maxBytes_;
  cut_ = false;
}

void CScriptPrint::Write(std::string_view text) {
  if (cut_) return;
  // A text that fits exactly is no cut. With 10 bytes allowed, a text of 6 leaves 4; another of 6
  // then writes its first 4 and the notice.
  if (text.size() <= left_) {
    left_ -= text.size();
    out_ << text << std::flush;
    return;
  }
  cut_ = true;
  out_ << text.substr(0, left_) << "\nThe script's Print output of this " << what_ << " is cut here: it is longer than "
       << maxBytes_ << " bytes.\n"
       << std::flush;
  left_ = 0;
}

void SetScriptPrint(asIScriptEngine& engine, CScriptPrint* print) { engine.SetUserData(print, kPrintUserData); }

CScriptPrint* ScriptPrintOf(asIScriptEngine& engine) {
  return static_cast<CScriptPrint*>(engine.GetUserData(kPrintUserData));
}
