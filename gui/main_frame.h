#pragma once
// The operator's main window: the resource views, the wall view and the logo in splitter panes and tab
// pages, the menu, the tool bar of large buttons and the status bar. It turns the operator's commands into
// the dialogs the application plugs in (or into whole-wall power commands), hands the engine's messages to
// the views on its own thread, shows the problems the program reports in a notice that blocks nothing, and
// runs the server's shut-down when it closes, before any of its widgets is destroyed.
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/wall_records.h"
#include "gui/edit_resource.h"
#include "gui/unit_commands.h"
#include "gui/view_services.h"
#include "platform/device_notice.h"
#include "server/messages.h"

class CDeviceNoticeBoard;
class CStatusLines;
class CLORQMsgBroadcaster;
class CZEMBLogoView;
class CZEMBResourceListView;
class CZEMBResourceTreeView;
class CZEMBSignalView;
class CZEMBView;
class QAction;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolBar;

inline constexpr const char* kLayoutUi1 = "UI1";
inline constexpr const char* kLayoutUi2 = "UI2";

struct MAIN_FRAME_SETTINGS {
  // [UILAYOUT] Layout: "UI1" or "UI2" (compared exactly); any other value is taken as "UI2".
  std::string layout = kLayoutUi2;
  std::string title = "ZEMB";  // cut to 127 characters
  std::string logoPath;        // the logo file; empty for the built-in logo
  std::string version;         // shown by the about box
};

// What the frame's services are: the views' and a pause for the paced unit commands.
struct MAIN_FRAME_SERVICES {
  VIEW_SERVICES views;
  ISleeper* sleeper = nullptr;
};

// What a unit dialog works on: the wall shown in the wall view, and the OID of the unit under the selected
// cell (empty: every unit of the wall).
struct UNIT_DIALOG_TARGET {
  std::shared_ptr<const WALL_RESOURCE> wall;
  std::string unit;
};

// The dialogs behind the frame's commands. Each runs modally over parent (the frame). A command whose
// dialog is not set does nothing but say so in the debug output.
struct MAIN_FRAME_DIALOGS {
  using UnitDialog = std::function<void(QWidget* parent, const UNIT_DIALOG_TARGET& target)>;
  // Run only when a wall is shown ("Please configure video wall!" otherwise).
  UnitDialog paramAdjust;       // 32981 "参数调整"
  UnitDialog functionSettings;  // 32982 "功能设置"
  UnitDialog colorRevise;       // 32983 "色温修正"
  UnitDialog edgeBlending;      // 32984 "边缘融合"
  UnitDialog remoteControl;     // 32985 "遥控器"
  UnitDialog specialJoint;      // 32986 "异型拼接"
  UnitDialog addrSetting;       // 32990 "地址设置"
  UnitDialog subtitle;          // 32994 "飞行字幕", always for every unit
  // 32987, 32998 "管理员": logs the administrator in or out by changing the flag; the frame enables the
  // adjustment commands 32981 to 32986 by it afterwards.
  std::function<void(QWidget* parent, bool& adminLoggedIn)> administrator;
  // 32992, 57600, Ctrl+N "拼墙配置": on the wall shown (null: a new wall); the OID of the wall it saved when
  // it ended with OK, which the wall view then shows; nothing otherwise.
  std::function<std::optional<std::string>(QWidget* parent, const std::shared_ptr<const WALL_RESOURCE>& wall)>
      wallConfig;
  std::function<void(QWidget* parent)> matrixScript;  // 32991 "矩阵切换脚本"
  // 33006 "界面设置": true when it ended with OK; the frame then closes (the settings hold at the next start).
  std::function<bool(QWidget* parent)> interfaceSettings;
};

// The edit handlers of the frame's scene tree, scheme tree and matrix list; any may be null.
struct RESOURCE_VIEW_HANDLERS {
  std::unique_ptr<IZEMBEditResource> scenes;
  std::unique_ptr<IZEMBEditResource> schemes;
  std::unique_ptr<IZEMBEditResource> matrices;
};

// Which of the frame's views shows the resource of a resource message (a group by its member type).
enum class ResourceViewKind { kNone, kSignals, kScenes, kSchemes, kMatrices };
ResourceViewKind ResourceViewOf(const VMSG& message);

class CMainFrame : public QMainWindow, public IServerMessageSink {
 public:
  // shutDown runs once, when the window closes (or, at the latest, when it is destroyed), before any of
  // its widgets is destroyed. The frame becomes the broadcaster's listener.
  CMainFrame(const MAIN_FRAME_SERVICES& services, CLORQMsgBroadcaster& broadcaster, std::function<void()> shutDown,
             const MAIN_FRAME_SETTINGS& settings = {});
  ~CMainFrame() override;

  // Fills the resource views from the store (each pane when it first shows) and shows the first stored wall;
  // once, before the frame shows.
  void InitResourceViews(RESOURCE_VIEW_HANDLERS handlers = {});
  // The dialogs of the commands; set them before the operator can use the commands.
  MAIN_FRAME_DIALOGS& Dialogs() { return dialogs_; }

  // Runs a command of the menu or the tool bar.
  void OnCommand(int command);
  // The action of a command of the menu or the tool bar; null for another number.
  QAction* CommandAction(int command) const;
  QToolBar* ToolBar() const { return toolBar_; }
  bool AdminLoggedIn() const { return adminLoggedIn_; }
  // The target of unit commands shared by the unit dialogs and the whole-wall power commands.
  CUnitCommandSender& UnitSender() { return unitSender_; }

  // The layout in use ("UI1" or "UI2").
  const std::string& Layout() const { return layout_; }
  CZEMBView* WallView() const { return wallView_; }
  CZEMBSignalView* SignalView() const { return signalView_; }
  CZEMBResourceTreeView* SceneTree() const { return sceneTree_; }
  CZEMBResourceTreeView* SchemeTree() const { return schemeTree_; }
  CZEMBResourceListView* MatrixList() const { return matrixList_; }
  CZEMBLogoView* LogoView() const { return logoView_; }
  QTabWidget* LeftTabs() const { return leftTabs_; }
  QTabWidget* BottomTabs() const { return bottomTabs_; }
  CDeviceNoticeBoard* DeviceNotices() const { return deviceNotices_; }

  // The broadcaster's forwarding step, run on the broadcaster's thread: resource messages go to the frame's
  // thread, window messages to the wall view's; the others stay with the broadcaster, which deletes them.
  void OnServerMessage(VMSG_PTR& message) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void customEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Adds a reported problem to the notice and shows it; on the window's thread.
  void ShowProblem(const QString& problem);
  // A device's fault or recovery, on the window's thread: its status-bar line changes (a fault's scrolled
  // into view), and the line goes to standard error.
  void OnDeviceNotice(const platform::DEVICE_NOTICE& notice);
  // A resource message on the window's thread, which it owns: handed to the view that shows its type.
  virtual void OnResourceMessage(VMSG_PTR message);

 private:
  void CreateCommands();
  void CreateMenus();
  void CreateToolBar();
  void CreatePanes();
  void SetSplitterProportions();
  QAction* AddCommand(int command, const QString& text);
  void UpdateAdminCommands();
  // The wall shown; null, after saying so, when there is none.
  std::shared_ptr<const WALL_RESOURCE> WallOrComplain();
  void RunUnitDialog(const MAIN_FRAME_DIALOGS::UnitDialog& dialog, bool everyUnit);
  void SendWallPower(bool on);
  void RunAdministrator();
  void RunWallConfig();
  void RunInterfaceSettings();
  void RunAbout();
  void ShutDown();

  MAIN_FRAME_SERVICES services_;
  CLORQMsgBroadcaster& broadcaster_;
  std::function<void()> shutDown_;
  MAIN_FRAME_SETTINGS settings_;
  std::string layout_;
  MAIN_FRAME_DIALOGS dialogs_;
  CUnitCommandSender unitSender_;
  bool adminLoggedIn_ = false;
  bool proportionsSet_ = false;
  std::map<int, QAction*> commands_;
  QToolBar* toolBar_ = nullptr;
  QLabel* problemNotice_ = nullptr;
  CDeviceNoticeBoard* deviceNotices_ = nullptr;
  CStatusLines* problemLines_ = nullptr;
  CStatusLines* deviceLines_ = nullptr;
  QSplitter* verticalSplitter_ = nullptr;
  QSplitter* leftSplitter_ = nullptr;
  QSplitter* rightSplitter_ = nullptr;
  QTabWidget* leftTabs_ = nullptr;
  QTabWidget* bottomTabs_ = nullptr;
  CZEMBView* wallView_ = nullptr;
  CZEMBSignalView* signalView_ = nullptr;
  CZEMBResourceTreeView* sceneTree_ = nullptr;
  CZEMBResourceTreeView* schemeTree_ = nullptr;
  CZEMBResourceListView* matrixList_ = nullptr;
  CZEMBLogoView* logoView_ = nullptr;
};
