#pragma once
// Words of the commands the program advises: a command pasted into a POSIX shell does what it says, whatever a
// path holds.
#include <string>
#include <string_view>

namespace platform {

// The text as one word of a POSIX shell: as it is when no character of it is special to the shell (so that
// ordinary paths print plainly), else in single quotes, each ' within written '\''.
std::string ShellWord(std::string_view text);

}  // namespace platform
