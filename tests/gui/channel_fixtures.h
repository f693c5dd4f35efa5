/*
 * Answers the service calls of the channel lists and dialogs from memory and notes many of them,
 * so a test sets the answers, works the widget and then looks at what was asked and stored.
 * CHANNEL_FAKES owns the fakes and hands out pointers to them, so it must outlive every widget
 * built on its services. One store serves as both reader and editor, so a change made through one
 * side is seen through the other. A change is logged first, then meets the queue of failures, and
 * only then touches the records. The free helpers build small records with only the given fields
 * set.
 */
#pragma once
// Fakes of the services of the channel lists, the device and channel view and the device, channel and
// wall dialogs: a store of records that can be made to fail, the library's unit descriptions and model
// table, the picker, the serial ports and the operator's answers.
#include <QDir>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "gui/channel_services.h"
#include "gui/device_record_copy.h"
#include "gui_fixtures.h"
#include "picture_file.h"

namespace gui_test {

// One change as the store received it.
struct STORE_CALL {
  std::string op;  // "add", "modify", "delete"
  // Empty for "modify" and "delete", which are not given a group.
  std::string group;
  std::vector<std::string> oids;
};

// Records by OID, in insertion order for listings. Every record handed out or taken in is a copy, as the
// real store's are.
class FakeStore : public IResourceService, public IResourceEditor {
 public:
  std::vector<LORQ_RESOURCE_PTR> order;
  std::vector<STORE_CALL> calls;
  std::deque<bool> failures;  // the next changes fail while the front is true; popped per change
  std::vector<std::string> models{"MX-A", "mx-b"};

  // Sets up a record without logging a call or using up a queued failure. A known OID keeps its
  // place in the order. The stored pointer is replaced and the old record is not written to, which
  // the undo in StoreChanges relies on.
  void Put(const LORQ_RESOURCE_PTR& record) {
    for (auto& stored : order) {
      if (stored->oid == record->oid) {
        stored = Copy(record);
        return;
      }
    }
    order.push_back(Copy(record));
  }
  // Returns the stored record itself, unlike GetResource, so writing through the result changes
  // the store.
  LORQ_RESOURCE_PTR Find(const std::string& oid) const {
    for (const auto& stored : order) {
      if (stored->oid == oid) return stored;
    }
    return nullptr;
  }
  template <typename T>
  std::shared_ptr<T> Get(const std::string& oid) const {
    return RecordCast<T>(Find(oid));
  }
  std::vector<std::string> OidsOfType(std::int32_t type) const {
    std::vector<std::string> oids;
    for (const auto& stored : order) {
      if (stored->type == type) oids.push_back(stored->oid);
    }
    return oids;
  }
  // Refused changes are listed too, because a call is logged before its outcome is known.
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const auto& call : calls) ops.push_back(call.op);
    return ops;
  }

  // A record stored under this OID with another type gives null, just like an OID that is not
  // stored.
  LORQ_RESOURCE_PTR GetResource(std::int32_t type, const std::string& oid) override {
    const LORQ_RESOURCE_PTR found = Find(oid);
    return found && found->type == type ? Copy(found) : nullptr;
  }
  LORQ_RESOURCE_LIST EnumAllResources(std::int32_t type) override {
    LORQ_RESOURCE_LIST out;
    for (const auto& stored : order) {
      if (stored->type == type) out.push_back(Copy(stored));
    }
    return out;
  }
  // As the store does: a batch is stored whole or not at all, and an OID stored already fails.
  RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records) override {
    calls.push_back({"add", groupOid, Oids(records)});
    if (Fails()) return {0x4001, result_module::kServer};
    // Every OID is checked before the first Put. With both in one loop, a clash at the second
    // record would leave the first one stored.
    for (const auto& record : records) {
      if (Find(record->oid)) return {0x4013, result_module::kServer};
    }
    for (const auto& record : records) Put(record);
    return {0, result_module::kServer};
  }
  RESULT_PAIR ModifyResources(const LORQ_RESOURCE_LIST& records) override {
    calls.push_back({"modify", "", Oids(records)});
    if (Fails()) return {0x4001, result_module::kServer};
    // One unknown OID refuses the whole batch with 0x2006, before any record has been replaced.
    for (const auto& record : records) {
      if (!Find(record->oid)) return {0x2006, result_module::kServer};
    }
    for (const auto& record : records) Put(record);
    return {0, result_module::kServer};
  }
  RESULT_PAIR DeleteResources(const LORQ_RESOURCE_LIST& records) override {
    calls.push_back({"delete", "", Oids(records)});
    if (Fails()) return {0x4001, result_module::kServer};
    // An OID that is not stored is passed over and the answer is still success, unlike in
    // ModifyResources.
    for (const auto& record : records) {
      order.erase(std::remove_if(order.begin(), order.end(), [&](const auto& s) { return s->oid == record->oid; }),
                  order.end());
    }
    return {0, result_module::kServer};
  }
  // Each change as a call of its own, one failure popped per change; a failing change puts back what the
  // changes before it did. The records of the failing change and of those before it carry its answer.
  RESULT_PAIR StoreChanges(const RESOURCE_CHANGE_LIST& changes, RESOURCE_OPRESULT_LIST& results) override {
    // Copies the pointers, not the records. That is enough for the undo because Put swaps in a new
    // record; if it wrote into the stored one, this list would show the change as well.
    const std::vector<LORQ_RESOURCE_PTR> before = order;
    // The caller's list may already hold results, and this marks where those of this call begin,
    // so a failure does not overwrite the earlier ones.
    const std::size_t first = results.size();
    for (const RESOURCE_CHANGE& change : changes) {
      RESULT_PAIR answer;
      switch (change.kind) {
        case ResourceChange::kAdd: answer = AddResources(change.groupOid, change.resources); break;
        case ResourceChange::kModify: answer = ModifyResources(change.resources); break;
        case ResourceChange::kDelete: answer = DeleteResources(change.resources); break;
      }
      for (const auto& record : change.resources) results.push_back({answer, record});
      if (answer.code == 0) continue;
      // With three changes of which the second fails, the records go back to the state before the
      // first, the results of the first and second both carry the second's answer, and the third
      // is neither run nor listed. The call log is not rolled back and keeps both attempts.
      order = before;
      for (std::size_t i = first; i < results.size(); ++i) results[i].result = answer;
      return answer;
    }
    return {0, result_module::kServer};
  }
  // Answers in the order asked. Missing OIDs are left out, so the result can be shorter than the
  // request and its positions need not match.
  LORQ_RESOURCE_LIST QueryResources(std::int32_t type, const std::vector<std::string>& oids) override {
    LORQ_RESOURCE_LIST out;
    for (const auto& oid : oids) {
      if (auto found = GetResource(type, oid)) out.push_back(found);
    }
    return out;
  }
  std::vector<std::string> EnumXmlUiModels(std::int32_t) override { return models; }
  // Reports success and leaves both lists as the caller passed them.
  RESULT_PAIR EnumResourcesByGroup(const std::string&, LORQ_RESOURCE_LIST&, LORQ_RESOURCE_LIST&) override {
    return {0, result_module::kServer};
  }
  // The result list is not filled; callers get only the common answer. The same holds for the
  // DeleteResources overload below.
  RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records,
                           RESOURCE_OPRESULT_LIST&) override {
    return AddResources(groupOid, records);
  }
  RESULT_PAIR ModifyResource(const LORQ_RESOURCE_PTR& record) override { return ModifyResources({record}); }
  RESULT_PAIR DeleteResources(const LORQ_RESOURCE_LIST& records, RESOURCE_OPRESULT_LIST&) override {
    return DeleteResources(records);
  }

 private:
  // The more specific types are tried first, because the last line copies only the LORQ_RESOURCE
  // part and would drop the fields of a wall or signal record.
  static LORQ_RESOURCE_PTR Copy(const LORQ_RESOURCE_PTR& record) {
    if (LORQ_RESOURCE_PTR copy = CopyDeviceRecord(record)) return copy;
    if (auto wall = RecordCast<WALL_RESOURCE>(record)) return std::make_shared<WALL_RESOURCE>(*wall);
    if (auto signal = RecordCast<SIGNAL_RESOURCE>(record)) return std::make_shared<SIGNAL_RESOURCE>(*signal);
    return std::make_shared<LORQ_RESOURCE>(*record);
  }
  static std::vector<std::string> Oids(const LORQ_RESOURCE_LIST& records) {
    std::vector<std::string> oids;
    for (const auto& record : records) oids.push_back(record->oid);
    return oids;
  }
  // An empty queue means success. With {false, true} queued, the first change passes, the second
  // fails and later ones pass again.
  bool Fails() {
    if (failures.empty()) return false;
    const bool fail = failures.front();
    failures.pop_front();
    return fail;
  }
};

// Unit descriptions by cell; a cell without one answers with a failure.
class FakeCubeLibrary : public ICubeLibraryQueries {
 public:
  std::map<std::pair<int, int>, CUBE_HARDWAREINFO> units;  // (x, y)
  std::vector<CUBE_MODEL_RECORD> models{{255, "T-707", "LCD", "Kelto", "false", 0, 0, 1920, 1080},
                                        {255, "T-702", "LCD", "Kelto", "false", 0, 0, 1920, 1080}};
  std::vector<std::pair<std::string, std::pair<int, int>>> asked;
  bool modelsFail = false;

  RESULT_PAIR GetCubeChannelProperty(const std::string& wallOid, GRID_POINT cell, CUBE_HARDWAREINFO& info) override {
    // Noted before the lookup, so cells without a description are listed as well.
    asked.push_back({wallOid, {cell.x, cell.y}});
    const auto found = units.find({cell.x, cell.y});
    if (found == units.end()) {
      // Only the result is set; the other fields of info keep what the caller had in them.
      info.result = {0x100C, result_module::kUnitLibrary};
      return info.result;
    }
    info = found->second;
    // Overwrites whatever result the prepared description holds, so a test need not fill it in.
    info.result = {0, result_module::kUnitLibrary};
    return info.result;
  }
  RESULT_PAIR EnumCubeModels(std::vector<CUBE_MODEL_RECORD>& out) override {
    // On failure the caller's list is left untouched.
    if (modelsFail) return {1, result_module::kUnitLibrary};
    out = models;
    return {0, result_module::kUnitLibrary};
  }
};

class FakePicker : public IResourcePicker {
 public:
  // Given for every request until a test replaces it; an empty list stands for a cancelled choice.
  LORQ_RESOURCE_LIST answer;
  std::vector<std::pair<std::int32_t, std::set<std::int32_t>>> asked;
  LORQ_RESOURCE_LIST PickResources(QWidget*, std::int32_t type, const std::set<std::int32_t>& kinds, bool) override {
    asked.push_back({type, kinds});
    return answer;
  }
};

class FakePorts : public ISerialPortNames {
 public:
  // In numeric order; sorted as text, COM10 would come before COM2.
  std::vector<std::string> ports{"COM1", "COM2", "COM10"};
  std::vector<std::string> KnownPorts() override { return ports; }
};

class FakeQuestions : public IBeeper {
 public:
  int beeps = 0;
  void Beep() override { ++beeps; }
};

// Every fake, wired into one set of services.
struct CHANNEL_FAKES {
  FakeStore store;
  FakeCubeLibrary cubes;
  FakePicker picker;
  FakePorts ports;
  FakeNotifier notifier;
  FakeQuestions questions;

  // Each call returns a new set that points to the same fakes, so lists made for different
  // languages share one store and one log.
  CHANNEL_SERVICES Services(const std::string& language = "chs") {
    CHANNEL_SERVICES services;
    services.resources = &store;
    services.editor = &store;
    services.cubes = &cubes;
    services.picker = &picker;
    services.ports = &ports;
    services.notifier = &notifier;
    services.beeper = &questions;
    services.language = language;
    return services;
  }
};

// Without headwater the input is unconnected, which the lists treat differently from a connection
// whose OID is empty.
inline SPATH_INPUT_DYNAMIC Input(std::int32_t number, NumberSet kinds, std::string name = "",
                                 std::vector<SPATH_HEADWATER> headwater = {}) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = number;
  input.support = std::move(kinds);
  input.desc = std::move(name);
  input.headwater = std::move(headwater);
  return input;
}
inline SPATH_OUTPUT_STATIC Output(std::int32_t number, NumberSet kinds) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = number;
  output.support = std::move(kinds);
  return output;
}

// The matrix has no output channels yet; a test that needs them fills outport itself.
inline std::shared_ptr<MATRIX_RESOURCE> MakeMatrix(const std::string& oid, const std::string& name,
                                                   std::int32_t output = sigtype::kArgb) {
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = oid;
  matrix->type = restype::kMatrix;
  matrix->name = name;
  matrix->output = output;
  return matrix;
}

inline std::shared_ptr<CUBE_RESOURCE> MakeUnit(const std::string& oid, const std::string& name, int x, int y) {
  auto unit = std::make_shared<CUBE_RESOURCE>();
  unit->oid = oid;
  unit->type = restype::kUnit;
  unit->name = name;
  unit->index = {x, y};
  return unit;
}

// Saves the widget's picture under the build folder and returns it.
inline QImage SavePicture(QWidget& widget, const QString& name) {
  QImage image = widget.grab().toImage();
  // Creates missing parent folders too and succeeds when the folder already exists, so the order
  // in which tests run does not matter.
  QDir().mkpath(ZEMB_TEST_PICTURES);
  test_pictures::SaveWhole(image, QString(ZEMB_TEST_PICTURES) + "/" + name + ".png");
  return image;
}

}  // namespace gui_test
