/*
 * Picks a message's receiver from its code and, for the window codes, also from its dynamic type,
 * so a window code on an object of another class goes nowhere.
 */
#include "server/messages.h"

ServerMessageTarget ForwardTargetOf(const VMSG& message) {
  using namespace msgcode;
  switch (message.code) {
    // Resource codes are routed by code alone, without a class check.
    case MESSAGE_ADD_RESOURCE:
    case MESSAGE_MODIFY_RESOURCE:
    case MESSAGE_DELETE_RESOURCE:
    case MESSAGE_MOVE_RESOURCE:
      return ServerMessageTarget::kMainFrame;
    case MESSAGE_OPEN_WINDOW:
      // MSG_REPLACED_WND derives from MSG_OPEN_WND, so it would pass this cast too.
      return dynamic_cast<const MSG_OPEN_WND*>(&message) ? ServerMessageTarget::kWallView : ServerMessageTarget::kNone;
    case MESSAGE_MOVE_WINDOW:
      return dynamic_cast<const MSG_MOVE_WND*>(&message) ? ServerMessageTarget::kWallView : ServerMessageTarget::kNone;
    case MESSAGE_CLOSE_WINDOW:
      return dynamic_cast<const MSG_CLOSE_WND*>(&message) ? ServerMessageTarget::kWallView : ServerMessageTarget::kNone;
    case MESSAGE_REPLACED_WINDOW:
      return dynamic_cast<const MSG_REPLACED_WND*>(&message) ? ServerMessageTarget::kWallView
                                                            : ServerMessageTarget::kNone;
    case MESSAGE_CLEAR_WINDOW:
      return dynamic_cast<const MSG_CLEAR_WND*>(&message) ? ServerMessageTarget::kWallView : ServerMessageTarget::kNone;
    // MESSAGE_CHANGE_WINDOW_STYLE ends here as well.
    default:
      return ServerMessageTarget::kNone;
  }
}
