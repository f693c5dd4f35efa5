#include "server/replay_reader.h"

#include <utility>

#include "server/provider_calls.h"

namespace {
// Every stored resource of a type, signals of every output kind included: observers build their whole
// state from the replay.
constexpr int kReplayOutputFlags = 0;
}  // namespace

CReplayReader::CReplayReader(std::vector<std::shared_ptr<CResDB>> providers, std::vector<std::int32_t> types)
    : providers_(std::move(providers)), types_(std::move(types)), records_(types_.size()), thread_([this] { Read(); }) {}

CReplayReader::~CReplayReader() { thread_.join(); }

LORQ_RESOURCE_LIST CReplayReader::Take(std::size_t i) {
  std::unique_lock lock(mutex_);
  read_.wait(lock, [&] { return done_ > i || failure_; });
  if (done_ <= i) std::rethrow_exception(failure_);
  return std::move(records_[i]);
}

void CReplayReader::Read() {
  // The reading never waits for the observers, so that the transaction it holds ends whatever they do.
  std::vector<provider::Connection> connections;
  for (const auto& source : providers_) connections.push_back(provider::OpenConnection(*source));
  try {
    for (std::size_t i = 0; i < types_.size(); ++i) {
      LORQ_RESOURCE_LIST stored;
      for (std::size_t p = 0; p < providers_.size(); ++p) {
        provider::ListByOutput(*providers_[p], connections[p], types_[i], kReplayOutputFlags, stored);
      }
      {
        std::lock_guard lock(mutex_);
        records_[i] = std::move(stored);
        ++done_;
      }
      read_.notify_all();
    }
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    read_.notify_all();
  }
  for (std::size_t p = 0; p < providers_.size(); ++p) provider::CloseConnection(*providers_[p], connections[p]);
}
