#pragma once
// The debug log's lines of one switch or release: each command with what became of it ("switch(ok): 31 56 31
// 2E", "switch(failed): ..."), at most kLoggedCommandLines of them and then a count of those left out. The
// lines are written together once every command's outcome is known: a TCP matrix's only once the operator
// action's pauses after it, or its end, have shown whether it arrived.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "devctrl/comm_base.h"

class CDebugLog;

class CMatrixSwitchLog : public std::enable_shared_from_this<CMatrixSwitchLog> {
 public:
  // word: "switch" or "release".
  CMatrixSwitchLog(std::shared_ptr<CDebugLog> log, const char* word);
  // Writes the lines into the log.
  ~CMatrixSwitchLog();
  CMatrixSwitchLog(const CMatrixSwitchLog&) = delete;
  CMatrixSwitchLog& operator=(const CMatrixSwitchLog&) = delete;

  // The next command's line, and what hears its outcome (the line keeps this log until it is told); empty for a
  // line left out.
  CCommBase::SENT_TELLER Add(std::string_view command);

 private:
  struct LINE {
    std::string command;  // as logged
    bool sent = true;
  };
  std::shared_ptr<CDebugLog> log_;
  const char* word_;
  std::mutex mutex_;
  std::vector<LINE> lines_;
  std::size_t leftOut_ = 0;
};
