#pragma once
// Problems the user must hear of, whatever the debug log is set to: a file that is damaged, unreadable or
// set aside, a store that cannot be opened. Each is written to standard error at once, in the language the
// program speaks there, and kept in both languages of the interface, so that the main window can show in its own
// language the ones reported before it existed as well.
#include <functional>
#include <string>
#include <string_view>

#include "platform/words.h"

namespace platform {
void ReportProblem(const WORDS& words);
// A problem whose words read alike in both languages.
void ReportProblem(std::string_view text);

// The language of the lines on standard error: English until the program names its interface's, which it does
// before it reports anything.
void SetProblemLanguage(bool chinese);
// The words in that language: what the program says on standard error besides its problems.
std::string InProblemLanguage(const WORDS& words);

using ProblemListener = std::function<void(const WORDS&)>;
// Installs the listener (an empty one removes it) and hands it at once every problem kept so far, oldest
// first; later problems reach it on the reporting thread. The listener must not report problems itself.
void SetProblemListener(ProblemListener listener);
}  // namespace platform
