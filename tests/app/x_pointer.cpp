/*
 * Sends synthetic mouse and keyboard events to an X server through XTEST. The constructor sets
 * display_ only once both the connection and the extension are there; without it the pointer calls
 * send nothing and the key and text calls return false. Moves, presses and keys end in Sync, so
 * the server has processed them before the call returns. Glides start from the position MoveTo
 * last sent, kept in x_ and y_, not from where the server's pointer is.
 */
#include "x_pointer.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace {
Display* AsDisplay(void* display) { return static_cast<Display*>(display); }
// The key of the X key name, 0 when the display has none.
KeyCode KeyOf(Display* display, const std::string& name) {
  const KeySym symbol = XStringToKeysym(name.c_str());
  // 0 can stand for "none" because X keycodes start at 8.
  return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
}
}  // namespace

XTestPointer::XTestPointer(const std::string& display, const std::string& authority) {
  // Xlib takes the key from the environment.
  setenv("XAUTHORITY", authority.c_str(), 1);
  Display* opened = XOpenDisplay(display.c_str());
  if (!opened) {
    problem_ = "cannot connect to the display " + display;
    return;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(opened, &event, &error, &major, &minor)) {
    problem_ = "the display has no XTEST extension";
    // display_ is still null here, so the destructor would not close this connection.
    XCloseDisplay(opened);
    return;
  }
  display_ = opened;
}

XTestPointer::~XTestPointer() {
  if (display_) XCloseDisplay(AsDisplay(display_));
}

// Waits for a round trip to the server; False keeps events already queued. It has no null check,
// so callers test display_ first.
void XTestPointer::Sync() { XSync(AsDisplay(display_), False); }

void XTestPointer::MoveTo(int x, int y) {
  if (!display_) return;
  // Screen -1 means the screen the pointer is on.
  XTestFakeMotionEvent(AsDisplay(display_), -1, x, y, CurrentTime);
  Sync();
  x_ = x;
  y_ = y;
}

void XTestPointer::GlideTo(int x, int y, std::chrono::milliseconds pause) {
  const int dx = x - x_, dy = y - y_;
  // One step for each 8 pixels, at least one: from (0,0) to (30,40) the distance is 50, which
  // gives 6 steps, the first to (5,6).
  const int steps = std::max(1, static_cast<int>(std::hypot(dx, dy) / 8));
  // MoveTo overwrites x_ and y_ at each step, so the start is kept apart.
  const int fromX = x_, fromY = y_;
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step, i == steps, land exactly on the target.
    MoveTo(fromX + dx * i / steps, fromY + dy * i / steps);
    std::this_thread::sleep_for(pause);
  }
}

void XTestPointer::Press(int button) {
  if (!display_) return;
  XTestFakeButtonEvent(AsDisplay(display_), static_cast<unsigned>(button), True, CurrentTime);
  Sync();
}

void XTestPointer::Release(int button) {
  if (!display_) return;
  XTestFakeButtonEvent(AsDisplay(display_), static_cast<unsigned>(button), False, CurrentTime);
  Sync();
}

void XTestPointer::Click(int x, int y, int button) {
  GlideTo(x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Press(button);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Release(button);
}

void XTestPointer::DoubleClick(int x, int y, int button) {
  GlideTo(x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!display_) return;
  // The four events go to the server in one write, which it stamps as it takes them: a round trip between
  // them would let a busy machine stretch the clicks apart past the double-click interval.
  for (int click = 0; click < 2; ++click) {
    XTestFakeButtonEvent(AsDisplay(display_), static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(AsDisplay(display_), static_cast<unsigned>(button), False, CurrentTime);
  }
  Sync();
}

bool XTestPointer::KeyEvent(const std::string& name, bool down) {
  const KeyCode key = display_ ? KeyOf(AsDisplay(display_), name) : 0;
  if (key == 0) return false;
  XTestFakeKeyEvent(AsDisplay(display_), key, down ? True : False, CurrentTime);
  Sync();
  return true;
}

// When the press fails, no release is sent.
bool XTestPointer::TypeKey(const std::string& name) { return KeyEvent(name, true) && KeyEvent(name, false); }

bool XTestPointer::HoldKey(const std::string& name) { return KeyEvent(name, true); }

bool XTestPointer::ReleaseKey(const std::string& name) { return KeyEvent(name, false); }

bool XTestPointer::TypeText(const std::string& text) {
  if (!display_) return false;
  Display* display = AsDisplay(display_);
  const KeyCode shift = KeyOf(display, "Shift_L");
  for (const char c : text) {
    // A printable ASCII character's key symbol is its code.
    const auto symbol = static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode key = XKeysymToKeycode(display, symbol);
    // The characters before this one have already been typed.
    if (key == 0) return false;
    // The symbol on the key's second level needs Shift.
    const bool shifted = XkbKeycodeToKeysym(display, key, 0, 0) != symbol;
    if (shifted && shift == 0) return false;
    // For "A" on a key whose first level is "a", the server gets Shift down, key down, key up,
    // Shift up, so Shift never carries over to the next character.
    if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
    Sync();
  }
  return true;
}
