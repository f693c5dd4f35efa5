/*
 * Builds the main window and carries events from other threads into it. The constructor creates
 * the actions, then the menus and tool bar that use them, then the panes, and registers the window
 * as listener last, when the widgets those calls reach exist. Server messages arrive on the
 * broadcaster's thread and are posted as events, which customEvent unpacks and OnResourceMessage
 * gives to the view for their type. Problems and device notices cross over as queued calls in the
 * same way. ShutDown runs once, from closing or from destruction, while the widgets are still
 * there.
 */
#include "gui/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include <cstdio>
#include <optional>
#include <utility>

#include "core/group_record.h"
#include "core/shown_name.h"
#include "core/type_codes.h"
#include "gui/device_notice_board.h"
#include "gui/logo_view.h"
#include "gui/main_frame_icons.h"
#include "gui/resource_list_view.h"
#include "gui/resource_tree_view.h"
#include "gui/signal_view.h"
#include "gui/status_lines.h"
#include "gui/ui_text.h"
#include "gui/view_ids.h"
#include "gui/wall_view.h"
#include "platform/problem_report.h"
#include "platform/text.h"
#include "server/msg_broadcaster.h"

namespace {

constexpr std::size_t kMaxTitleChars = 127;
// In pixels; the style sheet uses it as both least and greatest width, so all buttons are equally
// wide whatever their caption.
constexpr int kToolButtonWidth = 80;
// The lines of problems and device faults the status bar shows at once; more scroll in its fixed height.
constexpr int kStatusLines = 3;

// A resource message on its way to the window's thread; one whose event is never delivered (the window
// went first) is deleted with the event.
class ResourceMessageEvent : public QEvent {
 public:
  // The type number is registered once, at the first call, and then stays the same. That call may
  // come from either thread, which the initialization of a function's static allows.
  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  explicit ResourceMessageEvent(VMSG_PTR message) : QEvent(EventType()), message(std::move(message)) {}
  VMSG_PTR message;
};

// One tool-bar button: its caption is picked by the interface language, but its tip is shown as it
// stands in either language.
struct TOOL_BUTTON {
  int command;
  UI_TEXT_PAIR text;
  const char* tip;
};

// In tool-bar order.
constexpr TOOL_BUTTON kToolButtons[] = {
    {cmd::kAdministrator, {"管理员", "Admin"}, "管理员"},
    {cmd::kWallConfig, {"拼墙配置", "Wall Set"}, "拼接配置"},
    {cmd::kAddrSetting, {"地址设置", "Addr Set"}, "地址设置"},
    {cmd::kEdgeBlending, {"边缘融合", "Edge Fusion"}, "边缘融合"},
    {cmd::kParamAdjust, {"参数调整", "Param Set"}, "参数调整"},
    {cmd::kFunctionSettings, {"功能设置", "Function Set"}, "功能设置"},
    {cmd::kSpecialJoint, {"异型拼接", "Deformation Splicing"}, "异型拼接"},
    {cmd::kColorRevise, {"色温修正", "CCT Set"}, "色温修正"},
    {cmd::kRemoteControl, {"遥控器", "IR Controller"}, "遥控器"},
    {cmd::kBarWallPowerOn, {"整墙开机", "PowerOn"}, "整墙开机"},
    {cmd::kBarWallPowerOff, {"整墙关机", "PowerOff"}, "整墙关机"},
    {cmd::kSubtitle, {"飞行字幕", "Subtitle"}, "飞行字幕"},
    {cmd::kLanguage, {"语言切换", "Language"}, "语言切换"},
};

constexpr UI_TEXT_PAIR kSignalTab{"信号源", "Signal"}, kSceneTab{"场景", "Scene"}, kSchemeTab{"轮询", "Scheme"},
    kMatrixTab{"矩阵配置", "Matrix"};

// The resource type of what a device notice names; 0 for a matrix model, which is named by itself.
std::int32_t NoticeRecordType(platform::DeviceKind kind) {
  // There is no default case, so that a compiler can warn when a new kind is not handled; the
  // return after the switch serves values outside the enumeration.
  switch (kind) {
    case platform::DeviceKind::kWall: return restype::kWall;
    case platform::DeviceKind::kMatrix: return restype::kMatrix;
    case platform::DeviceKind::kScene: return restype::kScene;
    case platform::DeviceKind::kMatrixModel: return 0;
  }
  return 0;
}

}  // namespace

// A group is judged by its leaf type: a group whose leaf is kScene belongs to the scene tree, just
// as a scene does. The result is kNone for a message that is no MSG_RESOURCE, has no record, or
// has a type that no view here shows, such as a wall. A record that claims to be a group but does
// not cast to one also gives kNone.
ResourceViewKind ResourceViewOf(const VMSG& message) {
  const auto* resource = dynamic_cast<const MSG_RESOURCE*>(&message);
  if (!resource || !resource->resource) return ResourceViewKind::kNone;
  std::int32_t type = resource->resource->type;
  if (type == restype::kGroup) {
    const auto* group = RecordCast<GROUP_RESOURCE>(resource->resource.get());
    if (!group) return ResourceViewKind::kNone;
    type = group->leaf;
  }
  switch (type) {
    case restype::kSignal: return ResourceViewKind::kSignals;
    case restype::kScene: return ResourceViewKind::kScenes;
    case restype::kScheme: return ResourceViewKind::kSchemes;
    case restype::kMatrix: return ResourceViewKind::kMatrices;
    default: return ResourceViewKind::kNone;
  }
}

// services.views.units and services.sleeper are dereferenced in the initializer list, so neither
// may be null. The notifier must be set too when the layout name is unknown.
CMainFrame::CMainFrame(const MAIN_FRAME_SERVICES& services, CLORQMsgBroadcaster& broadcaster,
                       std::function<void()> shutDown, const MAIN_FRAME_SETTINGS& settings)
    : services_(services),
      broadcaster_(broadcaster),
      shutDown_(std::move(shutDown)),
      settings_(settings),
      unitSender_(*services.views.units, *services.sleeper) {
  // layout_ holds the layout really in use, while settings_.layout keeps what was asked for. It
  // must be settled before CreatePanes, which reads it.
  layout_ = settings_.layout;
  if (layout_ != kLayoutUi1 && layout_ != kLayoutUi2) {
    // Another layout would show no signal view, and nothing could be dragged onto the wall.
    services_.views.notifier->DebugOutput("Unknown interface layout \"" + layout_ + "\": using " + kLayoutUi2 + "\n");
    layout_ = kLayoutUi2;
  }
  setWindowTitle(QString::fromStdString(std::string(platform::CutToCodePoints(settings_.title, kMaxTitleChars))));
  setWindowIcon(ProgramIcon());
  // Gives CreatePanes a size to work out the first splitter positions from.
  resize(1280, 800);
  // The commands come first: the menus and the tool bar look them up in commands_ with [], which
  // would insert a null action for a missing number.
  CreateCommands();
  CreateMenus();
  CreateToolBar();
  CreatePanes();

  statusBar()->setSizeGripEnabled(true);
  auto* ready = new QLabel("Ready", this);
  ready->setObjectName("statusText");
  statusBar()->addWidget(ready);
  problemNotice_ = new QLabel(this);
  problemNotice_->setObjectName("problemNotice");
  // Problem texts may hold characters such as "<", which must not be taken as markup.
  problemNotice_->setTextFormat(Qt::PlainText);
  problemNotice_->setStyleSheet("QLabel { color: #8a1c00; }");
  problemNotice_->hide();
  problemLines_ = new CStatusLines(problemNotice_, kStatusLines, this);  // its end, the latest problem, in view
  statusBar()->addWidget(problemLines_, 1);
  // The board calls this to get the name to show for a device. A type of 0 means there is no
  // stored record to look up, so the OID itself is made presentable.
  deviceNotices_ = new CDeviceNoticeBoard(services_.views.language, [this](platform::DeviceKind kind, const std::string& oid) {
    const std::int32_t type = NoticeRecordType(kind);
    if (type == 0) return ShownName(oid);
    return services_.views.resources->ShownResourceName(type, oid);
  }, this);
  deviceLines_ = new CStatusLines(deviceNotices_, kStatusLines, this);
  statusBar()->addWidget(deviceLines_, 1);
  UpdateAdminCommands();

  // From here on OnServerMessage can run on the broadcaster's thread, and it uses wallView_, so
  // the panes must exist by now.
  broadcaster_.SetMessageSink(this);
  // Problems come from any thread, also those reported before the window existed; the window shows them
  // on its own thread.
  platform::SetProblemListener([this](const platform::WORDS& problem) {
    const std::string& line = IsChineseInterface(services_.views.language) ? problem.zh : problem.en;
    // The language is chosen on the reporting thread, and the text is copied into the queued call,
    // because problem is only a reference. With this as the context object, Qt drops calls still
    // queued when the window is destroyed.
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(line)] { ShowProblem(text); }, Qt::QueuedConnection);
  });
  // The device layers tell of faults on their own threads, which never wait for the window.
  platform::SetDeviceNoticeListener([this](const platform::DEVICE_NOTICE& notice) {
    // The notice is captured by value, since the call runs after the listener has returned.
    QMetaObject::invokeMethod(this, [this, notice] { OnDeviceNotice(notice); }, Qt::QueuedConnection);
  });
}

// Both listeners are taken away first, as they capture this. ShutDown does nothing here if the
// window was closed before; otherwise it runs now, before the base class destroys the child
// widgets.
CMainFrame::~CMainFrame() {
  platform::SetDeviceNoticeListener({});
  platform::SetProblemListener({});
  ShutDown();
}

// Creates the action, owned by the frame, and enters it in commands_ under its number. Menu, tool
// bar and shortcut thus all end in OnCommand with that number. The object name is made from it
// too: command 7 would be "cmd7".
QAction* CMainFrame::AddCommand(int command, const QString& text) {
  auto* action = new QAction(text, this);
  action->setObjectName(QString("cmd%1").arg(command));
  action->setData(command);
  connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
  commands_[command] = action;
  return action;
}

QAction* CMainFrame::CommandAction(int command) const {
  // find rather than [], which would add a null entry for an unknown number and is not possible in
  // a const method.
  const auto found = commands_.find(command);
  return found == commands_.end() ? nullptr : found->second;
}

void CMainFrame::CreateCommands() {
  const std::string& language = services_.views.language;
  for (const TOOL_BUTTON& button : kToolButtons) {
    QAction* action = AddCommand(button.command, QString::fromUtf8(PickUiText(button.text, language)));
    action->setToolTip(QString::fromUtf8(button.tip));
    action->setIcon(ToolBarIcon(button.command));
  }
  // Menu commands have numbers of their own, even where a tool-bar button has the same caption, so
  // each keeps its own action and text. Their captions do not follow the interface language.
  AddCommand(cmd::kMenuAdministrator, "管理员");
  AddCommand(cmd::kMenuWallConfig, "拼墙配置")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  AddCommand(cmd::kInterfaceSettings, "界面设置");
  AddCommand(cmd::kMatrixScript, "矩阵切换脚本");
  AddCommand(cmd::kAppExit, "退出");
  AddCommand(cmd::kAppAbout, "&关于");
}

void CMainFrame::CreateMenus() {
  QMenu* system = menuBar()->addMenu("系统");
  system->addAction(commands_[cmd::kMenuAdministrator]);
  system->addSeparator();
  system->addAction(commands_[cmd::kMenuWallConfig]);
  system->addSeparator();
  system->addAction(commands_[cmd::kInterfaceSettings]);
  system->addSeparator();
  system->addAction(commands_[cmd::kMatrixScript]);
  system->addSeparator();
  system->addAction(commands_[cmd::kAppExit]);
  QMenu* help = menuBar()->addMenu("&帮助");
  help->addAction(commands_[cmd::kAppAbout]);
}

void CMainFrame::CreateToolBar() {
  toolBar_ = addToolBar("tools");
  toolBar_->setObjectName("toolBar");
  toolBar_->setMovable(false);
  toolBar_->setIconSize(QSize(kToolBarIconSize, kToolBarIconSize));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // arg replaces both places of %1, giving "min-width: 80px; max-width: 80px".
  toolBar_->setStyleSheet(QString("QToolButton { min-width: %1px; max-width: %1px; }").arg(kToolButtonWidth));
  for (const TOOL_BUTTON& button : kToolButtons) toolBar_->addAction(commands_[button.command]);
}

// A splitter numbers its panes in the order in which its children are created: the left tabs are 0
// and the logo 1, the wall view is 0 and the bottom tabs 1. SetSplitterProportions relies on that
// order, so creating them in another order would swap the sizes.
void CMainFrame::CreatePanes() {
  const VIEW_SERVICES& views = services_.views;
  const std::string& language = views.language;
  verticalSplitter_ = new QSplitter(Qt::Horizontal, this);
  verticalSplitter_->setObjectName("verticalSplitter");
  leftSplitter_ = new QSplitter(Qt::Vertical, verticalSplitter_);
  leftSplitter_->setObjectName("leftSplitter");
  leftTabs_ = new QTabWidget(leftSplitter_);
  leftTabs_->setObjectName("leftTabs");
  logoView_ = new CZEMBLogoView(settings_.logoPath, leftSplitter_);
  rightSplitter_ = new QSplitter(Qt::Vertical, verticalSplitter_);
  rightSplitter_->setObjectName("rightSplitter");
  wallView_ = new CZEMBView(views, rightSplitter_);
  wallView_->setObjectName("wallView");
  bottomTabs_ = new QTabWidget(rightSplitter_);
  bottomTabs_->setObjectName("bottomTabs");

  const bool ui1 = layout_ == kLayoutUi1;
  // This view and the next three are created without a parent; addTab below gives them one. Each
  // layout must therefore put all four on a tab page.
  signalView_ = new CZEMBSignalView(views, !ui1);
  signalView_->setObjectName("signalView");
  sceneTree_ = new CZEMBResourceTreeView(views);
  sceneTree_->setObjectName("sceneTree");
  schemeTree_ = new CZEMBResourceTreeView(views);
  schemeTree_->setObjectName("schemeTree");
  matrixList_ = new CZEMBResourceListView(views, true);
  matrixList_->setObjectName("matrixList");
  const QString signalCaption = QString::fromUtf8(PickUiText(kSignalTab, language));
  const QString sceneCaption = QString::fromUtf8(PickUiText(kSceneTab, language));
  const QString schemeCaption = QString::fromUtf8(PickUiText(kSchemeTab, language));
  const QString matrixCaption = QString::fromUtf8(PickUiText(kMatrixTab, language));
  // Both layouts make the signal view the first page of its tab widget, at the bottom in UI1 and
  // on the left in UI2, so choosing page 0 below brings it to the front.
  if (ui1) {
    leftTabs_->addTab(sceneTree_, sceneCaption);
    leftTabs_->addTab(schemeTree_, schemeCaption);
    bottomTabs_->addTab(signalView_, signalCaption);
    bottomTabs_->addTab(matrixList_, matrixCaption);
  } else {
    leftTabs_->addTab(signalView_, signalCaption);
    leftTabs_->addTab(sceneTree_, sceneCaption);
    bottomTabs_->addTab(matrixList_, matrixCaption);
    bottomTabs_->addTab(schemeTree_, schemeCaption);
  }
  leftTabs_->setCurrentIndex(0);
  bottomTabs_->setCurrentIndex(0);
  setCentralWidget(verticalSplitter_);
  SetSplitterProportions();
}

// 22 % of the width to the left panes, 70 % of each column's height to its upper pane; kept on resizing.
void CMainFrame::SetSplitterProportions() {
  // Stretch factors share out the space when the window is resized; setSizes below sets the
  // positions for the present size.
  verticalSplitter_->setStretchFactor(0, 22);
  verticalSplitter_->setStretchFactor(1, 78);
  for (QSplitter* splitter : {leftSplitter_, rightSplitter_}) {
    splitter->setStretchFactor(0, 70);
    splitter->setStretchFactor(1, 30);
  }
  // Whole-number arithmetic: a width of 1280 gives 281 and 998, and a height of 800 gives 560 and
  // 240. The splitter spreads what is left over.
  verticalSplitter_->setSizes({22 * width() / 100, 78 * width() / 100});
  for (QSplitter* splitter : {leftSplitter_, rightSplitter_}) {
    splitter->setSizes({70 * height() / 100, 30 * height() / 100});
  }
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first showing sets the proportions, now from the window's actual size. Later ones, as
  // after minimizing, must not undo splitters the operator has moved.
  if (proportionsSet_) return;
  proportionsSet_ = true;
  SetSplitterProportions();
}

// The signal view shows in either layout from the start; the panes of the tab pages not chosen read the
// store when the operator first opens them.
void CMainFrame::InitResourceViews(RESOURCE_VIEW_HANDLERS handlers) {
  signalView_->Init(restype::kSignal, nullptr);
  // Each handler moves into its view, which owns it from then on, so handlers is left with null
  // pointers.
  sceneTree_->Init(std::move(handlers.scenes), restype::kScene, false, ViewFilling::kWhenShown);
  schemeTree_->Init(std::move(handlers.schemes), restype::kScheme, false, ViewFilling::kWhenShown);
  matrixList_->Init(CZEMBResourceListView::kMatrixListMenu, restype::kMatrix, std::move(handlers.matrices), nullptr,
                    nullptr, ViewFilling::kWhenShown);
  wallView_->Init(signalView_);
}

// Problems add up, one to a line: "A" and then "B" show as "A" above "B". Nothing here removes
// earlier ones.
void CMainFrame::ShowProblem(const QString& problem) {
  QString text = problemNotice_->text();
  if (!text.isEmpty()) text += '\n';
  problemNotice_->setText(text + problem);
  problemNotice_->show();
}

void CMainFrame::OnDeviceNotice(const platform::DEVICE_NOTICE& notice) {
  // The board updates its own text and returns the line for this notice. An empty line means there
  // is nothing to report, so neither the scroll position nor standard error changes.
  const std::string line = deviceNotices_->Apply(notice);
  if (line.empty()) return;
  // The index refers to the board's lines after the change, so it is asked for only once Apply has
  // run.
  if (const std::optional<int> kept = deviceNotices_->LineToKeepInView(line)) deviceLines_->KeepLineInView(*kept);
  std::fprintf(stderr, "zemb: %s\n", line.c_str());
  std::fflush(stderr);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The server stops before the base class handles the event, while the window is still whole.
  ShutDown();
  QMainWindow::closeEvent(event);
}

void CMainFrame::ShutDown() {
  if (!shutDown_) return;
  // shutDown_ is emptied before the call, so a second ShutDown, from the destructor after a close
  // or from within the callback itself, returns at once.
  auto shutDown = std::exchange(shutDown_, nullptr);
  shutDown();
  // The broadcaster's thread has stopped; no delivery can reach this window any more.
  broadcaster_.SetMessageSink(nullptr);
}

void CMainFrame::OnServerMessage(VMSG_PTR& message) {
  switch (ForwardTargetOf(*message)) {
    case ServerMessageTarget::kMainFrame:
      // postEvent may be called from any thread and takes over the event, which in turn owns the
      // message. The move leaves message empty, whereas for kNone it stays with the caller.
      QCoreApplication::postEvent(this, new ResourceMessageEvent(std::move(message)));
      break;
    case ServerMessageTarget::kWallView: wallView_->PostWndMessage(std::move(message)); break;
    case ServerMessageTarget::kNone: break;
  }
}

void CMainFrame::customEvent(QEvent* event) {
  // The event type is the only proof that the static_cast below is right, so other custom events
  // go to the base class first.
  if (event->type() != ResourceMessageEvent::EventType()) {
    QMainWindow::customEvent(event);
    return;
  }
  // The message is moved out because Qt deletes the event after this call.
  OnResourceMessage(std::move(static_cast<ResourceMessageEvent*>(event)->message));
}

void CMainFrame::OnResourceMessage(VMSG_PTR message) {
  const ResourceViewKind kind = ResourceViewOf(*message);
  const auto& resource = static_cast<const MSG_RESOURCE&>(*message);
  // The view that shows the resource's type takes the change.
  const auto deliver = [&](auto change) {
    switch (kind) {
      case ResourceViewKind::kSignals: change(*signalView_); break;
      case ResourceViewKind::kScenes: change(*sceneTree_); break;
      case ResourceViewKind::kSchemes: change(*schemeTree_); break;
      case ResourceViewKind::kMatrices: change(*matrixList_); break;
      case ResourceViewKind::kNone: break;
    }
  };
  switch (message->code) {
    case msgcode::MESSAGE_ADD_RESOURCE: deliver([&](auto& view) { view.OnResourceAdded(resource); }); break;
    case msgcode::MESSAGE_MODIFY_RESOURCE: deliver([&](auto& view) { view.OnResourceModified(resource); }); break;
    case msgcode::MESSAGE_DELETE_RESOURCE: deliver([&](auto& view) { view.OnResourceDeleted(resource); }); break;
    default: break;  // a moved resource changes nothing shown
  }
}
