/*
 * Gathers the outcomes of one switch's commands and writes them as one text in the destructor. The
 * tellers share ownership, so the last one released triggers the writing.
 */
#include "devctrl/matrix_switch_log.h"

#include <sstream>
#include <utility>

#include "devctrl/matrix_commands.h"
#include "server/debug_log.h"

CMatrixSwitchLog::CMatrixSwitchLog(std::shared_ptr<CDebugLog> log, const char* word)
    : log_(std::move(log)), word_(word) {}

// Needs no lock: no teller is left that could change a line.
CMatrixSwitchLog::~CMatrixSwitchLog() {
  auto text = std::make_unique<std::ostringstream>();
  for (const LINE& line : lines_) *text << '\n' << word_ << (line.sent ? "(ok): " : "(failed): ") << line.command;
  if (leftOut_ > 0) *text << "\n\u2026 " << leftOut_ << " more lines left out";
  log_->LogStream(text);
}

CCommBase::SENT_TELLER CMatrixSwitchLog::Add(std::string_view command) {
  std::lock_guard lock(mutex_);
  if (lines_.size() >= kLoggedCommandLines) {
    ++leftOut_;
    return {};
  }
  lines_.push_back({MatrixCommandLogged(command)});
  // Keeps an index, since a reference would dangle when lines_ grows.
  return [log = shared_from_this(), index = lines_.size() - 1](bool sent) {
    std::lock_guard lock(log->mutex_);
    log->lines_[index].sent = sent;
  };
}
