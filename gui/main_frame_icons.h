#pragma once
// The pictures of the main frame's tool-bar buttons, drawn in code: each a coloured tile with a mark, and
// a grey form for the disabled button.
#include <QIcon>

inline constexpr int kToolBarIconSize = 48;

// The icon of a tool-bar command (normal and disabled pictures); an empty icon for another command.
QIcon ToolBarIcon(int command);
