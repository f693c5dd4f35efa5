#pragma once
// The tests' end of the probe that a plug-in preloaded into zemb runs (probe/road_probe.cpp): one request
// line, one answer line; and what the tests make of its answers and of the real pointer's gestures.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "x_pointer.h"
#include "zemb_process.h"

namespace road_probe {

// The settings that preload the probe into zemb, tell it the socket to answer on and where to save its
// pictures (the folder is made).
inline std::vector<std::string> ProbeSettings(const std::filesystem::path& socket) {
  std::filesystem::create_directories(ZEMB_TEST_PICTURES);
  return {std::string("LD_PRELOAD=") + ZEMB_ROAD_PROBE, "ZEMB_ROAD_PROBE=" + socket.string(),
          std::string("ZEMB_ROAD_PICTURES=") + ZEMB_TEST_PICTURES,
          zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"};
}

struct SCREEN_POINT {
  int x = 0, y = 0;
};

struct SCREEN_RECT {
  int x = 0, y = 0, width = 0, height = 0;
  SCREEN_POINT Centre() const { return {x + width / 2, y + height / 2}; }
};

class ProbeLink {
 public:
  explicit ProbeLink(const std::filesystem::path& path) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0) {
      ADD_FAILURE() << "no probe socket at " << path;
    }
  }
  ~ProbeLink() {
    if (socket_ >= 0) ::close(socket_);
    if (listener_ >= 0) ::close(listener_);
  }
  ProbeLink(const ProbeLink&) = delete;
  ProbeLink& operator=(const ProbeLink&) = delete;

  // The probe of the program started last: one before it is gone.
  bool Accept(std::chrono::seconds within) {
    if (socket_ >= 0) ::close(std::exchange(socket_, -1));
    pending_.clear();
    pollfd readable{listener_, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(within).count())) != 1) return false;
    socket_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return socket_ >= 0;
  }

  // The probe's answer, or "" when it does not come within the bound (generous: the program answers between
  // the events it handles, which a busy machine slows down).
  std::string Ask(const std::string& request) {
    const std::string line = request + "\n";
    if (socket_ < 0 || ::send(socket_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
      return "";
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (std::size_t newline; (newline = pending_.find('\n')) == std::string::npos;) {
      pollfd readable{socket_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      char buffer[4096];
      if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) != 1) return "";
      const ssize_t got = ::read(socket_, buffer, sizeof buffer);
      if (got <= 0) return "";
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t newline = pending_.find('\n');
    std::string answer = pending_.substr(0, newline);
    pending_.erase(0, newline + 1);
    return answer;
  }

  // A point the probe names ("x y"); a test failure when it names none.
  SCREEN_POINT Point(const std::string& request);
  // The wall view's window children.
  std::vector<SCREEN_RECT> Windows();

 private:
  int listener_ = -1;
  int socket_ = -1;
  std::string pending_;
};

inline std::vector<int> Numbers(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream in(text);
  for (int n; in >> n;) numbers.push_back(n);
  return numbers;
}

inline SCREEN_POINT ProbeLink::Point(const std::string& request) {
  const std::vector<int> n = Numbers(Ask(request));
  EXPECT_EQ(n.size(), 2u) << "nothing on the screen for \"" << request << "\"";
  return n.size() == 2 ? SCREEN_POINT{n[0], n[1]} : SCREEN_POINT{};
}

inline std::vector<SCREEN_RECT> ProbeLink::Windows() {
  std::istringstream in(Ask("windows"));
  std::size_t count = 0;
  in >> count;
  std::vector<SCREEN_RECT> windows;
  for (std::size_t i = 0; i < count; ++i) {
    char separator = 0;
    SCREEN_RECT r;
    in >> separator >> r.x >> r.y >> r.width >> r.height;
    windows.push_back(r);
  }
  return windows;
}

// The screen rectangle of cell (row, column) of a wall of side x side cells, from the wall's cells as the
// view paints them.
inline SCREEN_RECT Cell(ProbeLink& probe, int side, int row, int column) {
  const std::vector<int> g = Numbers(probe.Ask("grid"));
  EXPECT_EQ(g.size(), 4u) << "the wall view shows no cells";
  if (g.size() != 4) return {};
  const int w = g[2] / side, h = g[3] / side;
  return {g[0] + column * w, g[1] + row * h, w, h};
}

// With the button held since from, moves away as a hand does to start a drag, and lets go over to.
inline void CarryTo(XTestPointer& pointer, SCREEN_POINT from, SCREEN_POINT to) {
  using namespace std::chrono_literals;
  std::this_thread::sleep_for(100ms);
  pointer.GlideTo(from.x + 40, from.y + 10);
  pointer.GlideTo(to.x, to.y);
  std::this_thread::sleep_for(200ms);
  pointer.Release(1);
}

// Presses at from, moves away as a hand does to start a drag, and lets go over to.
inline void Drag(XTestPointer& pointer, SCREEN_POINT from, SCREEN_POINT to) {
  using namespace std::chrono_literals;
  pointer.GlideTo(from.x, from.y);
  std::this_thread::sleep_for(100ms);
  pointer.Press(1);
  CarryTo(pointer, from, to);
}

// The screen point of the signal list's item of that text once the layout has settled: the probe names the
// same point twice in a row (a line told in the status bar or a pane shown may still move it).
inline testing::AssertionResult SettledItem(ProbeLink& probe, const std::string& item, SCREEN_POINT& at) {
  using namespace std::chrono_literals;
  std::string before = probe.Ask("item " + item), now;
  const bool settled = zemb_process::WaitUntil([&] {
    std::this_thread::sleep_for(100ms);
    now = probe.Ask("item " + item);
    return std::exchange(before, now) == now && Numbers(now).size() == 2;
  });
  if (!settled) return testing::AssertionFailure() << "the signal list's item \"" << item << "\" is \"" << now << "\"";
  at = {Numbers(now)[0], Numbers(now)[1]};
  return testing::AssertionSuccess();
}

// Presses on the signal list's item of that text, aimed once the layout has settled: a failure naming what
// the press reached instead, with the button let go, when it did not reach the item.
inline testing::AssertionResult PressItem(ProbeLink& probe, XTestPointer& pointer, const std::string& item,
                                          SCREEN_POINT& at) {
  using namespace std::chrono_literals;
  if (testing::AssertionResult found = SettledItem(probe, item, at); !found) return found;
  pointer.GlideTo(at.x, at.y);
  std::this_thread::sleep_for(100ms);
  const auto pressCount = [&probe](std::string& what) {
    std::istringstream answer(probe.Ask("pressed"));
    int count = -1;
    answer >> count;
    std::getline(answer >> std::ws, what);
    return count;
  };
  std::string what;
  const int before = pressCount(what);
  pointer.Press(1);
  if (!zemb_process::WaitUntil([&] { return pressCount(what) > before; })) {
    pointer.Release(1);
    return testing::AssertionFailure() << "the press on \"" << item << "\" at " << at.x << " " << at.y
                                       << " never reached the program";
  }
  if (what != "signalList " + item) {
    pointer.Release(1);
    return testing::AssertionFailure() << "the press aimed at the signal list's item \"" << item << "\" at " << at.x
                                       << " " << at.y << " reached " << what << " (the list's view is now at "
                                       << probe.Ask("listview") << ")";
  }
  return testing::AssertionSuccess();
}

// Drags the signal list's item of that text and lets go over to; a failure when the press missed the item.
inline testing::AssertionResult DragItem(ProbeLink& probe, XTestPointer& pointer, const std::string& item,
                                         SCREEN_POINT to) {
  SCREEN_POINT from;
  if (testing::AssertionResult pressed = PressItem(probe, pointer, item, from); !pressed) return pressed;
  CarryTo(pointer, from, to);
  return testing::AssertionSuccess();
}

// Closes every message box with the pointer on its button (with no window manager a box may lie under the
// main window: the probe raises it); their texts.
inline std::vector<std::string> CloseMessageBoxes(ProbeLink& probe, XTestPointer& pointer) {
  std::istringstream in(probe.Ask("boxes"));
  int count = 0;
  in >> count;
  std::vector<std::string> texts;
  std::string entry;
  std::getline(in, entry, ';');
  while (std::getline(in, entry, ';')) {
    const std::size_t bar = entry.rfind('|');
    texts.push_back(entry.substr(1, bar - 1));
    const std::vector<int> at = Numbers(entry.substr(bar + 1));
    if (at.size() == 2) pointer.Click(at[0], at[1], 1);
  }
  if (count > 0) zemb_process::WaitUntil([&] { return probe.Ask("boxes") == "0"; });
  return texts;
}

}  // namespace road_probe
