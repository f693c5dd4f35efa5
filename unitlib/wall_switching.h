#pragma once
// Switching a unit's inner and loop inputs and releasing them, window-image operations on the units a window
// covers, and the loop configuration of LCD units. Inner switches and window-image operations are queued in
// the calling thread's batch when it has one; everything else is sent at once.
#include <chrono>
#include <cstdint>
#include <string>

#include "unitlib/cube_wall.h"

class CCubeLibrary;

inline constexpr std::chrono::milliseconds kLoopSwitchPause{100};
// Window ids with this bit name a loop input: switching one records its real input and sends nothing.
inline constexpr std::int32_t kLoopInputBit = 0x80;

// The channel that an input kind stands for on a serial unit: the LCD table (LCD units and the 08LCD models)
// maps 240..244 to the loop kinds 9, 25, 41, 57, 73; the other units' table maps 4 to 0 and 5 to 1. Other
// kinds are their own channel.
std::int32_t SerialChannelOfKind(bool lcdTable, std::int32_t inputKind);

// {0, 0x30001} (also for units not on the serial service, which are not switched); {0x100c, 0x30001} for no
// unit at the position; else the exchange's or the reply check's result.
RESULT_PAIR WallSwitchInner(CCubeLibrary& library, CUBE_POSITION position, CUBE_WALL& wall, std::int32_t source,
                            std::int32_t window, std::int32_t inputKind, RESULT_ITEM& item);
// A window id with bit 7 is recorded as a loop input standing for source; any other is sent to serial units
// after a pause of 100 ms. {0, 0x30001}, {0x100c, 0x30001}, or {1, 0x30001} when the send failed.
RESULT_PAIR WallSwitchLoop(CCubeLibrary& library, CUBE_POSITION position, CUBE_WALL& wall, std::int32_t windowId,
                           std::int32_t source, RESULT_ITEM& item);
// {0, 0x30001} or {0x100c, 0x30001}; nothing is sent.
RESULT_PAIR WallReleaseInner(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION position);
RESULT_PAIR WallReleaseLoop(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION position);
// "WinLock" and "WinUnock" do nothing; a name that is not a parameter name gives {0x1012, 0x30001}.
RESULT_PAIR WallWinImageOperate(CCubeLibrary& library, RESULT_ITEM& item, CUBE_WALL& wall, std::int32_t windowId,
                                const CUBE_POSITION_LIST& positions, const std::string& operation);
// Tally over the configured units: {3} for none, {0} all succeeded (non-LCD units count as done), {1} some
// failed, {2} all failed; module 0x30001. A missing unit or a failed exchange is a failure with its item.
RESULT_PAIR WallSetQEBLoopConfiguration(CCubeLibrary& library, CUBE_WALL& wall, const CUBE_LOOP_CONFIG& config,
                                        RESULT_LIST& nested);
