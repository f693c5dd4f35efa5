// The reply operations of the third-generation line: the controller service's reply items to result pairs.
#include "unitproto/cube_packet.h"
#include "unitproto/cube_results.h"
#include "unitproto/zuk3_projector.h"

// Reduces reply items to one result pair per unit or batch key. A nonzero item status becomes the
// result as it stands, an incomplete item counts as too short, and only then is the payload looked
// at. ParseReplyList checks that payload against an expected code, while the batch and command
// operations read it through ServiceStatusOrPayload.
RESULT_PAIR CProjectorZUK3::ServiceStatusOrPayload(const ZUK3_REPLY_ITEM& item, bool checkItems) const {
  if (item.status != 0) return {item.status, cube_module::kService};
  // A reply payload holds at least its code, length and status: an empty one is as short as any.
  if (!item.whole || item.payload.empty()) return CubeResult(cube_code::kReplyTooShort);
  RESULT_PAIR result;
  std::span<const std::uint8_t> data;
  ReadServiceReply(item.payload, checkItems, result, data);
  return result;
}

bool CProjectorZUK3::ParseReplyList(const CUBE_UNIT_REPLY_MAP& replies, std::uint16_t expectedCode,
                                    CUBE_UNIT_RESULT_MAP& results) {
  // Results of an earlier call are dropped here, whereas ParseBatchReply and ParseCommandReply
  // keep entries whose keys do not recur.
  results.clear();
  for (const auto& [address, bytes] : replies) {
    const ZUK3_REPLY_ITEM item = ReadZuk3ReplyItem(bytes);
    if (item.status != 0) {
      results[address] = {item.status, cube_module::kService};
    } else if (!item.whole) {
      results[address] = CubeResult(cube_code::kReplyTooShort);
    } else {
      results[address] = ServiceReplyResult(CheckServiceReply(expectedCode, item.payload));
    }
  }
  // True means that at least one unit replied, not that any succeeded; each entry has to be
  // checked.
  return !results.empty();
}

bool CProjectorZUK3::CheckReply(std::uint16_t requestCode, std::span<const std::uint8_t> reply, RESULT_PAIR& result) {
  result = ServiceReplyResult(CheckServiceReply(requestCode, reply));
  return result.Succeeded();
}

bool CProjectorZUK3::ReadReplyPayload(std::span<const std::uint8_t> reply, bool checkItems, RESULT_PAIR& result,
                                      std::span<const std::uint8_t>& payload) {
  return ReadServiceReply(reply, checkItems, result, payload);
}

bool CProjectorZUK3::ParseBatchReply(const CUBE_BATCH_REPLY_MAP& replies, CUBE_BATCH_RESULT_MAP& results) {
  for (const auto& [key, reply] : replies) {
    // The reply's message code is stored beside its result, so the caller can still match it to
    // its command.
    results[key] = {reply.messageCode, ServiceStatusOrPayload(ReadZuk3ReplyItem(reply.reply), true)};
  }
  return !replies.empty();
}

bool CProjectorZUK3::ParseCommandReply(const CUBE_UNIT_REPLY_MAP& replies, CUBE_UNIT_RESULT_MAP& results) {
  for (const auto& [address, bytes] : replies) {
    results[address] = ServiceStatusOrPayload(ReadZuk3ReplyItem(bytes), true);
  }
  return !replies.empty();
}
