/*
 * Sets up a resource manager whose store, message poster and observers can all be inspected from a
 * test. The fixture constructor resets the shared fake store, declares the two root groups and
 * loads the providers; Observe then hands recording observers over to the manager. When a change
 * is made, each recording observer samples the store, the poster and the current action for every
 * record and adds the result to one common log, from which tests read the order across observers.
 */
#pragma once
// A resource manager over the fake provider, with a recording poster, and observers that note what they
// were handed and in what state the store and the poster were at that moment.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/group_record.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/option_file.h"
#include "core/wall_records.h"
#include "fake_provider.h"
#include "platform/device_action.h"
#include "test_support.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"

struct ObservedCall {
  std::string observer;
  std::string oid;
  bool inStore = false;  // the record (by OID and type) was in the committed store
  int postsBefore = 0;   // posts the poster had taken before the call
  std::uint64_t action = 0;  // the operator action under way (platform/device_action.h), 0 outside any
};

class ObserverLog {
 public:
  // The lock lets observers write from whichever thread the manager calls them on.
  void Add(ObservedCall call) {
    std::lock_guard guard(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<ObservedCall> Calls() {
    std::lock_guard guard(mutex_);
    // Returns a copy, so a caller can walk the calls without holding the lock while more are
    // added.
    return calls_;
  }
  // "observer:oid" in call order.
  std::vector<std::string> Sequence() {
    std::vector<std::string> sequence;
    // Goes through Calls, which takes the lock; holding mutex_ here as well would lock it twice on
    // one thread.
    for (const auto& call : Calls()) sequence.push_back(call.observer + ":" + call.oid);
    return sequence;
  }

 private:
  std::mutex mutex_;
  std::vector<ObservedCall> calls_;
};

class RecordingObserver : public IRESOURCEDELEGATE {
 public:
  RecordingObserver(std::string name, ObserverLog& log, RecordingPoster& poster)
      : name_(std::move(name)), log_(log), poster_(poster) {}
  void Invoke(const LORQ_RESOURCE_LIST& resources) override {
    for (const auto& resource : resources) {
      int posts;
      {
        // The poster's lock covers only this read and is released before the store and the log are
        // used, so the locks are not nested.
        std::lock_guard guard(poster_.mutex);
        posts = poster_.posts;
      }
      const platform::DeviceAction* action = platform::DeviceAction::Current();
      // The state is sampled inside the call because it may change right afterwards. No current
      // action gives a null pointer, which is noted as 0.
      log_.Add({name_, resource->oid, Fake().Has(resource->type, resource->oid), posts, action ? action->Id() : 0});
      received.push_back(resource);
    }
  }
  // Not guarded by a lock, unlike the log, so it is to be read once the change has returned.
  LORQ_RESOURCE_LIST received;

 private:
  std::string name_;
  ObserverLog& log_;
  RecordingPoster& poster_;
};

// An observer that runs the test's function.
class FunctionObserver : public IRESOURCEDELEGATE {
 public:
  explicit FunctionObserver(std::function<void(const LORQ_RESOURCE_LIST&)> onChange) : onChange_(std::move(onChange)) {}
  void Invoke(const LORQ_RESOURCE_LIST& resources) override { onChange_(resources); }

 private:
  std::function<void(const LORQ_RESOURCE_LIST&)> onChange_;
};

inline std::shared_ptr<SIGNAL_RESOURCE> MakeSignal(const std::string& name, std::int32_t output,
                                                   const char* command = nullptr) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = "ZEMB_SIGNAL." + name;
  signal->name = name;
  signal->type = restype::kSignal;
  signal->output = output;
  // A null command leaves the entry out, while an empty string creates an empty one; the addition
  // tests tell the two apart.
  if (command) signal->extra["command"] = command;
  return signal;
}

inline std::shared_ptr<WALL_RESOURCE> MakeWall(const std::string& name) {
  auto wall = std::make_shared<WALL_RESOURCE>();
  wall->oid = "ZEMB_VWALL." + name;
  wall->name = name;
  wall->type = restype::kWall;
  return wall;
}

inline std::shared_ptr<GROUP_RESOURCE> MakeGroup(const std::string& oid, std::int32_t leaf) {
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->oid = oid;
  group->name = oid;
  group->type = restype::kGroup;
  // The type of the resources the group holds; the record's own type is kGroup.
  group->leaf = leaf;
  return group;
}

inline constexpr const char* kSignalRoot = "ZEMB_SIGNAL.ROOT.ID";
inline constexpr const char* kWallRoot = "ZEMB_VWALL.ROOT.ID";

class ResourceMgrFixture : public ::testing::Test {
 protected:
  ResourceMgrFixture() : manager(MakeFakeProvider, poster) {
    // The fake store is shared by all tests of the process, so it is emptied before the roots are
    // declared and the providers loaded.
    ResetFake();
    Fake().groupLeaf[kSignalRoot] = restype::kSignal;
    Fake().groupLeaf[kWallRoot] = restype::kWall;
    manager.LoadProviders();
  }
  ~ResourceMgrFixture() override { ResetFake(); }

  // Ownership passes to the manager, and the returned reference is valid only as long as the
  // manager keeps the observer.
  RecordingObserver& Observe(ResourceChange change, std::int32_t type, const std::string& name) {
    auto observer = std::make_unique<RecordingObserver>(name, log, poster);
    RecordingObserver& ref = *observer;
    switch (change) {
      case ResourceChange::kAdd:
        manager.AddAddObserver(type, std::move(observer));
        break;
      case ResourceChange::kModify:
        manager.AddModifyObserver(type, std::move(observer));
        break;
      case ResourceChange::kDelete:
        manager.AddDeleteObserver(type, std::move(observer));
        break;
    }
    return ref;
  }
  // Lets the manager read the incompatible applications from an option file holding these names.
  void LoadIncompatibleApps(const std::vector<std::string>& names) {
    test_support::TempFolder folder;
    const auto file = folder.Path() / "SERVERCONFIG.xml";
    std::ofstream out(file);
    out << "<serverconfig><config><item oid=\"IncompatibleApplications\"><app>";
    for (const auto& name : names) out << "<item>" << name << "</item>";
    out << "</app></item></config></serverconfig>";
    // Closing flushes the text, so the manager finds the complete file when it reads it below.
    out.close();
    const auto previous = GetOptionFilePath();
    SetOptionFilePath(file);
    manager.LoadIncompatibleApps();
    // The option file path lies outside the fixture and outlasts it, so the earlier one is put
    // back for later tests.
    SetOptionFilePath(previous);
  }
  static std::vector<std::uint32_t> Codes(const RESOURCE_OPRESULT_LIST& results) {
    std::vector<std::uint32_t> codes;
    for (const auto& item : results) codes.push_back(item.result.code);
    return codes;
  }

  // The order of these members matters: the manager owns observers that refer to the poster and
  // the log, and being declared last it is destroyed first.
  RecordingPoster poster;
  ObserverLog log;
  CLORQResourceMgr manager;
};
