#pragma once
// SIGTERM and SIGINT close the main window the way its close box does, so that a session or service
// manager stopping the program runs the normal shut-down.
class QWidget;

// Catches the two signals from now on; a signal that arrives before a window is attached waits for it.
void CatchTerminationSignals();
// Closes window on the first of the signals, on the window's thread.
void CloseOnTerminationSignal(QWidget& window);
