#pragma once
// The operator's main window. Until the operator interface is built it is a plain main window: it takes the
// server's messages from the broadcaster, shows the problems the program reports (files it cannot use) in a
// notice that blocks nothing, and runs the server's shut-down when it closes.
#include <QMainWindow>

#include <functional>

#include "server/messages.h"

class CLORQMsgBroadcaster;
class QLabel;

class CMainFrame : public QMainWindow, public IServerMessageSink {
 public:
  // shutDown runs once, when the window closes (or, at the latest, when it is destroyed), before any of
  // its widgets is destroyed.
  CMainFrame(CLORQMsgBroadcaster& broadcaster, std::function<void()> shutDown);
  ~CMainFrame() override;

  // The broadcaster's forwarding step, run on the broadcaster's thread: the messages the window handles
  // are handed to the window's thread; the others stay with the broadcaster, which deletes them.
  void OnServerMessage(VMSG_PTR& message) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void customEvent(QEvent* event) override;
  // Adds a reported problem to the notice and shows it; on the window's thread.
  void ShowProblem(const QString& problem);
  // Called on the window's thread with each forwarded message, which they own.
  virtual void OnResourceMessage(VMSG_PTR message);
  virtual void OnWallViewMessage(VMSG_PTR message);

 private:
  void ShutDown();

  CLORQMsgBroadcaster& broadcaster_;
  std::function<void()> shutDown_;
  QLabel* problemNotice_;
};
