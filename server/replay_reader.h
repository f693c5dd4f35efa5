#pragma once
// The start's replay reads every stored resource of each type for the observers, which build their state
// from them (the signal-path graph, the wall engines). The reading runs on a thread of its own, one type after
// another in the order the observers take them, on one connection per provider in one read transaction,
// while the observers build from the types read before: reading the store and building from it overlap.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/lorq_resource.h"
#include "resdb/resdb_provider.h"

class CReplayReader {
 public:
  // Starts reading the types, in order, from every provider.
  CReplayReader(std::vector<std::shared_ptr<CResDB>> providers, std::vector<std::int32_t> types);
  // Waits for the reading to end.
  ~CReplayReader();
  CReplayReader(const CReplayReader&) = delete;
  CReplayReader& operator=(const CReplayReader&) = delete;

  // The records of the type at position i of the types, once read (each is taken once); what reading them
  // threw is thrown here.
  LORQ_RESOURCE_LIST Take(std::size_t i);

 private:
  void Read();

  const std::vector<std::shared_ptr<CResDB>> providers_;
  const std::vector<std::int32_t> types_;
  std::mutex mutex_;
  std::condition_variable read_;
  std::vector<LORQ_RESOURCE_LIST> records_;  // by position in types_
  std::size_t done_ = 0;                     // the types read so far
  std::exception_ptr failure_;
  std::thread thread_;  // last: started once every other member is made
};
