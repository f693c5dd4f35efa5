#pragma once
// The work of the script process for one model: one bounded engine that builds the script it is sent
// (compiling it, running its global initialisers, reading its globals and finding its make_code) and runs
// make_code on the routes of each switch. The texts it answers with are the ones the script runner writes to
// the debug output.
#include <functional>
#include <memory>

#include "devctrl/matrix_script_messages.h"

class CBoundedScriptEngine;

class CScriptSession {
 public:
  CScriptSession();
  ~CScriptSession();
  CScriptSession(const CScriptSession&) = delete;
  CScriptSession& operator=(const CScriptSession&) = delete;

  // Builds the script in place of the last one; onCompiled runs once it has compiled, before its global
  // initialisers run.
  SCRIPT_BUILD_REPLY Build(const SCRIPT_BUILD_REQUEST& request, const std::function<void()>& onCompiled);
  // Runs make_code of the last successful build; kFailed when there is none.
  SCRIPT_RUN_REPLY Run(const SCRIPT_RUN_REQUEST& request);
  // The answer to a run of a model that has no build.
  static SCRIPT_RUN_REPLY NotBuilt();

 private:
  struct SCRIPT_ENTRY;
  // Under the engine's budget.
  SCRIPT_BUILD_REPLY BuildCounted(std::string_view script, const std::function<void()>& onCompiled);
  SCRIPT_RUN_REPLY RunCounted(const SCRIPT_ROUTES& routes);
  MATRIX_SCRIPT_GLOBALS ReadGlobals(std::vector<std::string>& notes) const;

  MATRIX_SCRIPT_LIMITS limits_;
  std::unique_ptr<CBoundedScriptEngine> engine_;
  std::unique_ptr<SCRIPT_ENTRY> entry_;
};
