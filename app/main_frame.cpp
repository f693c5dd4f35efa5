#include "app/main_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QStatusBar>

#include <utility>

#include "platform/problem_report.h"
#include "server/msg_broadcaster.h"

namespace {

// A server message on its way to the window's thread; a message whose event is never delivered (the
// window went first) is deleted with the event.
class ServerMessageEvent : public QEvent {
 public:
  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  ServerMessageEvent(ServerMessageTarget target, VMSG_PTR message)
      : QEvent(EventType()), target(target), message(std::move(message)) {}

  ServerMessageTarget target;
  VMSG_PTR message;
};

}  // namespace

CMainFrame::CMainFrame(CLORQMsgBroadcaster& broadcaster, std::function<void()> shutDown)
    : broadcaster_(broadcaster), shutDown_(std::move(shutDown)), problemNotice_(new QLabel(this)) {
  problemNotice_->setObjectName("problemNotice");
  problemNotice_->setWordWrap(true);
  problemNotice_->setTextFormat(Qt::PlainText);
  problemNotice_->setStyleSheet("QLabel { color: #8a1c00; }");
  problemNotice_->hide();
  statusBar()->addWidget(problemNotice_, 1);
  broadcaster_.SetMessageSink(this);
  // Problems come from any thread, also those reported before the window existed; the window shows them
  // on its own thread.
  platform::SetProblemListener([this](const std::string& problem) {
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(problem)] { ShowProblem(text); }, Qt::QueuedConnection);
  });
}

CMainFrame::~CMainFrame() {
  platform::SetProblemListener({});
  ShutDown();
}

void CMainFrame::ShowProblem(const QString& problem) {
  QString text = problemNotice_->text();
  if (!text.isEmpty()) text += '\n';
  problemNotice_->setText(text + problem);
  problemNotice_->show();
}

void CMainFrame::OnServerMessage(VMSG_PTR& message) {
  const ServerMessageTarget target = ForwardTargetOf(*message);
  if (target == ServerMessageTarget::kNone) return;
  QCoreApplication::postEvent(this, new ServerMessageEvent(target, std::move(message)));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  ShutDown();
  QMainWindow::closeEvent(event);
}

void CMainFrame::customEvent(QEvent* event) {
  if (event->type() != ServerMessageEvent::EventType()) {
    QMainWindow::customEvent(event);
    return;
  }
  auto* serverEvent = static_cast<ServerMessageEvent*>(event);
  if (serverEvent->target == ServerMessageTarget::kMainFrame) {
    OnResourceMessage(std::move(serverEvent->message));
  } else {
    OnWallViewMessage(std::move(serverEvent->message));
  }
}

// The resource views and the wall view come with the operator interface; until then the messages are
// only released.
void CMainFrame::OnResourceMessage(VMSG_PTR) {}
void CMainFrame::OnWallViewMessage(VMSG_PTR) {}

void CMainFrame::ShutDown() {
  if (!shutDown_) return;
  auto shutDown = std::exchange(shutDown_, nullptr);
  shutDown();
  // The broadcaster's thread has stopped; no delivery can reach this window any more.
  broadcaster_.SetMessageSink(nullptr);
}
