/*
 * Collects commands for a wall and sends them together when the batch ends. A batch is stored in
 * the wall under the calling thread's id, so beginning, queueing and ending must happen on the
 * same thread. Ending takes the batch out of the wall and sends it kind by kind, serial commands
 * first, then controller-service commands as one frame per transport. Outcomes return through the
 * items the commands point to, and the positions of units reached gather in a set that selects the
 * units to synchronise. batchLock covers access to the stored batches, unitLock the sending.
 */
#include "unitlib/wall_batch.h"

#include <array>

#include "unitlib/cube_library.h"
#include "unitlib/unit_settings.h"
#include "unitlib/wall_factory.h"
#include "unitproto/cube_results.h"
#include "unitproto/hestra_frames.h"
#include "unitproto/zuk3_items.h"

namespace {

// Kinds are sent in this order and not by number: kind 6 goes first, kind 7 last. A kind missing
// from the list would be queued but not sent.
constexpr std::array<std::int32_t, kCubeBatchKindCount> kFlushOrder = {6, 5, 0, 1, 2, 8, 4, 3, 7};
constexpr std::uint32_t kExchangeTimeoutMs = 10000;
constexpr std::uint32_t kNoWaitTimeoutMs = 1;
constexpr std::uint32_t kServiceTimeoutWord = 30000;
constexpr std::uint32_t kServiceNoWaitWord = 1;
// A unit address is taken apart as row * 100 + column: address 203 is row 2, column 3.
constexpr std::uint16_t kServiceRowStride = 100;

// The outcome of one command copied over the caller's item, as the unbatched operation would leave it.
void WriteOutcome(const CUBE_QUEUED_COMMAND& command, std::string_view kindName, RESULT_PAIR outcome) {
  // Replaces the whole item, its children included. The item must therefore still exist when the
  // batch is ended.
  if (command.item) *command.item = MakeUnitItem(kindName, command.unit->Name(), outcome);
}

// Pass 1: serial units one at a time. True when the queue held any.
bool SendSerialCommands(CUBE_WALL& wall, std::vector<CUBE_QUEUED_COMMAND>& queue,
                        std::string_view kindName, CUBE_POSITION_SET& units, std::int32_t& replyFlag) {
  bool any = false;
  const CUBE_SERIAL_LINE line = wall.SerialLine();
  for (CUBE_QUEUED_COMMAND& command : queue) {
    if (command.unit->LinkKind() != unit_link::kSerialService) continue;
    any = true;
    replyFlag = command.replyFlag;
    // These units are only sent to, with no reply read. Their position is not added to units
    // either, so this pass does not select them for synchronisation.
    if (IsLcd08Model(command.unit->Model())) {
      WriteOutcome(command, kindName, command.transport->Send(line.comNumber, command.request, line.setting));
      continue;
    }
    CUBE_BYTES reply;
    // A command without the reply flag still goes through the exchange, but with a limit of 1 ms
    // instead of 10 seconds.
    const std::uint32_t timeout = command.replyFlag ? kExchangeTimeoutMs : kNoWaitTimeoutMs;
    RESULT_PAIR outcome =
        command.transport->SendAndReceive(line.comNumber, command.request, 1, reply, line.setting, timeout);
    if (outcome.code == 0) {
      // Set to a failure before the check, so the command counts as successful only if CheckReply
      // overwrites it.
      outcome = CubeResult(cube_code::kSomeFailed);
      command.unit->CheckReply(0xFFFF, reply, outcome);
    }
    WriteOutcome(command, kindName, outcome);
    if (outcome.code == 0) units.insert({command.unit->Row(), command.unit->Column()});
  }
  return any;
}

// Marks every item of the group with the result.
void MarkGroup(const std::vector<CUBE_QUEUED_COMMAND*>& group, RESULT_PAIR result) {
  for (CUBE_QUEUED_COMMAND* command : group) {
    // Only the result changes; name, target and children stay as they were.
    if (command->item) command->item->result = result;
  }
}

// Pass 2: controller-service units, one request per transport. The first failing exchange ends the kind.
RESULT_PAIR SendServiceCommands(CUBE_WALL& wall, std::vector<CUBE_QUEUED_COMMAND>& queue, std::string_view kindName,
                                CUBE_POSITION_SET& units, std::int32_t& replyFlag) {
  std::map<CComBase*, std::vector<CUBE_QUEUED_COMMAND*>> groups;
  std::map<CComBase*, CUBE_KEYED_ITEM_MAP> entries;
  std::map<CComBase*, std::int32_t> groupFlags;
  std::map<std::uint32_t, CUBE_QUEUED_COMMAND*> numbered;
  std::uint32_t entryNumber = 0;
  for (CUBE_QUEUED_COMMAND& command : queue) {
    if (command.unit->LinkKind() != unit_link::kControllerService) continue;
    replyFlag = command.replyFlag;
    // The last queued command decides for the whole transport: flags 1 then 0 leave 0, and the
    // frame then carries the no-wait word.
    groupFlags[command.transport] = command.replyFlag;
    groups[command.transport].push_back(&command);
    CUBE_BYTES entry;
    AppendZuk3ItemHeader(entry, command.itemCode, static_cast<std::uint16_t>(command.request.size()));
    AppendBytes(entry, command.request);
    // Numbers run across all transports of the kind, so a number identifies one command even when
    // two commands go to the same unit. The key below must use the same number, hence the
    // increment only there.
    numbered[entryNumber] = &command;
    entries[command.transport][{entryNumber++, command.unit->UnitAddress()}] = std::move(entry);
  }
  for (auto& [transport, group] : groups) {
    const bool awaitReply = groupFlags[transport] != 0;
    CUBE_BYTES frame;
    BuildHestraParamFrame2(frame, wall.systemId, awaitReply ? kServiceTimeoutWord : kServiceNoWaitWord,
                           entries[transport]);
    CUBE_BYTES reply;
    const RESULT_PAIR exchanged = transport->ServiceFrameExchange(wall.systemId, frame, reply, 0);
    // The groups still to come are not sent, and their items keep what they held.
    if (exchanged.code != 0) {
      MarkGroup(group, exchanged);
      return exchanged;
    }
    // The service's batch reply is not split into items by this system, so an answered batch reads as
    // unreadable rather than as success.
    CUBE_BATCH_REPLY_MAP replies;
    CUBE_BATCH_RESULT_MAP results;
    if (!group.back()->unit->ParseBatchReply(replies, results)) {
      MarkGroup(group, CubeResult(cube_code::kProtocolFailed));
      return CubeResult(cube_code::kProtocolFailed);
    }
    for (const auto& [number, parsed] : results) {
      const auto found = numbered.find(number);
      // A number that is unknown or belongs to another transport's command is ignored.
      if (found == numbered.end() || found->second->transport != transport) continue;
      CUBE_QUEUED_COMMAND& command = *found->second;
      const std::uint16_t address = command.unit->UnitAddress();
      const std::string unitName = FindUnitName(wall, static_cast<std::uint8_t>(address / kServiceRowStride),
                                                static_cast<std::uint8_t>(address % kServiceRowStride));
      if (command.item) {
        // An item without children takes the result and gets one child for the unit. Otherwise the
        // first child matching kind and unit is updated, and the parent changes only on a failure,
        // so a later success does not hide an earlier one.
        if (command.item->children.empty()) {
          command.item->result = parsed.result;
          command.item->targettype = cube_module::kUnitResourceType;
          command.item->children.push_back(MakeUnitItem(kindName, unitName, parsed.result));
        } else {
          for (RESULT_ITEM& nested : command.item->children) {
            if (nested.name != kindName || nested.target != unitName) continue;
            nested.result = parsed.result;
            if (parsed.result.code != 0) command.item->result = CubeResult(cube_code::kBatchItemFailed);
            break;
          }
        }
      }
      if (parsed.result.code == 0 || !awaitReply) {
        units.insert({static_cast<std::uint8_t>(address / kServiceRowStride),
                      static_cast<std::uint8_t>(address % kServiceRowStride)});
      }
    }
  }
  return kCubeOk;
}

// Moves the batch out and erases its entry under the lock, so the caller owns it alone and
// batchLock is free again before any sending starts.
std::unique_ptr<CUBE_COMMAND_BATCH> TakeBatch(CUBE_WALL& wall) {
  std::lock_guard lock(wall.batchLock);
  const auto found = wall.batches.find(std::this_thread::get_id());
  if (found == wall.batches.end()) return nullptr;
  std::unique_ptr<CUBE_COMMAND_BATCH> batch = std::move(found->second);
  wall.batches.erase(found);
  return batch;
}

}  // namespace

RESULT_PAIR BeginWallBatch(CUBE_WALL& wall, bool force) {
  std::lock_guard lock(wall.batchLock);
  auto& slot = wall.batches[std::this_thread::get_id()];
  // With force, an open batch is replaced and its queued commands are dropped unsent.
  if (slot && !force) return CubeResult(cube_code::kBatchOpen);
  slot = std::make_unique<CUBE_COMMAND_BATCH>();
  return kCubeOk;
}

bool HasWallBatch(CUBE_WALL& wall) {
  std::lock_guard lock(wall.batchLock);
  const auto found = wall.batches.find(std::this_thread::get_id());
  return found != wall.batches.end() && found->second;
}

// The command is moved from only when true is returned. On false it is unchanged, so the caller
// can still send it directly.
bool QueueWallCommand(CUBE_WALL& wall, CUBE_BATCH_KIND kind, CUBE_QUEUED_COMMAND& command) {
  std::lock_guard lock(wall.batchLock);
  const auto found = wall.batches.find(std::this_thread::get_id());
  if (found == wall.batches.end() || !found->second) return false;
  found->second->queues[static_cast<std::size_t>(kind)].push_back(std::move(command));
  return true;
}

RESULT_PAIR ExecuteBatchKind(CUBE_COMMAND_BATCH& batch, CUBE_POSITION_SET& units, CUBE_WALL& wall, std::int32_t kind,
                             std::int32_t& replyFlag) {
  std::vector<CUBE_QUEUED_COMMAND>& queue = batch.queues[static_cast<std::size_t>(kind)];
  if (queue.empty()) return kCubeOk;
  const std::string_view kindName = BatchKindName(kind);
  // Serial failures show only in the items, since the returned result is that of the service pass.
  // replyFlag ends as the flag of the last command handled, and an empty queue leaves it alone.
  SendSerialCommands(wall, queue, kindName, units, replyFlag);
  // Service commands are sent whatever the serial commands of the kind were, so that none is dropped.
  return SendServiceCommands(wall, queue, kindName, units, replyFlag);
}

RESULT_PAIR EndWallBatch(CCubeLibrary& library, CUBE_WALL& wall, bool final, CUBE_POSITION_SET& units) {
  std::unique_ptr<CUBE_COMMAND_BATCH> batch = TakeBatch(wall);
  if (!batch) return CubeResult(cube_code::kNoBatch);
  std::lock_guard lock(wall.unitLock);
  for (const std::int32_t kind : kFlushOrder) {
    std::int32_t replyFlag = 0;
    // A kind's result is not passed on: the later kinds are sent regardless and the call returns
    // kCubeOk. Callers must read the items to learn of failures.
    ExecuteBatchKind(*batch, units, wall, kind, replyFlag);
  }
  // The set may already hold positions from earlier calls that were not final, so several batches
  // can share one synchronisation.
  if (final && !units.empty()) {
    CUBE_UNIT_TRANSPORT_MAP synchronised;
    for (const CUBE_UNIT_SLOT& slot : wall.units) {
      if (units.count({slot.unit->Row(), slot.unit->Column()})) {
        synchronised[slot.unit->UnitAddress()] = slot.transport;
      }
    }
    // Emptied once the addresses are copied, so the caller's set starts afresh for the next batch.
    units.clear();
    RESULT_LIST ignored;
    WallSynchronize(library, ignored, wall, synchronised);
  }
  return kCubeOk;
}
