/*
 * Tests the main window's layouts, tool bar, menus and commands, then the routing of resource
 * messages, the logo pane and the drawn picture. The frame tests build a frame with MakeFrame,
 * call InitResourceViews where the views need the stored walls, and send commands straight to
 * OnCommand, without clicking. What a command did is read from the fakes: notifier for messages,
 * units and log for sends, opened for dialogs. Walls are stored before the views load, and a frame
 * is shown and its events processed before sizes or cell positions are used.
 */
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "core/group_record.h"
#include "core/type_codes.h"
#include "gui/logo_image.h"
#include "gui/logo_view.h"
#include "gui/main_frame_icons.h"
#include "gui/resource_list_view.h"
#include "gui/resource_tree_view.h"
#include "gui/signal_view.h"
#include "gui/view_ids.h"
#include "gui/wall_view.h"
#include "main_frame_fixture.h"
#include "test_support.h"

namespace {

using namespace gui_test;

std::vector<std::string> TabCaptions(const QTabWidget* tabs) {
  std::vector<std::string> captions;
  for (int i = 0; i < tabs->count(); ++i) captions.push_back(tabs->tabText(i).toStdString());
  return captions;
}

class MainFrameLayout : public MainFrameTest {};

// Both names are compared exactly. The layout ui2 in small letters is as unknown as UI3 or an
// empty string and gives UI2, and the language CHS is not chs, so its captions come out in
// English.
TEST_F(MainFrameLayout, TabPagesFollowTheLayoutAndAnUnknownLayoutFallsBackToUi2) {
  struct Case {
    std::string layout, language;
    std::vector<std::string> left, bottom;
    bool signalViewLeft;
  };
  const std::vector<std::string> ui2Left{"信号源", "场景"}, ui2Bottom{"矩阵配置", "轮询"};
  const Case cases[] = {
      {"UI2", "chs", ui2Left, ui2Bottom, true},
      {"UI1", "chs", {"场景", "轮询"}, {"信号源", "矩阵配置"}, false},
      {"UI1", "en", {"Scene", "Scheme"}, {"Signal", "Matrix"}, false},
      {"UI2", "CHS", {"Signal", "Scene"}, {"Matrix", "Scheme"}, true},
      {"", "chs", ui2Left, ui2Bottom, true},
      {"ui2", "chs", ui2Left, ui2Bottom, true},
      {"UI3", "chs", ui2Left, ui2Bottom, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout + "/" + c.language);
    // The notifier outlives each frame of the loop, so its lines are cleared first and the count
    // below belongs to this frame alone.
    notifier.debug.clear();
    MAIN_FRAME_SETTINGS settings;
    settings.layout = c.layout;
    CMainFrame& f = MakeFrame(settings, c.language);
    EXPECT_EQ(TabCaptions(f.LeftTabs()), c.left);
    EXPECT_EQ(TabCaptions(f.BottomTabs()), c.bottom);
    EXPECT_EQ(f.LeftTabs()->currentIndex(), 0);
    EXPECT_EQ(f.BottomTabs()->currentIndex(), 0);
    EXPECT_EQ((c.signalViewLeft ? f.LeftTabs() : f.BottomTabs())->widget(0), f.SignalView());
    // In the narrow left pane the signal view's tree and list share its width.
    EXPECT_EQ(f.SignalView()->HalfSplit(), c.signalViewLeft);
    const bool known = c.layout == "UI1" || c.layout == "UI2";
    EXPECT_EQ(f.Layout(), known ? c.layout : "UI2");
    EXPECT_EQ(notifier.debug.size(), known ? 0u : 1u) << "an unknown layout is logged";
  }
}

// The signal list is where signals are dragged from onto the wall; the trees start no drag.
TEST_F(MainFrameLayout, TheSignalListIsADragSourceInBothLayoutsAndTheTreesAreNot) {
  for (const char* layout : {kLayoutUi1, kLayoutUi2}) {
    SCOPED_TRACE(layout);
    MAIN_FRAME_SETTINGS settings;
    settings.layout = layout;
    CMainFrame& f = MakeFrame(settings);
    f.InitResourceViews();
    const CZEMBResourceListView& list = f.SignalView()->List();
    EXPECT_TRUE(list.dragEnabled());
    EXPECT_EQ(list.dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_EQ(list.viewMode(), QListView::ListMode);
    EXPECT_EQ(list.movement(), QListView::Static) << "the items stay where they are";
    for (const QAbstractItemView* tree : std::initializer_list<const QAbstractItemView*>{
             &f.SignalView()->Tree(), f.SceneTree(), f.SchemeTree()}) {
      EXPECT_FALSE(tree->dragEnabled()) << tree->objectName().toStdString();
      EXPECT_EQ(tree->dragDropMode(), QAbstractItemView::NoDragDrop) << tree->objectName().toStdString();
    }
  }
}

TEST_F(MainFrameLayout, PanesSplitTheWindowInTheGivenProportions) {
  CMainFrame& f = MakeFrame();
  // Splitters get their sizes when the window is laid out, hence the show and the event round
  // before reading them. The shares are taken of the panes alone, without the handle: of 1600
  // pixels about 352 go to the left, and 1.5 points of slack, some 24 pixels, take up rounding.
  f.resize(1600, 1000);
  f.show();
  ProcessPendingEvents();
  const auto* vertical = f.findChild<QSplitter*>("verticalSplitter");
  const QList<int> widths = vertical->sizes();
  EXPECT_NEAR(widths[0] * 100.0 / (widths[0] + widths[1]), 22, 1.5);
  for (const char* name : {"leftSplitter", "rightSplitter"}) {
    const QList<int> heights = f.findChild<QSplitter*>(name)->sizes();
    EXPECT_NEAR(heights[0] * 100.0 / (heights[0] + heights[1]), 70, 1.5) << name;
  }
  EXPECT_EQ(f.findChild<QSplitter*>("rightSplitter")->widget(0), f.WallView());
  EXPECT_EQ(f.findChild<QSplitter*>("leftSplitter")->widget(1), f.LogoView());
}

// The cut counts UTF-16 units, not bytes. Each of the 200 characters takes three bytes in UTF-8
// but one unit in a QString, so 600 bytes go in and 127 characters come out; a cut at 127 bytes
// would leave 42 whole characters.
TEST_F(MainFrameLayout, TheTitleIsCutTo127Characters) {
  MAIN_FRAME_SETTINGS settings;
  std::string title;
  for (int i = 0; i < 200; ++i) title += "墙";
  settings.title = title;
  EXPECT_EQ(MakeFrame(settings).windowTitle().size(), 127);
  settings.title = "控制室 A";
  EXPECT_EQ(MakeFrame(settings).windowTitle().toStdString(), "控制室 A");
}

// The three lists run in parallel: entry i is the command number, the Chinese and the English text
// of button i. A new or moved button needs its place in all three, and a new one changes the
// counts of 13.
TEST_F(MainFrameLayout, TheToolBarHasThirteenButtonsInOrderWithTextsByLanguage) {
  const std::vector<int> commands{32987, 32992, 32990, 32984, 32981, 32982, 32986,
                                  32983, 32985, 32979, 32980, 32994, 33015};
  const std::vector<std::string> chinese{"管理员",   "拼墙配置", "地址设置", "边缘融合", "参数调整",
                                         "功能设置", "异型拼接", "色温修正", "遥控器",   "整墙开机",
                                         "整墙关机", "飞行字幕", "语言切换"};
  const std::vector<std::string> english{"Admin",   "Wall Set", "Addr Set",      "Edge Fusion", "Param Set",
                                         "Function Set", "Deformation Splicing", "CCT Set", "IR Controller",
                                         "PowerOn", "PowerOff", "Subtitle",      "Language"};
  for (const std::string language : {"chs", "en"}) {
    CMainFrame& f = MakeFrame({}, language);
    const QList<QAction*> actions = f.ToolBar()->actions();
    ASSERT_EQ(actions.size(), 13);
    for (int i = 0; i < 13; ++i) {
      EXPECT_EQ(actions[i]->data().toInt(), commands[i]);
      EXPECT_EQ(actions[i]->text().toStdString(), (language == "chs" ? chinese : english)[i]);
      EXPECT_FALSE(actions[i]->icon().isNull());
    }
    // The tooltip of the second button is the same Chinese text in both languages and differs from
    // the button's own text.
    EXPECT_EQ(actions[1]->toolTip().toStdString(), "拼接配置");
  }
}

TEST_F(MainFrameLayout, MenusCarryTheSystemAndHelpCommands) {
  CMainFrame& f = MakeFrame();
  for (const auto& [command, text] : std::vector<std::pair<int, std::string>>{
           {32998, "管理员"}, {57600, "拼墙配置"}, {33006, "界面设置"}, {32991, "矩阵切换脚本"},
           {57665, "退出"}, {57664, "&关于"}}) {
    ASSERT_NE(f.CommandAction(command), nullptr) << command;
    EXPECT_EQ(f.CommandAction(command)->text().toStdString(), text);
  }
  EXPECT_EQ(f.CommandAction(cmd::kMenuWallConfig)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
}

// Adds dialogs that open no window: each plugged function notes its call in opened, and those with
// a result give the answer the test has set.
class MainFrameCommands : public MainFrameTest {
 protected:
  // Records which dialog ran on what.
  void PlugDialogs(CMainFrame& f) {
    // Makes one recorder per unit dialog. An entry reads name, wall, unit: "param ZEMB_VWALL.w1
    // []" is the param dialog on wall w1 with no unit chosen, and a dash in the wall's place means
    // that there was none.
    const auto unitDialog = [this](const char* name) {
      return [this, name](QWidget* parent, const UNIT_DIALOG_TARGET& target) {
        EXPECT_EQ(parent, frame.get());
        opened.push_back(std::string(name) + " " + (target.wall ? target.wall->oid : "-") + " [" + target.unit + "]");
      };
    };
    MAIN_FRAME_DIALOGS& d = f.Dialogs();
    d.paramAdjust = unitDialog("param");
    d.functionSettings = unitDialog("function");
    d.colorRevise = unitDialog("colour");
    d.edgeBlending = unitDialog("edge");
    d.remoteControl = unitDialog("remote");
    d.specialJoint = unitDialog("joint");
    d.addrSetting = unitDialog("address");
    d.subtitle = unitDialog("subtitle");
    d.administrator = [this](QWidget*, bool& loggedIn) {
      opened.push_back("admin");
      loggedIn = loginAnswer;
    };
    // The returned oid names the wall to show afterwards; an empty optional means the dialog was
    // cancelled.
    d.wallConfig = [this](QWidget*, const std::shared_ptr<const WALL_RESOURCE>& wall) -> std::optional<std::string> {
      opened.push_back("wall config " + (wall ? wall->oid : std::string("-")));
      return wallConfigAnswer;
    };
    d.matrixScript = [this](QWidget*) { opened.push_back("script"); };
    d.interfaceSettings = [this](QWidget*) {
      opened.push_back("interface");
      return interfaceAnswer;
    };
  }

  std::vector<std::string> opened;
  bool loginAnswer = true;
  std::optional<std::string> wallConfigAnswer;
  bool interfaceAnswer = false;
};

constexpr int kAdjustmentCommands[] = {32981, 32982, 32983, 32984, 32985, 32986};

// A wall is stored, so that a missing wall cannot be the reason why the six commands open nothing.
TEST_F(MainFrameCommands, OnlyTheSixAdjustmentCommandsWaitForTheAdministrator) {
  AddWall(MakeWall(2, 2));
  CMainFrame& f = MakeFrame();
  f.InitResourceViews();
  PlugDialogs(f);
  for (int command : kAdjustmentCommands) {
    EXPECT_FALSE(f.CommandAction(command)->isEnabled()) << command;
    // OnCommand is called directly and passes by the disabled action, so the frame itself has to
    // refuse the command.
    f.OnCommand(command);
  }
  EXPECT_TRUE(opened.empty()) << "a disabled command opens nothing";
  for (int command : {32979, 32980, 32987, 32990, 32991, 32992, 32994, 32998, 33006, 33015, 57600, 57664, 57665}) {
    EXPECT_TRUE(f.CommandAction(command)->isEnabled()) << command;
  }

  f.OnCommand(cmd::kAdministrator);
  EXPECT_TRUE(f.AdminLoggedIn());
  for (int command : kAdjustmentCommands) EXPECT_TRUE(f.CommandAction(command)->isEnabled()) << command;
  opened.clear();
  for (int command : kAdjustmentCommands) f.OnCommand(command);
  EXPECT_EQ(opened, (std::vector<std::string>{"param ZEMB_VWALL.w1 []", "function ZEMB_VWALL.w1 []",
                                              "colour ZEMB_VWALL.w1 []", "edge ZEMB_VWALL.w1 []",
                                              "remote ZEMB_VWALL.w1 []", "joint ZEMB_VWALL.w1 []"}));

  loginAnswer = false;  // logged out from the menu
  f.OnCommand(cmd::kMenuAdministrator);
  for (int command : kAdjustmentCommands) EXPECT_FALSE(f.CommandAction(command)->isEnabled()) << command;
}

// Commands that need a wall answer with one message each and do nothing more: ten commands, ten
// equal texts.
TEST_F(MainFrameCommands, WithoutAWallUnitCommandsAndPowerSayConfigureTheWallFirst) {
  for (const std::string language : {"en", "chs"}) {
    SCOPED_TRACE(language);
    notifier.messages.clear();
    opened.clear();
    CMainFrame& f = MakeFrame({}, language);
    f.InitResourceViews();
    PlugDialogs(f);
    // The login enables the six adjustment commands, so that all ten get as far as the check for a
    // wall.
    f.OnCommand(cmd::kAdministrator);
    const std::vector<int> commands{32979, 32980, 32981, 32982, 32983, 32984, 32985, 32986, 32990, 32994};
    for (int command : commands) f.OnCommand(command);
    const std::string text = language == "chs" ? "请先配置拼接系统！" : "Please configure video wall!";
    EXPECT_EQ(notifier.messages, std::vector<std::string>(commands.size(), text));
    EXPECT_TRUE(units.calls.empty());
    f.OnCommand(cmd::kMenuWallConfig);
    EXPECT_EQ(opened, (std::vector<std::string>{"admin", "wall config -"})) << "the wall configuration still opens";
  }
}

TEST_F(MainFrameCommands, UnitDialogsGetTheSelectedCellsUnitAndSubtitlesEveryUnit) {
  AddWall(MakeWall(2, 2));
  CMainFrame& f = MakeFrame();
  f.InitResourceViews();
  PlugDialogs(f);
  // The click below aims at the centre of a cell, so the window gets its size and layout first.
  f.resize(1000, 700);
  f.show();
  ProcessPendingEvents();
  f.OnCommand(cmd::kAddrSetting);
  f.WallView()->OnLButtonDown(f.WallView()->Grid().CellRect(1, 0).ToQRect().center());
  f.OnCommand(cmd::kAddrSetting);
  // Subtitles go to the whole wall, so the unit stays empty although a cell is still selected.
  f.OnCommand(cmd::kSubtitle);
  EXPECT_EQ(opened, (std::vector<std::string>{"address ZEMB_VWALL.w1 []", "address ZEMB_VWALL.w1 [ZEMB_UNIT.u1-0]",
                                              "subtitle ZEMB_VWALL.w1 []"}));
}

TEST_F(MainFrameCommands, WholeWallPowerGoesToEveryUnitOfTheWallShown) {
  AddWall(MakeWall(2, 2));
  CMainFrame& f = MakeFrame();
  f.InitResourceViews();
  f.OnCommand(cmd::kBarWallPowerOn);
  f.OnCommand(cmd::kBarWallPowerOff);
  // A 2 by 2 wall gets one send per command, not four: the whole wall is addressed with one call,
  // so two commands make two calls.
  EXPECT_EQ(log, (std::vector<std::string>{"send  CubePower=ON", "send  CubePower=OFF"}));
  ASSERT_EQ(units.calls.size(), 2u);
  EXPECT_EQ(units.calls[0].wall, "ZEMB_VWALL.w1");
  units.offline = true;
  f.OnCommand(cmd::kBarWallPowerOn);
  EXPECT_EQ(units.calls.size(), 2u) << "offline debugging sends nothing";
}

TEST_F(MainFrameCommands, WallConfigurationShowsTheWallItSavedAndInterfaceSettingsCloseTheFrame) {
  AddWall(MakeWall(2, 2));
  AddWall(MakeWall(3, 4, "ZEMB_VWALL.w2"));
  CMainFrame& f = MakeFrame();
  f.InitResourceViews();
  PlugDialogs(f);
  f.OnCommand(cmd::kWallConfig);  // cancelled
  EXPECT_EQ(f.WallView()->CurrentWallOid(), "ZEMB_VWALL.w1");
  wallConfigAnswer = "ZEMB_VWALL.w2";
  f.OnCommand(cmd::kMenuWallConfig);
  EXPECT_EQ(f.WallView()->CurrentWallOid(), "ZEMB_VWALL.w2");
  // The dialog opens on the wall shown at that moment, so both entries name w1; the change to w2
  // follows its answer.
  EXPECT_EQ(opened, (std::vector<std::string>{"wall config ZEMB_VWALL.w1", "wall config ZEMB_VWALL.w1"}));

  f.OnCommand(cmd::kMatrixScript);
  f.OnCommand(cmd::kLanguage);  // does nothing
  f.show();
  f.OnCommand(cmd::kInterfaceSettings);  // cancelled
  ProcessPendingEvents();
  EXPECT_TRUE(f.isVisible());
  interfaceAnswer = true;
  f.OnCommand(cmd::kInterfaceSettings);
  // Closing may take a round of the event loop, so the test waits for it. The fixture owns the
  // frame, which therefore still exists once it is hidden.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !f.isVisible(); }));
  EXPECT_EQ(shutDowns, 1);
  EXPECT_EQ(opened.back(), "interface");
  EXPECT_EQ(opened[2], "script");
}

TEST_F(MainFrameCommands, ExitClosesTheFrameAndTheAboutBoxShowsTheProgramsIconAndTheVersion) {
  MAIN_FRAME_SETTINGS settings;
  settings.version = "1.2.3";
  std::string shown;
  QImage icon;
  // Runs instead of a modal dialog loop and reads the labels while the dialog exists. It is set
  // before MakeFrame, which passes it on with the services.
  runDialog = [&](QDialog& dialog) {
    shown = dialog.findChild<QLabel*>("aboutVersion")->text().toStdString();
    icon = dialog.findChild<QLabel*>("aboutIcon")->pixmap().toImage();
    return 1;
  };
  CMainFrame& f = MakeFrame(settings);
  f.show();
  f.OnCommand(cmd::kAppAbout);
  EXPECT_EQ(shown, "ZEMB 1.2.3");
  // The program's icon, which the main window carries too.
  ASSERT_FALSE(f.windowIcon().isNull());
  EXPECT_EQ(icon.size(), QSize(32, 32));
  // Two QImages of different formats do not compare equal, so both sides are brought to one format
  // and the pixels decide.
  EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
            f.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32), ProgramIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32));
  f.OnCommand(cmd::kAppExit);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !f.isVisible(); }));
  EXPECT_EQ(shutDowns, 1);
}

// The routing looks at the message's class and at its record. A group has no view of its own: its
// leaf names the type of its members, and that picks the view, so a group of scenes goes to the
// scenes.
TEST(ResourceRouting, MessagesGoToTheViewOfTheirTypeAndGroupsByTheirMemberType) {
  const auto message = [](LORQ_RESOURCE_PTR record) {
    auto m = std::make_unique<MSG_RESOURCE>();
    m->code = msgcode::MESSAGE_ADD_RESOURCE;
    m->resource = std::move(record);
    return m;
  };
  const auto group = [](std::int32_t leaf) {
    auto g = std::make_shared<GROUP_RESOURCE>();
    g->type = restype::kGroup;
    g->leaf = leaf;
    return g;
  };
  const auto plain = [](std::int32_t type) {
    auto r = std::make_shared<LORQ_RESOURCE>();
    r->type = type;
    return r;
  };
  EXPECT_EQ(ResourceViewOf(*message(MakeSignal("s", "s"))), ResourceViewKind::kSignals);
  EXPECT_EQ(ResourceViewOf(*message(plain(restype::kScene))), ResourceViewKind::kScenes);
  EXPECT_EQ(ResourceViewOf(*message(plain(restype::kScheme))), ResourceViewKind::kSchemes);
  EXPECT_EQ(ResourceViewOf(*message(plain(restype::kMatrix))), ResourceViewKind::kMatrices);
  EXPECT_EQ(ResourceViewOf(*message(plain(restype::kWall))), ResourceViewKind::kNone);
  EXPECT_EQ(ResourceViewOf(*message(group(restype::kScene))), ResourceViewKind::kScenes);
  EXPECT_EQ(ResourceViewOf(*message(group(restype::kSignal))), ResourceViewKind::kSignals);
  EXPECT_EQ(ResourceViewOf(*message(plain(restype::kGroup))), ResourceViewKind::kNone) << "a group without a group record";
  EXPECT_EQ(ResourceViewOf(*message(nullptr)), ResourceViewKind::kNone);
  // The code alone is not enough: a plain VMSG with the add code carries no record and goes to no
  // view.
  VMSG other;
  other.code = msgcode::MESSAGE_ADD_RESOURCE;
  EXPECT_EQ(ResourceViewOf(other), ResourceViewKind::kNone);
}

// A logo name is joined to the folder only when it is a plain file name. Empty, dot and double dot
// names and names with a slash or a backslash give an empty path.
TEST(LogoView, LogoFilesArePlainNamesInTheWorkFolderAndUndecodableOnesGiveTheBuiltInLogo) {
  App();
  EXPECT_EQ(LogoPathFor("/opt/zemb/", "logo.png"), "/opt/zemb/logo.png");
  for (const char* refused : {"", ".", "..", "../Resource.db", "sub/logo.png", "/etc/passwd", "a\\b.png"}) {
    EXPECT_EQ(LogoPathFor("/opt/zemb/", refused), "") << refused;
  }
  // The test's own folder: suites run side by side in one tree must not read each other's half-written files.
  const test_support::TempFolder logos;
  const QString folder = QString::fromStdString(logos.Path().string());
  // The picture is twice as wide as high and the pane below is square. Kept in proportion it would
  // fill 400 by 200 pixels with bands of 100 above and below, and the samples near the corners
  // would miss its colour.
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(QColor(0, 128, 255));
  ASSERT_TRUE(picture.save(folder + "/good.png"));
  QFile bad(folder + "/bad.png");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture at all");
  bad.close();

  CZEMBLogoView good((folder + "/good.png").toStdString());
  EXPECT_FALSE(good.ShowsBuiltInLogo());
  good.resize(400, 400);
  const QImage stretched = good.grab().toImage();
  EXPECT_EQ(PixelAt(stretched, 2, 2), Rgb(0, 128, 255));
  EXPECT_EQ(PixelAt(stretched, 397, 397), Rgb(0, 128, 255)) << "stretched over the whole pane";
  for (const QString& file : {folder + "/bad.png", folder + "/missing.png", QString()}) {
    CZEMBLogoView view(file.toStdString());
    EXPECT_TRUE(view.ShowsBuiltInLogo()) << file.toStdString();
    EXPECT_EQ(view.Logo(), BuiltInLogo());
  }
  QImage untouched = picture;
  EXPECT_EQ(LoadLogoImageFile((folder + "/bad.png").toStdString(), untouched), LogoLoad::kNotDecoded);
  EXPECT_EQ(untouched, picture);
}

}  // namespace

namespace {

using namespace gui_test;

class MainFramePicture : public MainFrameTest {};

// Draws each layout with a wall of 3 by 4 and saves the picture before checking it, so that a
// failed check leaves a picture to look at.
TEST_F(MainFramePicture, RendersBothLayoutsWithTheirViews) {
  AddWall(MakeWall(3, 4));
  for (const char* layout : {"UI1", "UI2"}) {
    MAIN_FRAME_SETTINGS settings;
    settings.layout = layout;
    CMainFrame& f = MakeFrame(settings);
    f.InitResourceViews();
    f.resize(1280, 800);
    f.show();
    ProcessPendingEvents();
    const QImage image = f.grab().toImage();
    SavePicture(image, QString("main_frame_%1.png").arg(layout));
    // The wall view's cells show in the upper right pane.
    const QRect wall = f.WallView()->geometry().translated(f.WallView()->mapTo(&f, QPoint(0, 0)) - f.WallView()->pos());
    // The cell's rectangle counts from the wall view's corner, so it is moved by the view's place
    // in the frame. The sample lies 3 pixels inside the cell, clear of its edge.
    const QRect cell = f.WallView()->Grid().CellRect(0, 0).ToQRect().translated(wall.topLeft());
    EXPECT_EQ(PixelAt(image, cell.left() + 3, cell.top() + 3), Rgb(0xc0, 0xc0, 0xc0)) << layout;
  }
}

}  // namespace
