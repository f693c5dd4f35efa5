#include "x_selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdlib>
#include <memory>

namespace {

// Closes the display, and with it the window made to receive the text.
struct DISPLAY_CLOSER {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Waits for the holder's answer to the request made for window; false when none comes before the deadline.
bool AwaitAnswer(Display* display, Window window, std::chrono::steady_clock::time_point deadline, XEvent& answer) {
  for (;;) {
    while (XPending(display) > 0) {
      XNextEvent(display, &answer);
      if (answer.type == SelectionNotify && answer.xselection.requestor == window) return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd readable{ConnectionNumber(display), POLLIN, 0};
    poll(&readable, 1, static_cast<int>(left));
  }
}

}  // namespace

std::optional<std::string> SelectionText(const std::string& display, const std::string& authority,
                                         const std::string& selection, std::chrono::seconds bound) {
  // Xlib takes the key from the environment.
  setenv("XAUTHORITY", authority.c_str(), 1);
  const std::unique_ptr<Display, DISPLAY_CLOSER> opened(XOpenDisplay(display.c_str()));
  if (!opened) return std::nullopt;
  Display* x = opened.get();
  const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  const Atom wanted = XInternAtom(x, selection.c_str(), False);
  const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
  const Atom into = XInternAtom(x, "ZEMB_TEST_PASTE", False);
  XConvertSelection(x, wanted, utf8, into, window, CurrentTime);
  XFlush(x);
  XEvent answer{};
  if (!AwaitAnswer(x, window, std::chrono::steady_clock::now() + bound, answer) ||
      answer.xselection.property == None) {
    return std::nullopt;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A line's text is far smaller than the most one request reads (the long count is of 32-bit units).
  if (XGetWindowProperty(x, window, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data) !=
          Success ||
      type != utf8 || format != 8) {
    if (data) XFree(data);
    return std::nullopt;
  }
  std::string text(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return text;
}
