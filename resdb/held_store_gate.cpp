#include "resdb/held_store_gate.h"

#include <utility>

#include "platform/problem_report.h"

namespace resdb {
HeldStoreGate::HeldStoreGate(std::shared_ptr<StoreCheck> check, std::string path,
                             std::optional<platform::FILE_ID> held)
    : check_(std::move(check)), path_(std::move(path)), held_(held) {}

bool HeldStoreGate::StillHeld() {
  if (!held_) return true;
  if (!lost_.load(std::memory_order_acquire) && platform::FileIdAt(path_) == held_) return true;
  // Once lost, for the rest of the run, also when the path names the held file again: connections opened
  // meanwhile are on whatever file it named then.
  if (!lost_.exchange(true)) platform::ReportProblem(StoreMovedWords(path_));
  return false;
}

platform::WORDS StoreMovedWords(const std::string& path) {
  return {"the store " + path + " was moved or replaced while the program ran: nothing more is saved in this run; " +
              "restart the program",
          "存储 " + path + " 在本程序运行时被移走或替换，本次运行不再保存任何修改；请重新启动本程序"};
}
}  // namespace resdb
