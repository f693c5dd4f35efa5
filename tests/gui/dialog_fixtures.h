/*
 * Stands in for the store, the walls, the picker, the beeper and the script store behind the
 * dialogs, so a test can run dialog code in memory. A test sets the fakes' public fields first
 * (records, walls, answers, results), runs the dialog through the services struct, then reads what
 * the fakes recorded. Writes are recorded but do not change what later reads return; that takes
 * Put, or a new value in the field. The store and the walls guard their look-ups with a mutex, as
 * those may come from another thread.
 */
#pragma once
// Fakes of the dialogs' services, scenes and plans to feed them, and pictures of dialogs for a reviewer.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/scene_records.h"
#include "core/type_codes.h"
#include "gui/dialogs/dialog_services.h"
#include "gui_fixtures.h"
#include "picture_file.h"
#include "platform/text.h"

namespace gui_test {

// The store: records by OID, every write kept; safe to read from a runner thread.
class FakeSceneStore : public IResourceService {
 public:
  // The records are held by pointer, so a change made to one after the call shows here too.
  struct ADD_CALL {
    std::string group;
    LORQ_RESOURCE_LIST records;
  };
  std::vector<ADD_CALL> adds;
  std::vector<LORQ_RESOURCE_PTR> modifies;
  // Adds and modifies draw on this one queue in call order, one entry for each call and not for
  // each record.
  std::deque<RESULT_PAIR> writeResults;  // of the next adds and modifies; success once used up
  // Used up by LookUpResource alone; GetResource and EnumAllResources answer from the records
  // whatever stands here.
  std::deque<RESULT_PAIR> lookUpFailures;  // answers of the next look-ups instead of the record
  bool storeDown = false;                  // every look-up answers that no provider serves it

  // Putting a record under an OID still held replaces the old one and keeps its place in the
  // order.
  void Put(const LORQ_RESOURCE_PTR& record) {
    std::lock_guard lock(mutex_);
    if (!records_.count(record->oid)) order_.push_back(record->oid);
    records_[record->oid] = record;
  }
  void Remove(const std::string& oid) {
    std::lock_guard lock(mutex_);
    records_.erase(oid);
  }
  int Lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
  }
  // A record of another type counts as not found, and a miss raises the look-up count just as a
  // hit does.
  LORQ_RESOURCE_PTR GetResource(std::int32_t type, const std::string& oid) override {
    std::lock_guard lock(mutex_);
    ++lookups_;
    const auto found = records_.find(oid);
    return found != records_.end() && found->second->type == type ? found->second : nullptr;
  }
  RESULT_PAIR LookUpResource(std::int32_t type, const std::string& oid, LORQ_RESOURCE_PTR& found) override {
    {
      // The lock ends with this block, before the base class is called: a std::mutex must not be
      // locked twice by one thread, and GetResource locks it too.
      std::lock_guard lock(mutex_);
      found = nullptr;
      // Tested before the queue, so a store that is down uses up none of the queued failures.
      if (storeDown) return {0x1000, result_module::kServer};
      if (!lookUpFailures.empty()) {
        const RESULT_PAIR failure = lookUpFailures.front();
        lookUpFailures.pop_front();
        return failure;
      }
    }
    return IResourceService::LookUpResource(type, oid, found);
  }
  // In the order first put.
  LORQ_RESOURCE_LIST EnumAllResources(std::int32_t type) override {
    std::lock_guard lock(mutex_);
    LORQ_RESOURCE_LIST out;
    for (const auto& oid : order_) {
      const auto found = records_.find(oid);
      if (found != records_.end() && found->second->type == type) out.push_back(found->second);
    }
    return out;
  }
  // Each record gets the result of the whole call. With one failure queued, adding three records
  // reports that failure three times, and the next write succeeds. The records are not put in the
  // store.
  RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records,
                           RESOURCE_OPRESULT_LIST& results) override {
    adds.push_back({groupOid, records});
    const RESULT_PAIR result = NextResult();
    for (const auto& record : records) results.push_back({result, record});
    return result;
  }
  RESULT_PAIR ModifyResource(const LORQ_RESOURCE_PTR& record) override {
    modifies.push_back(record);
    return NextResult();
  }
  RESULT_PAIR EnumResourcesByGroup(const std::string&, LORQ_RESOURCE_LIST&, LORQ_RESOURCE_LIST&) override {
    return {};
  }
  RESULT_PAIR DeleteResources(const LORQ_RESOURCE_LIST&, RESOURCE_OPRESULT_LIST&) override { return {}; }

 private:
  RESULT_PAIR NextResult() {
    if (writeResults.empty()) return {};
    const RESULT_PAIR result = writeResults.front();
    writeResults.pop_front();
    return result;
  }
  mutable std::mutex mutex_;
  std::map<std::string, LORQ_RESOURCE_PTR> records_;
  std::vector<std::string> order_;
  int lookups_ = 0;
};

// The walls: scenes applied (by OID, in order) and the windows each wall shows.
class FakeScenes : public ISceneService {
 public:
  // A wall must have an entry here to be known, even if it shows nothing: an empty list is a wall
  // without windows, no entry makes ApplyScene and CaptureWindows answer nullopt.
  std::map<std::string, std::vector<LORQ_WINDOW>> walls;  // wall OID -> windows shown
  RESULT_PAIR applyResult;
  std::function<void(const MODE_RESOURCE&)> onApply;  // runs on the caller's thread

  // A scene for a known wall is recorded whatever applyResult says, so Applied() counts failed
  // attempts too; one for an unknown wall is not recorded.
  std::optional<RESULT_PAIR> ApplyScene(const MODE_RESOURCE& scene) override {
    {
      std::lock_guard lock(mutex_);
      if (!walls.count(scene.wallid)) return std::nullopt;
      applied_.push_back(scene.oid);
    }
    // Called with the lock released, so the callback may itself use Applied() or CaptureWindows().
    // As applyResult is read afterwards, the callback can still set the answer of this very call.
    if (onApply) onApply(scene);
    return applyResult;
  }
  std::optional<std::vector<LORQ_WINDOW>> CaptureWindows(const std::string& wallOid) override {
    std::lock_guard lock(mutex_);
    const auto found = walls.find(wallOid);
    if (found == walls.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::string> Applied() const {
    std::lock_guard lock(mutex_);
    return applied_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> applied_;
};

class FakeChooser : public IResourcePicker {
 public:
  std::optional<LORQ_RESOURCE_LIST> answer;  // nullopt: the operator cancels
  std::vector<std::pair<std::int32_t, bool>> asked;  // type, several
  // Cancelling and picking nothing both come back as an empty list; only the request in asked
  // shows that the picker was opened.
  LORQ_RESOURCE_LIST PickResources(QWidget*, std::int32_t type, const std::set<std::int32_t>& kinds,
                                   bool several) override {
    EXPECT_TRUE(kinds.empty()) << "the dialogs pick from every record of the type";
    asked.emplace_back(type, several);
    return answer.value_or(LORQ_RESOURCE_LIST{});
  }
};

class FakeBeeper : public IBeeper {
 public:
  int beeps = 0;
  void Beep() override { ++beeps; }
};

class FakeScriptStore : public IMatrixScriptStore {
 public:
  std::vector<std::string> models;
  MATRIX_SCRIPT_ROWS stored;
  std::vector<MATRIX_SCRIPT_ROWS> sets;
  std::vector<std::vector<std::string>> deletes;
  // Returned by every call until the test changes them, unlike the store's queued results.
  RESULT_PAIR setResult, deleteResult;

  std::vector<std::string> EnumMatrixModels() override { return models; }
  // Rows come in the order of the wanted models, matched without regard to case: wanting "b" then
  // "A" gives the rows of "B" before those of "a". A model without rows adds nothing.
  MATRIX_SCRIPT_ROWS GetScripts(const std::vector<std::string>& wanted) override {
    MATRIX_SCRIPT_ROWS out;
    for (const auto& model : wanted) {
      for (const auto& row : stored) {
        if (platform::EqualsNoCase(row.first, model)) out.push_back(row);
      }
    }
    return out;
  }
  RESULT_PAIR SetScripts(const MATRIX_SCRIPT_ROWS& rows) override {
    sets.push_back(rows);
    return setResult;
  }
  RESULT_PAIR DeleteScripts(const std::vector<std::string>& wanted) override {
    deletes.push_back(wanted);
    return deleteResult;
  }
};

inline std::shared_ptr<MODE_RESOURCE> MakeScene(const std::string& oid, const std::string& name,
                                                const std::string& wallOid = kWallOid) {
  auto scene = std::make_shared<MODE_RESOURCE>();
  scene->oid = oid;
  scene->type = restype::kScene;
  scene->name = name;
  scene->wallid = wallOid;
  return scene;
}

inline PLAN_STEP SceneStep(const std::string& sceneOid) { return {planaction::kApplyMode, 0, sceneOid}; }
// The delay travels in the signed field that SceneStep leaves at 0, so ms should not exceed
// 2147483647.
inline PLAN_STEP DelayStep(std::uint32_t ms) {
  return {planaction::kDelay, static_cast<std::int32_t>(ms), ""};
}

inline std::shared_ptr<PLAN_RESOURCE> MakePlan(const std::string& oid, const std::string& name,
                                               std::vector<PLAN_STEP> steps) {
  auto plan = std::make_shared<PLAN_RESOURCE>();
  plan->oid = oid;
  plan->type = restype::kScheme;
  plan->name = name;
  plan->sequence = std::move(steps);
  return plan;
}

// Every fake, wired into one set of dialog services.
struct DialogServicesFixture {
  FakeSceneStore store;
  FakeScenes scenes;
  FakeChooser picker;
  FakeNotifier notifier;
  FakeBeeper beeper;
  FakeScriptStore scripts;
  // Holds the addresses of the members above, so the fixture must outlive every dialog given these
  // services, and a copy of it would still point at the first one's fakes.
  DIALOG_SERVICES services;
  explicit DialogServicesFixture(std::string language = "chs") {
    App();
    // Filled by position, so the order must follow the fields of DIALOG_SERVICES.
    services = {&store, &scenes, &picker, &notifier, &beeper, &scripts, std::move(language), {}};
  }
};

// Renders the widget into a PNG under the build folder and returns the picture.
inline QImage SaveDialogPicture(QWidget& widget, const char* name) {
  // grab() renders the widget even if it was never shown.
  const QImage image = widget.grab().toImage();
  // mkpath also succeeds when the folder is already there. The checks are EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value; after a failure the picture
  // is still returned.
  EXPECT_TRUE(QDir().mkpath(ZEMB_TEST_PICTURES));
  const QString file = QString(ZEMB_TEST_PICTURES) + "/" + name + ".png";
  EXPECT_TRUE(test_pictures::SaveWhole(image, file));
  std::printf("dialog picture: %s\n", file.toStdString().c_str());
  return image;
}

}  // namespace gui_test
