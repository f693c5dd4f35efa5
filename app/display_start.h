#pragma once
// The operator's window needs a display. Without one Qt would end the program through abort(), which reads
// as a crash (and leaves a crash report); instead the program says in one line which display is missing
// and how to get one, and ends with exit code 1.
//
// What Qt says while the application is made (a missing XDG_RUNTIME_DIR, say) is kept until the start knows that
// it goes on: a start refused before (its store held, or a link whose target is missing) says its refusal alone.
#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

class QApplication;

// A message Qt logged while the application was being made.
struct TOOLKIT_MESSAGE {
  QtMsgType type;
  std::string category;
  QString text;
};

// The application on its display, and what Qt said while it was made, not said yet.
struct DISPLAY_APPLICATION {
  std::unique_ptr<QApplication> application;
  std::vector<TOOLKIT_MESSAGE> kept;

  // Says the messages kept where Qt would have said them, once: the start goes on.
  void SayKeptMessages();
};

// The application, made on its display; returns only when there is one. A failure to open the display
// writes that line on standard error, in place of Qt's own messages, and ends the process at once.
DISPLAY_APPLICATION OpenApplicationOnDisplay(int& argc, char** argv);

// Whether a person sees the display the application is on: not on the offscreen or minimal platforms, nor on
// a virtual display whose starter says so (scripts/start.sh sets ZEMB_DISPLAY_UNSEEN=1 on its Xvfb), where a
// message box waiting for its OK would only hold the program up.
bool DisplayIsSeen();
