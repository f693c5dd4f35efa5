#pragma once
// What another program on an X display gets when it pastes: the text of one of the display's selections, asked
// of the program that holds it as a terminal asks (CLIPBOARD holds what was copied last, PRIMARY what was
// selected last, which a middle click pastes).
#include <chrono>
#include <optional>
#include <string>

// The selection's text in UTF-8; none when no program holds the selection, its holder has no text for it, or
// does not answer within the bound.
std::optional<std::string> SelectionText(const std::string& display, const std::string& authority,
                                         const std::string& selection,
                                         std::chrono::seconds bound = std::chrono::seconds(60));
