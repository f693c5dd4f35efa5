// The command a status line advises, selected and copied in the built zemb with the real pointer and keys (the
// X server's XTEST extension), and pasted as another program on the display pastes: zemb starts on a work
// folder it cannot make, as a file stands in its way, whose line advises the command that moves the file aside;
// the technician drags over the folder alone and copies it with the line's menu, then over the whole command and
// copies it with Ctrl+C. What the
// display's CLIPBOARD and PRIMARY selections then hold is asked of zemb as a terminal asks. A plug-in preloaded
// into zemb only tells where the text is on the screen and saves the pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display_pointer.h"
#include "road_probe_link.h"
#include "test_support.h"
#include "virtual_display.h"
#include "x_pointer.h"
#include "x_selection.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using road_probe::Numbers;
using road_probe::SCREEN_POINT;

class StatusLineCopy : public testing::Test {
 protected:
  void TearDown() override {
    pointer.reset();  // before its display goes
    if (pid_ > 0) zemb_process::StopProcess(pid_, 60s);
  }

  // Starts zemb on the display with its work folder below a file, where it cannot be made; true once the main
  // window is up.
  bool Start() {
    const fs::path root = temp.Path();
    zemb_process::MakeRunFolders(root);
    test_support::WriteBytes(root / "file", "x");
    std::vector<std::string> settings = display.ProgramSettings();
    const std::vector<std::string> probeSettings = road_probe::ProbeSettings(root / "probe");
    settings.insert(settings.end(), probeSettings.begin(), probeSettings.end());
    settings.insert(settings.end(), {"XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                                     "ZEMB_WORK_DIR=" + unmade.string(), "ZEMB_DATA_DIR=" + (root / "data").string()});
    pid_ = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), root / "stderr.txt");
    if (pid_ <= 0 || !probe.Accept(120s)) return false;
    return zemb_process::WaitUntil([&] { return probe.Ask("ready") == "yes"; });
  }
  std::string Errors() const { return test_support::ReadBytes(temp.Path() / "stderr.txt"); }

  // What a program pasting from the selection gets: waits (a generous while) until it is the text wanted.
  std::string Pasted(const std::string& selection, const std::string& wanted) {
    std::string pasted;
    zemb_process::WaitUntil([&] {
      pasted = SelectionText(display.Display(), display.Authority().string(), selection).value_or("(nothing)");
      return pasted == wanted;
    });
    return pasted;
  }

  // Drags over the status line's text, from within its first character to within its last.
  void SelectWithThePointer(const std::string& text) {
    std::string span;
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return (span = probe.Ask("textspan problemNotice " + text)) != "none"; }))
        << "the status bar shows no \"" << text << "\"\n"
        << Errors();
    const std::vector<int> at = Numbers(span);
    ASSERT_EQ(at.size(), 4u) << span;
    pointer->GlideTo(at[0] + 1, at[1]);
    std::this_thread::sleep_for(100ms);
    pointer->Press(1);
    std::this_thread::sleep_for(100ms);
    pointer->GlideTo(at[2] - 1, at[3]);
    std::this_thread::sleep_for(150ms);
    pointer->Release(1);
    std::string selected;
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return (selected = probe.Ask("selected problemNotice")) == text; }))
        << selected;
  }

  test_support::TempFolder temp;
  const fs::path unmade = temp.Path() / "file" / "work";
  zemb_process::VirtualDisplay display{temp.Path()};
  road_probe::ProbeLink probe{temp.Path() / "probe"};
  std::unique_ptr<XTestPointer> pointer;

 private:
  pid_t pid_ = -1;
};

TEST_F(StatusLineCopy, TheAdvisedCommandIsSelectedWithThePointerAndCopiedByTheKeysAndByTheLinesMenu) {
  ASSERT_NO_FATAL_FAILURE(zemb_process::ConnectPointer(display, pointer));
  ASSERT_TRUE(Start()) << Errors();

  const std::string file = (temp.Path() / "file").string();
  const std::string command = "mv " + file + " " + file + ".aside";
  enum class CopyBy { kKeys, kMenu };
  const struct {
    const char* what;
    std::string text;
    CopyBy by;
  } copies[] = {{"the folder alone, by the line's menu", unmade.string(), CopyBy::kMenu},
                // Pressed outside the folder selected, the pointer selects anew rather than carry the folder away.
                {"the command, by Ctrl+C", command, CopyBy::kKeys}};
  for (const auto& copy : copies) {
    SCOPED_TRACE(copy.what);
    ASSERT_NO_FATAL_FAILURE(SelectWithThePointer(copy.text));
    // A middle click elsewhere pastes what was selected.
    EXPECT_EQ(Pasted("PRIMARY", copy.text), copy.text);
    if (copy.by == CopyBy::kKeys) {
      // The keys go to the line the press landed on.
      EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("focused problemNotice") == "yes"; }));
      EXPECT_EQ(probe.Ask("window status_line_selected"), "saved");
      ASSERT_TRUE(pointer->HoldKey("Control_L"));
      pointer->TypeKey("c");
      pointer->ReleaseKey("Control_L");
    } else {
      const std::vector<int> span = Numbers(probe.Ask("textspan problemNotice " + copy.text));
      ASSERT_EQ(span.size(), 4u);
      pointer->Click((span[0] + span[2]) / 2, span[1], 3);
      std::string item;
      ASSERT_TRUE(zemb_process::WaitUntil([&] { return (item = probe.Ask("menuaction edit-copy")) != "none"; }))
          << "no Copy in the line's menu";
      EXPECT_EQ(probe.Ask("panepicture problemNotice status_line_menu"), "saved");
      const std::vector<int> at = Numbers(item);
      ASSERT_EQ(at.size(), 2u) << item;
      pointer->Click(at[0], at[1], 1);
    }
    EXPECT_EQ(Pasted("CLIPBOARD", copy.text), copy.text);
  }
}

}  // namespace
