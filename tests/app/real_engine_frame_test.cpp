// The main frame over the real wall engines and resource manager (Resource.db of its own, messages through
// a running broadcaster), with recording devices, a scripted route graph and offline debugging on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <shared_mutex>

#include "app/service_adapters.h"
#include "core/device_records.h"
#include "core/group_record.h"
#include "core/option_file.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/sys_opt_mgr.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "gui/dialogs/wall_config_dialog.h"
#include "gui/main_frame.h"
#include "gui/pixel_rect.h"
#include "gui/resource_images.h"
#include "gui/resource_list_view.h"
#include "gui/resource_tree_view.h"
#include "gui/signal_view.h"
#include "gui/standard_services.h"
#include "gui/view_ids.h"
#include "gui/wall_view.h"
#include "gui/wall_window.h"
#include "picture_file.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "resdb/sqlite_wrapper.h"
#include "server/default_options.h"
#include "server/msg_broadcaster.h"
#include "server/resource_mgr.h"
#include "test_support.h"
#include "tests/wall/recording_services.h"
#include "wall/multi_wall.h"
#include "wall/unit_port.h"
#include "wall/wall.h"

namespace {

namespace fs = std::filesystem;

// Builds the process's one QApplication on the first call and hands the same one to later callers.
// It is never deleted, and argc, name and argv are static because QApplication keeps referring to
// them after its constructor returns.
QApplication& EngineApp() {
  static QApplication* app = [] {
    // The last argument 0 keeps a platform already set in the environment, so a run can be pointed
    // at a real display. It has to come before the constructor, which is when Qt picks its
    // platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    auto* application = new QApplication(argc, argv);
    // A font that cannot be loaded gives an id of -1 and so an empty family list; Qt's default
    // font then stays, and the tests still run, though Chinese text may be drawn differently in
    // the pictures.
    const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(ZEMB_CJK_FONT));
    if (!families.isEmpty()) {
      QFont font(families.front());
      // A size in pixels rather than points keeps text the same size whatever resolution the
      // platform reports.
      font.setPixelSize(12);
      QApplication::setFont(font);
    }
    return application;
  }();
  return *app;
}

// Polls the condition while turning the event loop, because what the tests wait for reaches the
// widgets through events handled on this thread. The condition is tried first, so one that already
// holds returns without handling events. False means that 120 seconds passed, and callers assert
// on it.
template <typename Done>
bool WaitFor(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // The 10 is an upper limit in milliseconds for one pass, not a pause: the call returns as soon
    // as no events are pending, and the condition is tried again at once.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The broadcaster as the engines' and the resource manager's poster.
class BroadcastingPoster : public IMsgPoster {
 public:
  // Only a reference is kept, so the broadcaster must outlive the poster; the fixture declares it
  // first for that.
  explicit BroadcastingPoster(CLORQMsgBroadcaster& broadcaster) : broadcaster_(broadcaster) {}
  // Wraps the single message in a list of one so that both posting methods go through PostMsgList.
  // The message is moved out of the caller's pointer, which must not be used for it afterwards.
  void PostMsg(VMSG_PTR& message) override {
    VMSG_LIST messages;
    messages.push_back(std::move(message));
    broadcaster_.PostMsgList(messages);
  }
  void PostMsgList(VMSG_LIST& messages) override { broadcaster_.PostMsgList(messages); }

 private:
  CLORQMsgBroadcaster& broadcaster_;
};

// Collects message texts instead of opening a modal box, which would stop a test with nobody there
// to close it. Tests read an empty list as no complaint and print the first text when a wait
// fails. Confirm answers yes and does not record the question.
class SilentNotifier : public CMessageBoxNotifier {
 public:
  void ShowMessage(QWidget*, const std::string& text) override { messages.push_back(text); }
  bool Confirm(QWidget*, const std::string&) override { return true; }
  std::vector<std::string> messages;
};

// Takes unit options without acting on them and returns a default result. Offline debugging is not
// scripted here: the answer comes from the option that SetUp writes to the option file.
class QuietUnits : public IUnitLibrary {
 public:
  RESULT_PAIR SetUnitOptions(const std::string&, const std::string&, const CUBE_TEXT_PAIR_LIST&, RESULT_LIST&) override {
    return {};
  }
  bool IsOfflineDebug() override { return IsOffLineDebugEnabled(); }
};

// Pauses return at once, so the frame's waits cost the tests no time.
class NoSleep : public ISleeper {
 public:
  void SleepMs(std::uint32_t) override {}
};

// The display-unit library's model table of one model; no unit is described.
class OneModelCubes : public ICubeLibraryQueries {
 public:
  // The hardware info is left untouched, and the result differs from the default one that
  // EnumCubeModels returns for its filled list.
  RESULT_PAIR GetCubeChannelProperty(const std::string&, GRID_POINT, CUBE_HARDWAREINFO&) override { return {1, 0}; }
  RESULT_PAIR EnumCubeModels(std::vector<CUBE_MODEL_RECORD>& models) override {
    CUBE_MODEL_RECORD model;
    model.model = "T-707";
    model.width = 1920;
    model.height = 1080;
    models = {model};
    return {};
  }
};

// A fixed list keeps the dialog's port choice independent of the serial ports of the machine
// running the test.
class OnePort : public ISerialPortNames {
 public:
  std::vector<std::string> KnownPorts() override { return {"COM3"}; }
};

// While it lives, this process acts with the rights of an ordinary user (nobody), as an operator who may not
// write the store would; the superuser writes anywhere.
class ActingAsOrdinaryUser {
 public:
  // The group goes first: once the user id is given up, the process may no longer change its
  // group. For a user other than root the first test fails, nothing is changed and acting_ stays
  // false, so the destructor has nothing to restore.
  ActingAsOrdinaryUser() : acting_(geteuid() == 0 && setegid(65534) == 0 && seteuid(65534) == 0) {}
  ~ActingAsOrdinaryUser() {
    // Restores in the opposite order, since the user id must be root's again before the group can
    // be set. Failing here aborts, because the tests that follow would otherwise run with the
    // wrong rights.
    if (acting_ && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
  }
  // A copy would give the rights back at its own destruction, while the first object is still
  // supposed to hold them down.
  ActingAsOrdinaryUser(const ActingAsOrdinaryUser&) = delete;
  ActingAsOrdinaryUser& operator=(const ActingAsOrdinaryUser&) = delete;

 private:
  const bool acting_;
};

// Gives each test a store and option file in a temporary folder. A test first fills the store with
// the Store helpers, then calls Start, then acts on the widgets. A window opened or closed shows
// in the view only after the engine's message has come back through the broadcaster, so such
// results are awaited with WaitFor rather than checked at once.
class RealEngineFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineApp();
    previousOptions_ = GetOptionFilePath();
    SetOptionFilePath(temp_.Path() / "SERVERCONFIG.xml");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the defaults are set up below.
    std::ofstream(temp_.Path() / "SERVERCONFIG.xml")
        << "<?xml version=\"1.0\"?>\n<serverconfig><config><item oid=\"@Develop-Offline-Debug\" value=\"true\"/>"
           "</config></serverconfig>\n";
    SetDefaultOptions();
    // Stops the test here if the option written above did not take effect; what follows relies on
    // offline debugging being on.
    ASSERT_TRUE(IsOffLineDebugEnabled());
    file_ = temp_.File("Resource.db");
    ASSERT_EQ(resdb::CreateResourceDatabase(file_, "test").outcome, resdb::SchemaCreation::kCreated);
  }
  // Takes things down from the user to the used: the frame, which holds the services and the
  // broadcaster, then message delivery, then the walls, which were given a raw pointer to the
  // resource manager, and the manager last. The option path is global to the process and is put
  // back for the next test.
  void TearDown() override {
    frame.reset();
    broadcaster.Stop();
    walls.reset();
    resources.reset();
    ReleaseDefaultOptions();
    SetOptionFilePath(previousOptions_);
  }

  // Stores a record straight into Resource.db, before the engine starts.
  void Store(const std::string& group, const LORQ_RESOURCE_PTR& record) {
    // An ASSERT leaves only this helper, not the calling test, and needs a function returning
    // void. Each call opens a provider and a connection of its own and closes the connection
    // again, so none stays open when Start opens the store.
    const auto provider = CResDB::CreateBuiltIn(&file_);
    ASSERT_TRUE(provider);
    const auto& table = provider->Table();
    auto* db = table.ResDBOpenConnection();
    RESULT_PAIR result;
    table.ResDBAddRes(db, kLocalAdminOid, group, record, result);
    EXPECT_FALSE(result.Failed()) << record->oid;
    table.ResDBCloseConnection(db);
  }
  // A wall of rows x columns units; every signal given reaches every unit through one matrix input.
  void StoreWall(const std::string& oid, const std::string& name, int rows, int columns,
                 const std::vector<std::string>& signals) {
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->type = restype::kWall;
    wall->oid = oid;
    wall->name = name;
    wall->row = rows;
    wall->column = columns;
    wall->unitwidth = 1920;
    wall->unitheight = 1080;
    // The wall's size is the sum of its units: 2 rows by 2 columns give 3840 x 2160.
    wall->wallwidth = 1920 * columns;
    wall->wallheight = 1080 * rows;
    for (int i = 0; i < rows * columns; ++i) {
      auto unit = std::make_shared<CUBE_RESOURCE>();
      unit->type = restype::kUnit;
      unit->oid = oid + ".u" + std::to_string(i);
      // Swaps the wall's prefix for the unit's: "ZEMB_VWALL.hall.u2" becomes "ZEMB_UNIT.hall.u2".
      // The name then drops the first 10 characters, "ZEMB_UNIT.", leaving "hall.u2". The wall's
      // oid must therefore contain a dot, and units of differently named walls do not clash.
      unit->oid.replace(0, unit->oid.find('.'), "ZEMB_UNIT");
      unit->name = unit->oid.substr(10);
      unit->model = "LCD";
      unit->row = unit->column = 1;
      unit->unitwidth = 1920;
      unit->unitheight = 1080;
      unit->index = {0, 0};  // the one cell of its own canvas
      Store("ZEMB_UNIT.ROOT.ID", unit);
      // Cells are counted along the rows, and the point takes the column first: in a wall of 2
      // columns, i = 2 gives {0, 1}, the first cell of the second row. Pack below takes the row
      // first.
      wall->lsp.push_back({unit->oid, GRID_POINT{i % columns, i / columns}});
      const auto row = static_cast<std::uint8_t>(i / columns), column = static_cast<std::uint8_t>(i % columns);
      const std::int32_t port = UNIT_PORT::Pack(row, column, 1);
      for (const std::string& signal : signals) {
        SPATH_ROAD road;
        road.src = {signal, restype::kSignal, -1, sigtype::kHdmi, ""};
        // The 1 is shared by all signals, while i + 1 differs from unit to unit: a 2 x 2 wall uses
        // 1 to 4. The unit's interface and its window below share one packed port, which ties the
        // road to this cell.
        road.routing.push_back({"ZEMB_MATRIX.main", restype::kMatrix, 1, sigtype::kHdmi, i + 1, sigtype::kHdmi, ""});
        road.routing.push_back({"IN|" + unit->oid, restype::kUnitInterface, port, sigtype::kHdmi, port, sigtype::kHdmi, ""});
        road.dest = {"WND|" + unit->oid, restype::kUnitWnd, port, sigtype::kHdmi, ""};
        // Roads are filed by signal and unit, so a signal left out of the list has no road here to
        // this wall's units. Signals are named by oid alone and may be stored after the wall.
        routes.AddRoad(signal, unit->oid, road);
      }
    }
    Store("ZEMB_VWALL.ROOT.ID", wall);
  }
  std::shared_ptr<SIGNAL_RESOURCE> StoreSignal(const std::string& group, const std::string& oid, const std::string& name,
                                               std::int32_t type = sigtype::kHdmi) {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->type = restype::kSignal;
    signal->oid = oid;
    signal->name = name;
    signal->output = type;
    Store(group, signal);
    return signal;
  }
  // The parent is a root id or another group's oid, which is how groups are nested; leaf is the
  // type of resource the group holds.
  void StoreGroup(const std::string& parent, const std::string& oid, const std::string& name, std::int32_t leaf) {
    auto group = std::make_shared<GROUP_RESOURCE>();
    group->type = restype::kGroup;
    group->oid = oid;
    group->name = name;
    group->leaf = leaf;
    Store(parent, group);
  }

  // Starts the engines on the store, then the frame over them.
  CMainFrame& Start(const std::string& layout = "UI2") {
    // Builds from the bottom up, as each layer takes raw pointers or references to the one before.
    // Call it once in a test: a second call would replace the manager while the earlier walls and
    // frame still point at it.
    resources = std::make_unique<CLORQResourceMgr>([this] { return CResDB::CreateBuiltIn(&file_); }, poster);
    resources->LoadProviders();
    signalParams = std::make_unique<CProviderSignalParams>(*resources);
    // The one scripted route graph fills two of the services, so roads added by StoreWall are seen
    // through both.
    walls = std::make_unique<CMultiWall>(WallServices{&cubeSdk, &processors, &controllers, &routes, &routes,
                                                      resources.get(), &poster, &options, signalParams.get(), &clock});
    EXPECT_FALSE(walls->Init().Failed());
    resources->ReplayStoredResources();
    wallService = std::make_unique<CWallEngineService>(*walls);
    resourceService = std::make_unique<CResourceManagerService>(*resources);
    MAIN_FRAME_SERVICES services;
    // The language code decides the texts the tests compare, which is why they expect Chinese
    // messages.
    services.views = {wallService.get(), resourceService.get(), &units, &notifier, &images, "chs", {}};
    services.sleeper = &sleeper;
    MAIN_FRAME_SETTINGS settings;
    settings.layout = layout;
    settings.title = "ZEMB 指挥中心";
    frame = std::make_unique<CMainFrame>(services, broadcaster, [this] { broadcaster.Stop(); }, settings);
    frame->InitResourceViews();
    // Delivery starts only after the frame exists and its views are set up, so there are widgets
    // to receive what is broadcast.
    broadcaster.Start();
    frame->resize(1440, 900);
    frame->show();
    QCoreApplication::processEvents();
    return *frame;
  }

  // Drags the signal list's selection onto the wall view's cell, as the list's drag and the view's drop do.
  bool DragSelectionToCell(int row, int column) {
    // The events carry only a raw pointer to this data, so it must live until both have been
    // handled. Without drag data the answer is false and no event is sent.
    const std::unique_ptr<QMimeData> data = frame->SignalView()->List().SelectionDragData();
    if (!data) return false;
    CZEMBView& view = *frame->WallView();
    const QPoint at = view.Grid().CellRect(row, column).ToQRect().center();
    // Sends the enter before the drop, the order in which a real drag arrives. sendEvent returns
    // after the view has handled the event, so the accepted flags can be read directly. True means
    // that the view took the drop, not that a window is already open.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    return enter.isAccepted() && drop.isAccepted();
  }
  // Looks only through the group now shown in the list, so a signal in another group is not found.
  // Clearing first makes the following drag carry this one signal; when it returns false, nothing
  // is selected.
  bool SelectSignal(const std::string& oid) {
    CZEMBResourceListView& list = frame->SignalView()->List();
    list.clearSelection();
    for (int row = 0; row < static_cast<int>(list.Items().size()); ++row) {
      if (list.Items()[static_cast<std::size_t>(row)]->oid == oid) {
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select);
        return true;
      }
    }
    return false;
  }

  // The status line's word on problems with the files the program uses.
  static QString ProblemLine(const CMainFrame& f) { return f.findChild<QLabel*>("problemNotice")->text(); }
  // Draws the widget into an image, which works without a display, and makes the picture folder if
  // needed.
  static void SavePicture(QWidget& widget, const QString& name) {
    const QImage picture = widget.grab().toImage();
    ASSERT_TRUE(QDir().mkpath(ZEMB_TEST_PICTURES));
    ASSERT_TRUE(test_pictures::SaveWhole(picture, QString(ZEMB_TEST_PICTURES) + "/" + name));
  }

  // Members are destroyed in reverse order, so the folder, declared first, outlives whatever still
  // uses files in it. Keep the other members in this order too: the poster refers to the
  // broadcaster above it.
  test_support::TempFolder temp_;
  fs::path previousOptions_;
  std::string file_;
  CLORQMsgBroadcaster broadcaster;
  BroadcastingPoster poster{broadcaster};
  RecordingCubeSdk cubeSdk;
  RecordingProcessorMgr processors;
  RecordingControllers controllers;
  ScriptedRoutes routes;
  RecordingClock clock;
  CSysOptMgr options;
  std::unique_ptr<CLORQResourceMgr> resources;
  std::unique_ptr<CProviderSignalParams> signalParams;
  std::unique_ptr<CMultiWall> walls;
  std::unique_ptr<CWallEngineService> wallService;
  std::unique_ptr<CResourceManagerService> resourceService;
  // Members are constructed before SetUp runs, so asking for the application here makes it exist
  // before the image list and the members after it.
  QApplication& application = EngineApp();
  CResourceImageList images;
  SilentNotifier notifier;
  QuietUnits units;
  NoSleep sleeper;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(RealEngineFrame, ASignalDraggedOntoACellOpensAWindowThatCloseCurrentWindowRemoves) {
  StoreWall("ZEMB_VWALL.hall", "大厅", 2, 2, {"ZEMB_SIGNAL.cam"});
  StoreSignal("ZEMB_SIGNAL.ROOT.ID", "ZEMB_SIGNAL.cam", "摄像机 1");
  CMainFrame& f = Start();
  CZEMBView& view = *f.WallView();
  ASSERT_EQ(view.CurrentWallOid(), "ZEMB_VWALL.hall");
  ASSERT_TRUE(SelectSignal("ZEMB_SIGNAL.cam"));
  ASSERT_TRUE(DragSelectionToCell(1, 0));
  ASSERT_TRUE(WaitFor([&] { return view.Children().size() == 1; }))
      << "the engine's open message made the child; engine windows: " << walls->GetWall("ZEMB_VWALL.hall")->WndMgr().Count()
      << ", messages: " << (notifier.messages.empty() ? "" : notifier.messages.front()) << ", searches " << routes.searches;
  // The view owns the child, so this pointer is good only until the close message removes the
  // window.
  CZEMBWnd* child = view.Children().front();
  const QRect cell = view.Grid().CellRect(1, 0).ToQRect();
  EXPECT_EQ(child->geometry().center(), cell.center());
  EXPECT_EQ(walls->GetWall("ZEMB_VWALL.hall")->WndMgr().Count(), 1u);
  EXPECT_TRUE(notifier.messages.empty());

  // The press makes the cell current and the selection names the window the command is to close,
  // as an operator's click would before choosing the menu item.
  view.OnLButtonDown(cell.center());
  view.SetSelectedChild(child);
  view.OnCommand(cmd::kCloseCurrentWnd);
  ASSERT_TRUE(WaitFor([&] { return view.Children().empty(); })) << "the engine's close message removed it";
  EXPECT_EQ(walls->GetWall("ZEMB_VWALL.hall")->WndMgr().Count(), 0u);
}

TEST_F(RealEngineFrame, ASignalDroppedOnAWindowReplacesItsSignalAndADoubleClickWidensItToItsCellsAndBack) {
  StoreWall("ZEMB_VWALL.hall", "大厅", 2, 2, {"ZEMB_SIGNAL.cam", "ZEMB_SIGNAL.news"});
  StoreSignal("ZEMB_SIGNAL.ROOT.ID", "ZEMB_SIGNAL.cam", "摄像机 1");
  StoreSignal("ZEMB_SIGNAL.ROOT.ID", "ZEMB_SIGNAL.news", "新闻频道");
  CMainFrame& f = Start();
  CZEMBView& view = *f.WallView();
  const std::shared_ptr<CWall> engine = walls->GetWall("ZEMB_VWALL.hall");
  ASSERT_TRUE(engine);
  // Copies the engine's window while holding its lock for reading, so the checks can use it
  // afterwards without the lock and without racing the engine. The answer is null when the engine
  // has no window with the view's id.
  const auto engineWindow = [&]() -> std::shared_ptr<LORQ_WINDOW> {
    std::shared_lock lock(engine->Lock());
    WND_REF_LIST found;
    engine->WndMgr().FindWndsByIds({view.Children().front()->WndId()}, found);
    return found.empty() ? nullptr : std::make_shared<LORQ_WINDOW>(*found.front());
  };
  // A window drawn inside the first cell, half its size.
  const QRect cell = view.Grid().CellRect(0, 0).ToQRect();
  // A quarter in from the edges and half the size: a 200 x 100 cell at the origin gives 50, 25,
  // 100 x 50. The centre stays the cell's centre, so the later drop on the cell lands on this
  // window.
  const QRect drawn(cell.x() + cell.width() / 4, cell.y() + cell.height() / 4, cell.width() / 2, cell.height() / 2);
  ASSERT_TRUE(SelectSignal("ZEMB_SIGNAL.cam"));
  view.OpenSignalInRect(PIXEL_RECT::FromQRect(drawn));
  ASSERT_TRUE(WaitFor([&] { return view.Children().size() == 1; }));
  CZEMBWnd* child = view.Children().front();
  // Kept as a copy, since the child's own rectangle changes when the window is widened.
  const WND_RECT drawnOnWall = child->Window()->wndrect;

  // Another signal dropped on it: the same window, in the same place, now shows that signal.
  const std::int32_t id = child->WndId();
  ASSERT_TRUE(SelectSignal("ZEMB_SIGNAL.news"));
  ASSERT_TRUE(DragSelectionToCell(0, 0));
  ASSERT_TRUE(WaitFor([&] { return child->Signal() && child->Signal()->oid == "ZEMB_SIGNAL.news"; }))
      << (notifier.messages.empty() ? "" : notifier.messages.front());
  ASSERT_EQ(view.Children().size(), 1u);
  // The same id shows that the window was kept and given a new signal, not closed and opened
  // afresh.
  EXPECT_EQ(child->WndId(), id);
  EXPECT_EQ(child->Window()->wndrect, drawnOnWall);
  ASSERT_TRUE(engineWindow());
  ASSERT_EQ(engineWindow()->spathroad.size(), 1u);
  EXPECT_EQ(engineWindow()->spathroad.front().src.oid, "ZEMB_SIGNAL.news");

  // A double click widens it to the whole cell, on the engine and on the screen; the next one puts it back.
  view.OnLButtonDblClk(drawn.center());
  ASSERT_TRUE(WaitFor([&] { return child->geometry() == cell; })) << "the engine's move message moved it";
  EXPECT_EQ(engineWindow()->wndrect, view.Grid().CellWallRect(0, 0));
  view.OnLButtonDblClk(cell.center());
  ASSERT_TRUE(WaitFor([&] { return child->Window()->wndrect == drawnOnWall; }));
  // The way back is compared in screen pixels as well as wall units, so a rounding drift between
  // the two would show.
  EXPECT_EQ(child->geometry(), drawn);
  EXPECT_EQ(engineWindow()->wndrect, drawnOnWall);
  // front is evaluated only when the expectation fails, that is when there is a message to take.
  EXPECT_TRUE(notifier.messages.empty()) << notifier.messages.front();
}

TEST_F(RealEngineFrame, ARealisticInstallationShowsItsViewsFilled) {
  const std::string root = "ZEMB_SIGNAL.ROOT.ID";
  StoreGroup(root, "ZEMB_GROUP.cams", "监控摄像机", restype::kSignal);
  StoreGroup("ZEMB_GROUP.cams", "ZEMB_GROUP.lobby", "一楼大厅", restype::kSignal);
  StoreGroup("ZEMB_GROUP.cams", "ZEMB_GROUP.park", "停车场", restype::kSignal);
  StoreGroup(root, "ZEMB_GROUP.pcs", "调度电脑", restype::kSignal);
  std::vector<std::string> signals;
  const std::pair<const char*, std::int32_t> rootSignals[] = {
      {"新闻频道", sigtype::kVideo}, {"天气雷达", sigtype::kHdmi}, {"交通监控 1", sigtype::kHdmi},
      {"交通监控 2", sigtype::kHdmi}, {"交通监控 10", sigtype::kDrgb}, {"会议摄像机", sigtype::kArgb}};
  // Only these six root signals, r0 to r5, go into the list handed to StoreWall and so get roads;
  // those in the lobby and PC groups are there to fill the tree.
  for (std::size_t i = 0; i < std::size(rootSignals); ++i) {
    signals.push_back("ZEMB_SIGNAL.r" + std::to_string(i));
    StoreSignal(root, signals.back(), rootSignals[i].first, rootSignals[i].second);
  }
  for (int i = 1; i <= 4; ++i) StoreSignal("ZEMB_GROUP.lobby", "ZEMB_SIGNAL.l" + std::to_string(i), "大厅摄像机 " + std::to_string(i));
  for (int i = 1; i <= 3; ++i) StoreSignal("ZEMB_GROUP.pcs", "ZEMB_SIGNAL.p" + std::to_string(i), "调度席 " + std::to_string(i), sigtype::kDrgb);
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->type = restype::kMatrix;
  matrix->oid = "ZEMB_MATRIX.main";
  matrix->name = "主矩阵 32×32";
  Store("ZEMB_MATRIX.ROOT.ID", matrix);
  StoreGroup("ZEMB_SCENE.ROOT.ID", "ZEMB_GROUP.day", "日常值班", restype::kScene);
  for (const char* name : {"早间新闻", "全屏监控", "应急指挥"}) {
    auto scene = std::make_shared<MODE_RESOURCE>();
    scene->type = restype::kScene;
    scene->oid = std::string("ZEMB_SCENE.") + name;
    scene->name = name;
    Store("ZEMB_SCENE.ROOT.ID", scene);
  }
  StoreWall("ZEMB_VWALL.main", "主屏 3×4", 3, 4, signals);
  StoreWall("ZEMB_VWALL.side", "辅屏 2×2", 2, 2, signals);

  CMainFrame& f = Start();
  CZEMBView& view = *f.WallView();
  ASSERT_EQ(view.CurrentWallOid(), "ZEMB_VWALL.main");
  for (const auto& [signal, row, column] : std::vector<std::tuple<std::string, int, int>>{
           {"ZEMB_SIGNAL.r0", 0, 0}, {"ZEMB_SIGNAL.r1", 0, 3}, {"ZEMB_SIGNAL.r2", 1, 1}, {"ZEMB_SIGNAL.r5", 2, 2}}) {
    // The four drops go to different cells and are not awaited one by one; the wait after the loop
    // covers all four windows.
    ASSERT_TRUE(SelectSignal(signal));
    ASSERT_TRUE(DragSelectionToCell(row, column));
  }
  ASSERT_TRUE(WaitFor([&] { return view.Children().size() == 4; }));
  CZEMBResourceTreeView& groups = f.SignalView()->Tree();
  groups.ClickItem(groups.FindItem("ZEMB_GROUP.cams"));
  // Returns to the root item and loads its group into the list explicitly, so the list again shows
  // the root's signals after the click on the camera group.
  groups.setCurrentItem(groups.topLevelItem(0));
  f.SignalView()->List().LoadGroup(groups.RecordOf(groups.topLevelItem(0)));
  SelectSignal("ZEMB_SIGNAL.r2");
  f.SceneTree()->ClickItem(f.SceneTree()->FindItem("ZEMB_GROUP.day"));
  QCoreApplication::processEvents();

  // Six are the root's own signals; the four in the lobby and the three in the PC group are not
  // counted.
  EXPECT_EQ(f.SignalView()->List().model()->rowCount(), 6);
  EXPECT_NE(groups.FindItem("ZEMB_GROUP.lobby"), nullptr) << "nested groups";
  EXPECT_EQ(f.MatrixList()->model()->rowCount(), 1);
  EXPECT_NE(f.SceneTree()->FindItem("ZEMB_SCENE.应急指挥"), nullptr);
  SavePicture(f, "realistic_installation.png");
}

// A store whose tables lack columns the program reads: the window starts, and its status line says which.
TEST_F(RealEngineFrame, AStoreWithoutAColumnItReadsIsNamedInTheStatusLine) {
  StoreSignal("ZEMB_SIGNAL.ROOT.ID", "ZEMB_SIGNAL.cam", "摄像机 1");
  {
    // The block closes this connection before Start opens the store. The signal is stored before
    // the column is renamed, because Store writes to the table as the program knows it.
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open(file_));
    ASSERT_EQ(db.ExecDML("ALTER TABLE ZEMB_SIGNAL RENAME COLUMN NAME TO TITLE;"), 0) << db.LastError();
  }
  CMainFrame& f = Start();
  // In the interface's language.
  ASSERT_TRUE(WaitFor([&] { return ProblemLine(f).contains("缺少列 ZEMB_SIGNAL.NAME"); })) << ProblemLine(f).toStdString();
  // The whole path is part of the message, so the operator can tell which store is meant.
  EXPECT_TRUE(ProblemLine(f).contains(QString::fromStdString("资源库 " + file_ + " 已损坏")));
  SavePicture(f, "store_missing_column.png");
}

// The wall configuration saved on a store this process may not write: the dialog keeps its box and stays
// open, and standard error and the status line name the file.
TEST_F(RealEngineFrame, AWallSavedOnAStoreThatCannotBeWrittenNamesTheFileInTheStatusLine) {
  CMainFrame& f = Start();
  // Made read-only once open: at its opening the store became its owner's alone, which the other user could
  // not even read.
  ASSERT_EQ(chmod(temp_.Path().c_str(), 0755), 0);
  // Mode 0444 lets everyone read and nobody but the superuser write, hence the dropped rights
  // around the click when the test runs as root. The folder's 0755 lets the other user reach the
  // file but not create files beside it.
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  OneModelCubes cubes;
  OnePort ports;
  const CHANNEL_SERVICES channels{resourceService.get(), resourceService.get(), &cubes, nullptr, &ports, &notifier,
                                  nullptr, "chs"};
  // The dialog is on the stack with the frame as its parent, so it must be gone before the frame;
  // it is, because the frame is released in TearDown. The services it points to are declared above
  // it and outlive it.
  CZEMBWallConfigDlg dialog(nullptr, nullptr, channels, {}, &f);
  dialog.show();
  // Controls are found by object name, so renaming one in the dialog breaks these lookups.
  dialog.findChild<QLineEdit*>("idc32793")->setText("大厅");
  dialog.findChild<QComboBox*>("idc1000")->setEditText("2");
  dialog.findChild<QComboBox*>("idc1001")->setEditText("2");
  testing::internal::CaptureStderr();
  {
    // Only the click runs with lowered rights. They are back before geteuid is asked below, so the
    // expected text follows the user who started the test: chown advice for root, chmod advice for
    // anyone else.
    const ActingAsOrdinaryUser operatorRights;
    dialog.findChild<QPushButton*>("idc1")->click();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  // With what gives that user the right: root's file given to it, or one's own made writable.
  const std::string problem =
      "the resource store " + file_ + " cannot be written " +
      (geteuid() == 0 ? "(Permission denied: it is root's, and this user is nobody); nothing is saved until root "
                        "gives it to this user: sudo chown nobody " + file_
                      : "(Permission denied); nothing is saved until it can be: chmod u+w " + file_);
  // Exactly one box is expected: comparing the whole list also catches a second, repeated message.
  EXPECT_EQ(notifier.messages, std::vector<std::string>{"拼墙配置出错！"});
  EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
  // The status line in the interface's language.
  const std::string shown =
      "资源库 " + file_ + " 无法写入" +
      (geteuid() == 0 ? "（权限不足：它属于 root，而当前用户是 nobody）；在 root 把它交给当前用户之前，不会保存任何内容："
                        "sudo chown nobody " + file_
                      : "（权限不足）；在它能写入之前，不会保存任何内容：chmod u+w " + file_);
  EXPECT_NE(err.find("zemb: " + problem + "\n"), std::string::npos) << err;
  ASSERT_TRUE(WaitFor([&] { return ProblemLine(f).contains(QString::fromStdString(shown)); }))
      << ProblemLine(f).toStdString();
  EXPECT_TRUE(resourceService->EnumAllResources(restype::kWall).empty()) << "nothing was stored";
  dialog.hide();
  SavePicture(f, "store_cannot_be_written.png");
}

}  // namespace
