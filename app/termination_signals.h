#pragma once
// SIGTERM and SIGINT close the main window the way its close box does, so that a session or service
// manager stopping the program runs the normal shut-down. Menus and modal dialogs that are up are ended
// first, as their Cancel ends them (a running plan stops), and the program's stop latch is set at once, so
// that a matrix switch under way leaves its remaining pauses and commands: nothing holds the program up.
// Until the window is there the signals keep their default action: a program stopped during its start ends
// at once (whatever it was writing is written atomically, and what a cut write leaves is removed at the next
// start).
class QWidget;

// From now on the two signals close window, on the window's thread.
void CloseOnTerminationSignal(QWidget& window);
