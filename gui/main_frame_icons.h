#pragma once
// The pictures of the main frame, drawn in code: the tool-bar buttons, each a coloured tile with a mark and
// a grey form for the disabled button, and the program's icon.
#include <QIcon>

inline constexpr int kToolBarIconSize = 48;

// The icon of a tool-bar command (normal and disabled pictures); an empty icon for another command.
QIcon ToolBarIcon(int command);
// The program's icon, a wall of four screens: the main window's and the about box's.
QIcon ProgramIcon();
