#pragma once
// What became of one matrix command that a switch writes once or, as its script's nRepeat asks, several times:
// it went when any of its copies did, as the matrix then switched. Its copies' tellers may hear later, on the
// action's looks at the link (a TCP matrix's).
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "devctrl/comm_base.h"

class CMatrixCommandOutcome {
 public:
  // Heard once, when the writer is done and every copy written was told; never for a command of which no copy
  // was written.
  using HEARD = std::function<void(bool sent)>;
  explicit CMatrixCommandOutcome(HEARD heard);

  // The teller of one more copy of the outcome's command; it passes what it hears on to also, when given.
  static CCommBase::SENT_TELLER Copy(const std::shared_ptr<CMatrixCommandOutcome>& outcome,
                                     CCommBase::SENT_TELLER also);
  // The writer writes no more copies.
  void Done();

 private:
  void Told(bool sent);
  // Under mutex_: the outcome, once it is settled and not yet heard; empty otherwise.
  HEARD Settled();

  std::mutex mutex_;
  HEARD heard_;
  std::size_t written_ = 0;
  std::size_t told_ = 0;
  bool sent_ = false;
  bool done_ = false;
};

inline CMatrixCommandOutcome::CMatrixCommandOutcome(HEARD heard) : heard_(std::move(heard)) {}

inline CCommBase::SENT_TELLER CMatrixCommandOutcome::Copy(const std::shared_ptr<CMatrixCommandOutcome>& outcome,
                                                          CCommBase::SENT_TELLER also) {
  {
    std::lock_guard lock(outcome->mutex_);
    ++outcome->written_;
  }
  return [outcome, also = std::move(also)](bool sent) {
    if (also) also(sent);
    outcome->Told(sent);
  };
}

inline void CMatrixCommandOutcome::Done() {
  HEARD heard;
  bool sent = false;
  {
    std::lock_guard lock(mutex_);
    done_ = true;
    heard = Settled();
    sent = sent_;
  }
  // Outside the lock: the hearer tells the operator.
  if (heard) heard(sent);
}

inline void CMatrixCommandOutcome::Told(bool sent) {
  HEARD heard;
  bool anySent = false;
  {
    std::lock_guard lock(mutex_);
    ++told_;
    sent_ = sent_ || sent;
    heard = Settled();
    anySent = sent_;
  }
  if (heard) heard(anySent);
}

inline CMatrixCommandOutcome::HEARD CMatrixCommandOutcome::Settled() {
  if (!done_ || written_ == 0 || told_ < written_) return {};
  return std::exchange(heard_, {});
}
