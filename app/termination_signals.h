#pragma once
// SIGTERM and SIGINT close the main window the way its close box does, so that a session or service
// manager stopping the program runs the normal shut-down. Menus and modal dialogs that are up are ended
// first, as their Cancel ends them (a running plan stops), and the program's stop latch is set at once, so
// that a matrix switch under way leaves its remaining pauses and commands: nothing holds the program up.
// They are caught from the program's first moment: before the window is there, the latch ends the start's
// waits for devices and for a store another program holds, and the start looks at it between its steps and
// ends through the same shut-down, with exit code 0. One that comes while the shared libraries initialise,
// before main, ends the start before its first step.
class QWidget;

// The executable's earliest initialisation (its .preinit_array, which runs before any shared library's
// initialiser): from now on the two signals are only remembered, until CatchTerminationSignals takes them over.
void RememberEarlyTerminationSignals(int argc, char** argv, char** envp);
// From now on the two signals set the program's stop latch (platform::ProgramStop), and are kept for the
// window; one remembered before sets them now. Called first in main, before any thread starts; when it cannot,
// the signals get their default action back (the latch still set for one remembered).
void CatchTerminationSignals();
// Once CatchTerminationSignals has run, the two signals close window, on the window's thread; one that came
// before closes it once its loop runs.
void CloseOnTerminationSignal(QWidget& window);
