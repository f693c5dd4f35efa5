/*
 * Builds a CMainFrame for a test out of fakes that the test can fill, steer and read afterwards. A
 * test stores its walls with AddWall, sets what it needs and then calls MakeFrame. The units and
 * the sleeper write to one shared log, so the order of their entries can be compared. The frame's
 * shutdown callback is counted in shutDowns and stops the broadcaster.
 */
#pragma once
// A main frame over fakes, with the broadcaster it listens to.
#include <QDir>
#include <QImage>
#include <QString>

#include <memory>
#include <string>

#include "gui/main_frame.h"
#include "gui/resource_images.h"
#include "gui_fixtures.h"
#include "picture_file.h"
#include "server/msg_broadcaster.h"

namespace gui_test {

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    units.log = &log;
    sleeper.log = &log;
  }
  void TearDown() override {
    frame.reset();
    broadcaster.Stop();
  }

  MAIN_FRAME_SERVICES Services(const std::string& language) {
    MAIN_FRAME_SERVICES services;
    services.views = {&walls, &resources, &units, &notifier, &images, language, runDialog};
    services.sleeper = &sleeper;
    return services;
  }
  CMainFrame& MakeFrame(MAIN_FRAME_SETTINGS settings = {}, const std::string& language = "chs") {
    // The old frame goes before the new one is built, so that two frames never share the
    // broadcaster and the fakes.
    frame.reset();
    frame = std::make_unique<CMainFrame>(Services(language), broadcaster, [this] {
      ++shutDowns;
      broadcaster.Stop();
    }, settings);
    return *frame;
  }
  // Stores a wall both as a record and as an engine.
  void AddWall(const std::shared_ptr<WALL_RESOURCE>& wall) {
    resources.walls.push_back(wall);
    walls.engines[wall->oid] = wall;
  }
  static void SavePicture(const QImage& image, const QString& name) {
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(QDir().mkpath(ZEMB_TEST_PICTURES));
    ASSERT_TRUE(test_pictures::SaveWhole(image, QString(ZEMB_TEST_PICTURES) + "/" + name));
  }

  QApplication& application = App();  // before any picture is made
  std::vector<std::string> log;
  FakeWalls walls;
  FakeResources resources;
  FakeUnits units;
  FakeNotifier notifier;
  FakeSleeper sleeper;
  CResourceImageList images;
  std::function<int(QDialog&)> runDialog;
  CLORQMsgBroadcaster broadcaster;
  std::unique_ptr<CMainFrame> frame;
  int shutDowns = 0;
};

}  // namespace gui_test
