#pragma once
// The operator's window needs a display. Without one Qt would end the program through abort(), which reads
// as a crash (and leaves a crash report); instead the program says in one line which display is missing
// and how to get one, and ends with exit code 1.
#include <memory>

class QApplication;

// The application, made on its display; returns only when there is one. A failure to open the display
// writes that line on standard error, in place of Qt's own messages, and ends the process at once.
std::unique_ptr<QApplication> OpenApplicationOnDisplay(int& argc, char** argv);

// Whether a person sees the display the application is on: not on the offscreen or minimal platforms, nor on
// a virtual display whose starter says so (scripts/start.sh sets ZEMB_DISPLAY_UNSEEN=1 on its Xvfb), where a
// message box waiting for its OK would only hold the program up.
bool DisplayIsSeen();
