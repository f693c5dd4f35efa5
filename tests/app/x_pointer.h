#pragma once
// The real pointer of an X display, moved and pressed through the X server's XTEST extension: the program
// under test receives the same events as from a mouse (and from a keyboard, for the keys it types).
#include <chrono>
#include <string>

class XTestPointer {
 public:
  // Connects to the display with the key in authority; Ok() tells whether the connection and the extension
  // are there.
  XTestPointer(const std::string& display, const std::string& authority);
  ~XTestPointer();
  XTestPointer(const XTestPointer&) = delete;
  XTestPointer& operator=(const XTestPointer&) = delete;

  bool Ok() const { return display_ != nullptr; }
  const std::string& Problem() const { return problem_; }

  // Moves to a screen position and waits until the server has it.
  void MoveTo(int x, int y);
  // Moves there in steps of a few pixels, pausing between them as a hand would.
  void GlideTo(int x, int y, std::chrono::milliseconds pause = std::chrono::milliseconds(15));
  // button 1 left, 3 right.
  void Press(int button);
  void Release(int button);
  void Click(int x, int y, int button);
  // Two clicks at once, sent together with no pause between them: a double click however slowly the program
  // under test runs or the test's own thread is scheduled, as the server stamps the events when it takes them.
  void DoubleClick(int x, int y, int button);
  // Presses and releases the key of that X key name ("Escape"); false when the display has no such key.
  bool TypeKey(const std::string& name);
  // Holds the key of that X key name down ("Shift_L", "Control_L") until Release; false when there is none.
  bool HoldKey(const std::string& name);
  bool ReleaseKey(const std::string& name);
  // Types the printable ASCII text key by key, with Shift held for the characters that need it; false when
  // a character has no key on the display.
  bool TypeText(const std::string& text);

 private:
  // Presses (down) or releases the key of that X key name; false when the display has no such key.
  bool KeyEvent(const std::string& name, bool down);
  void Sync();

  void* display_ = nullptr;  // the Xlib Display
  int x_ = 0, y_ = 0;
  std::string problem_;
};
