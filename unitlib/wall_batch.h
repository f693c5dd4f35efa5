#pragma once
// Per-thread command batches of a wall: a thread opens one, the switching, channel-loading and window-image
// operations queue their unit commands in it instead of sending, and ending it sends the queues kind by kind
// in the fixed order 6, 5, 0, 1, 2, 8, 4, 3, 7, writes each command's outcome into the result item its caller
// gave, and reports the units whose commands succeeded.
#include <cstdint>

#include "unitlib/cube_wall.h"

class CCubeLibrary;

// {0, 0x30001}; {0x100e, 0x30001} when the calling thread has a batch on the wall and force is false. With
// force, the open batch is dropped unsent.
RESULT_PAIR BeginWallBatch(CUBE_WALL& wall, bool force);
// {0x100d, 0x30001} when the calling thread has no batch on the wall (units untouched); otherwise sends it,
// adds the positions of the units whose commands succeeded to units and {0, 0x30001}. With final, the units
// of the set are then synchronised and the set emptied.
RESULT_PAIR EndWallBatch(CCubeLibrary& library, CUBE_WALL& wall, bool final, CUBE_POSITION_SET& units);
// Appends the command to the calling thread's batch; false (command untouched) when the thread has none.
bool QueueWallCommand(CUBE_WALL& wall, CUBE_BATCH_KIND kind, CUBE_QUEUED_COMMAND& command);
bool HasWallBatch(CUBE_WALL& wall);

// Sends one kind's queue. Serial units first, one at a time: 08LCD units are sent to, every other serial
// unit is exchanged and its reply checked, as the unbatched operations do; then the controller-service units
// as one request per transport. replyFlag receives the reply flag of the last command handled.
RESULT_PAIR ExecuteBatchKind(CUBE_COMMAND_BATCH& batch, CUBE_POSITION_SET& units, CUBE_WALL& wall, std::int32_t kind,
                             std::int32_t& replyFlag);
