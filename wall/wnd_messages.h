#pragma once
// The messages that report window changes to the operator window, and the copy of a window's routes they
// carry. A builder makes the message on the heap; it then has one owner at a time (the builder, an
// operation's message list, the broadcaster, the operator window), and whoever does not hand it on
// deletes it.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/window_records.h"
#include "server/messages.h"

struct INNER_LORQ_WINDOW;
class IMsgPoster;

// The routes as messages, window copies and results report them. For windows of the processor kinds and
// of the multi-device wall: one road per distinct processor input and source, from the source to that
// input, with the hops on the way (processor boards and unused processor outputs left out, audio matrix
// nodes folded into their processor). For other windows a plain copy.
SPATH_ROAD_LIST CopyRoutesForReport(const SPATH_ROAD_LIST& roads, std::int32_t kind);

// The window as messages and results carry it: its fields with the routes as reported.
std::shared_ptr<LORQ_WINDOW> ReportedWindowCopy(const INNER_LORQ_WINDOW& window);
std::shared_ptr<LORQ_BASE_WINDOW> ReportedBaseCopy(const LORQ_BASE_WINDOW& window);

// wall is the OID of the wall's resource (empty for an engine without one).
std::unique_ptr<MSG_OPEN_WND> BuildOpenWndMsg(const std::string& wall, const INNER_LORQ_WINDOW& window);
// The window keeps the id of the window it replaces.
std::unique_ptr<MSG_REPLACED_WND> BuildReplacedWndMsg(const std::string& wall, const INNER_LORQ_WINDOW& window,
                                                      const std::string& reqtext);
std::unique_ptr<MSG_MOVE_WND> BuildMoveWndMsg(const std::string& wall, const INNER_LORQ_WINDOW& window);
std::unique_ptr<MSG_CLOSE_WND> BuildCloseWndMsg(const std::string& wall, const LORQ_WINDOW& window);
// kinds: the window kinds whose devices were cleared as a whole.
std::unique_ptr<MSG_CLEAR_WND> BuildClearWndMsg(const std::string& wall, std::set<std::int32_t> kinds);
std::unique_ptr<MSG_CHANGE_WND_STYLE> BuildChangeWndStyleMsg(const std::string& wall, std::int32_t handle,
                                                             std::int32_t style, std::int32_t mask);
std::unique_ptr<MSG_AUDIO_VOLUME_CHANGED> BuildAudioVolumeMsg(const std::string& wall, std::int32_t handle,
                                                              std::uint16_t volume);
// 0x10904 when a processor's display came online, 0x10905 when it went offline.
std::unique_ptr<DISPLAY_DEVICE_ON_OFFLINE_MSG> BuildDisplayOnOfflineMsg(bool online, const std::string& device,
                                                                        const std::string& eventTime,
                                                                        std::vector<GRID_POINT> cells);

// Posts one message at once; a message the broadcaster does not take is deleted here.
void PostWndMsg(IMsgPoster& poster, VMSG_PTR message);
// Posts an operation's messages in one list; what is not taken is deleted with the list.
void PostWndMsgList(IMsgPoster& poster, VMSG_LIST& messages);
