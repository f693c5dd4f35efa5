// A processor plug-in for the processor-manager tests: it serves a few models, records every entry call as a
// line of text, answers from a few settings, and posts the messages a test asks for through the host.
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "devctrl/processor_messages.h"
#include "devctrl/processor_sdk.h"

namespace {

// Everything the entries and the test functions share. The mutex guards all other fields, since a
// test configures and reads the plug-in through its own handle while the manager calls the
// entries.
struct STATE {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::vector<std::string> features;
  std::string channelCounts;
  std::int32_t batchAnswer = 0;
  // TestPluginConfigure does not reset this; only TestPluginSetEntryAnswer changes it.
  RESULT_PAIR entryAnswer{0x77, 0x10001};  // what window entries answer, so that tests see it pass
  PROCESSOR_SDK_HOST host;
};

// Built on first use. It hands out the state without locking, so callers take the mutex
// themselves.
STATE& State() {
  static STATE state;
  return state;
}

// Takes the mutex itself, and the mutex is not recursive. An entry must therefore record its call
// before it locks the state for its answer, or it would deadlock.
void Record(std::string call) {
  std::lock_guard lock(State().mutex);
  State().calls.push_back(std::move(call));
}

// Prints the edges as they arrive, so a conversion from width and height made by the caller is
// visible in the record.
std::string Rect(const PRO_RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Keeps the order of the list and prints an empty value as "[key=]", so tests can see pairs sent
// without a value.
std::string Pairs(const PRO_TEXT_PAIR_LIST& pairs) {
  std::string text;
  for (const auto& [key, value] : pairs) text += "[" + key + "=" + value + "]";
  return text;
}

// "key=value;" for each parameter, "-" for none.
std::string Params(const TEXT_MAP* params) {
  if (!params) return "-";
  std::string text;
  for (const auto& [key, value] : *params) text += key + "=" + value + ";";
  return text;
}

constexpr RESULT_PAIR kOk{0, 0x10001};

// Returns a copy made under the lock, so it too must not be called with the mutex held.
RESULT_PAIR EntryAnswer() {
  std::lock_guard lock(State().mutex);
  return State().entryAnswer;
}

RESULT_PAIR Uninit() {
  Record("1");
  return kOk;
}
// Here the answer is a plain number and not a RESULT_PAIR; the manager turns a non-zero one into a
// failed batch.
std::int32_t BeginBatch() {
  Record("2");
  std::lock_guard lock(State().mutex);
  return State().batchAnswer;
}
std::int32_t EndBatch(std::int32_t value, bool flag) {
  // The flag prints as 1 or 0, so value 6 with a true flag gives "3 6 1".
  Record("3 " + std::to_string(value) + " " + std::to_string(flag));
  std::lock_guard lock(State().mutex);
  return State().batchAnswer;
}
RESULT_PAIR AddProcessor(const std::string& name, const std::string& control) {
  Record("6 " + name + " " + control);
  return kOk;
}
RESULT_PAIR RemoveProcessor(const std::string& name) {
  Record("7 " + name);
  return kOk;
}
RESULT_PAIR GetFeatures(const std::string& name, const std::string& group, std::vector<std::string>& features) {
  Record("9 " + name + " " + group);
  std::lock_guard lock(State().mutex);
  // Replaces whatever the caller's list held instead of adding to it.
  features = State().features;
  return kOk;
}
// The text stands in brackets so that an empty one is still visible, as "[]". This is the only
// entry that writes to its item.
RESULT_PAIR OpenWnd(const std::string& name, const std::string& text, const PRO_RECT& rect, std::int32_t style,
                    std::int32_t kind, std::int32_t wnd, const TEXT_MAP& params, RESULT_ITEM& item) {
  Record("13 " + name + " [" + text + "] " + Rect(rect) + " " + std::to_string(style) + " " + std::to_string(kind) +
         " " + std::to_string(wnd) + " " + Params(&params));
  item.result = EntryAnswer();
  // Returns what was just stored instead of asking again, so item and result agree even if the
  // setting changes in between.
  return item.result;
}
// The two unnamed numbers are not recorded, so a test cannot see from the record whether they
// arrived correctly. The same holds for UpdateWnd.
RESULT_PAIR MoveWnd(const std::string& name, const std::string&, const PRO_RECT& rect, std::int32_t, std::int32_t,
                    std::int32_t wnd, const TEXT_MAP* params, RESULT_ITEM&) {
  Record("14 " + name + " " + Rect(rect) + " " + std::to_string(wnd) + " " + Params(params));
  return EntryAnswer();
}
RESULT_PAIR UpdateWnd(const std::string& name, std::int32_t wnd, const PRO_RECT& rect, std::int32_t, std::int32_t,
                      const TEXT_MAP* params, RESULT_ITEM&) {
  Record("15 " + name + " " + std::to_string(wnd) + " " + Rect(rect) + " " + Params(params));
  return EntryAnswer();
}
RESULT_PAIR CloseWnd(const std::string& name, std::int32_t wnd, RESULT_ITEM&) {
  Record("16 " + name + " " + std::to_string(wnd));
  return EntryAnswer();
}
RESULT_PAIR ClearWnds(const std::string& name) {
  Record("17 " + name);
  return EntryAnswer();
}
RESULT_PAIR SwitchChannel(const std::string& name, std::int32_t input, const PRO_OUTPUT_SET& outputs, RESULT_ITEM&) {
  std::string text = "18 " + name + " " + std::to_string(input) + ">";
  // A comma follows each output, the last one too: input 3 to outputs 1 and 2 gives "18 P1
  // 3>1,2,".
  for (const std::int32_t output : outputs) text += std::to_string(output) + ",";
  Record(text);
  return EntryAnswer();
}
RESULT_PAIR SetWndFlag(const std::string& name, std::int32_t a, std::int32_t b, RESULT_ITEM&) {
  Record("19 " + name + " " + std::to_string(a) + " " + std::to_string(b));
  return EntryAnswer();
}
RESULT_PAIR SendUserMsg(const std::string& name, std::int32_t wnd, std::int32_t* style, std::int32_t kind,
                        const TEXT_MAP&, PRO_TEXT_PAIR_LIST& pairs, RESULT_ITEM&) {
  // The style is optional and prints as "-" when null. It is read but never changed here, so a
  // changed style in a test comes from the caller's side.
  Record("20 " + name + " " + std::to_string(wnd) + " " + (style ? std::to_string(*style) : "-") + " " +
         std::to_string(kind) + " " + Pairs(pairs));
  return EntryAnswer();
}
RESULT_PAIR SetWndOption(const std::string& name, std::int32_t a, std::int32_t b, RESULT_ITEM&) {
  Record("23 " + name + " " + std::to_string(a) + " " + std::to_string(b));
  return EntryAnswer();
}
RESULT_PAIR GetChannelCounts(const std::string& name, const TEXT_MAP& params, PRO_TEXT_PAIR_LIST& pairs,
                             RESULT_ITEM&) {
  const auto collect = params.find("CollectChannel");
  // Recorded before the pairs are filled, so the line shows what the caller sent, such as
  // "[ChannelCounts=]", and not the answer.
  Record("24 " + name + " " + (collect == params.end() ? "-" : collect->second) + " " + Pairs(pairs));
  std::lock_guard lock(State().mutex);
  for (auto& [key, value] : pairs) {
    // Fills in only a pair the caller has supplied; without a "ChannelCounts" key nothing is
    // returned. The text is passed on as configured, even if it is not a number.
    if (key == "ChannelCounts") value = State().channelCounts;
  }
  return kOk;
}
RESULT_PAIR ShowAllWin(const std::string& name, std::int32_t wnd, const PRO_TEXT_PAIR& pair, RESULT_ITEM&) {
  Record("26 " + name + " " + std::to_string(wnd) + " " + Pairs({pair}));
  return EntryAnswer();
}
RESULT_PAIR SetWndsState(const std::string& name, std::int32_t wnd, std::int32_t state, RESULT_ITEM&) {
  Record("28 " + name + " " + std::to_string(wnd) + " " + std::to_string(state));
  return EntryAnswer();
}
RESULT_PAIR GetWndStatus(const std::string& name, const TEXT_MAP&, RESULT_ITEM&) {
  Record("29 " + name);
  return EntryAnswer();
}
RESULT_PAIR SetDeviceValue(const std::string& name, const TEXT_MAP* value, RESULT_ITEM&) {
  // Only the number of values is recorded, and a null map counts as 0 just like an empty one.
  Record("30 " + name + " " + std::to_string(value ? value->size() : 0));
  return EntryAnswer();
}

}  // namespace

extern "C" {

// The entry point that fills the caller's table. It has C linkage and default visibility so that
// it can be looked up by its plain name in the loaded library.
__attribute__((visibility("default"))) bool GetProcessorSdkFuncs(PROCESSOR_SDK_FUNCS* table,
                                                                  std::vector<std::string>* models,
                                                                  const PROCESSOR_SDK_HOST* host) {
  // Checked before anything is written, so a refused call leaves the table and the models
  // untouched.
  if (!table || !models || !host) return false;
  table->Uninit = &Uninit;
  table->BeginBatch = &BeginBatch;
  table->EndBatch = &EndBatch;
  table->AddProcessor = &AddProcessor;
  table->RemoveProcessor = &RemoveProcessor;
  table->GetFeatures = &GetFeatures;
  table->OpenWnd = &OpenWnd;
  table->MoveWnd = &MoveWnd;
  table->UpdateWnd = &UpdateWnd;
  table->CloseWnd = &CloseWnd;
  table->ClearWnds = &ClearWnds;
  table->SwitchChannel = &SwitchChannel;
  table->SetWndFlag = &SetWndFlag;
  table->SendUserMsg = &SendUserMsg;
  table->SetWndOption = &SetWndOption;
  table->GetChannelCounts = &GetChannelCounts;
  table->ShowAllWin = &ShowAllWin;
  table->SetWndsState = &SetWndsState;
  table->GetWndStatus = &GetWndStatus;
  table->SetDeviceValue = &SetDeviceValue;
  // Models are appended, so names already in the caller's list are kept. A model has to be named
  // here for AddProcessor to find this plug-in by it.
  models->push_back("TestProcessor");
  models->push_back("Morvane Zav5000");  // a processor the walls show per display
  models->push_back("Morvane Zav5500EP");
  models->push_back("ZAV-QTX5000");
  std::lock_guard lock(State().mutex);
  // The structure is copied, so the caller's may go away after the call. What its context points
  // to is not copied and must stay valid while messages are posted.
  State().host = *host;
  return true;
}

// The calls recorded since the last look, which empties the record.
__attribute__((visibility("default"))) std::vector<std::string> TestPluginTakeCalls() {
  std::lock_guard lock(State().mutex);
  // Fetching and emptying happen under one lock, so a call recorded at the same moment is either
  // in this result or in the next, never lost.
  return std::exchange(State().calls, {});
}

__attribute__((visibility("default"))) void TestPluginConfigure(std::vector<std::string> features,
                                                                 std::string channelCounts, std::int32_t batchAnswer) {
  // The three settings change together under one lock. The recorded calls and the entry answer
  // stay as they are.
  std::lock_guard lock(State().mutex);
  State().features = std::move(features);
  State().channelCounts = std::move(channelCounts);
  State().batchAnswer = batchAnswer;
}

// What the window entries answer from now on (and OpenWnd writes into its item).
__attribute__((visibility("default"))) void TestPluginSetEntryAnswer(RESULT_PAIR answer) {
  std::lock_guard lock(State().mutex);
  State().entryAnswer = answer;
}

// Posts a message of the kind named ("warn", "event", "close" or "plain") through the host, as a processor
// would report it.
__attribute__((visibility("default"))) void TestPluginPost(std::uint32_t code, const std::string& device,
                                                            const std::string& kind, std::uint32_t slot) {
  // The host is copied out and the mutex released before posting. If the host called back into an
  // entry from postMsg, Record would otherwise wait for a lock its own thread holds.
  PROCESSOR_SDK_HOST host;
  {
    std::lock_guard lock(State().mutex);
    host = State().host;
  }
  // Without a host callback there is nobody to post to, and the request is dropped silently.
  if (!host.postMsg) return;
  if (kind == "warn") {
    CProWarnMsg message;
    // The device name goes into the message as well as into the postMsg argument.
    message.info.DeviceName = device;
    message.info.Slot = slot;
    host.postMsg(host.context, code, device, message);
  } else if (kind == "event") {
    CProEventMsg message;
    message.info.DeviceName = device;
    message.info.Slot = slot;
    host.postMsg(host.context, code, device, message);
  } else if (kind == "close") {
    CProCloseWndMsg message;
    // A close message has no device or slot set here; the slot argument serves as its window
    // number instead.
    message.devWndId = static_cast<std::int32_t>(slot);
    host.postMsg(host.context, code, device, message);
  } else {
    // Any kind not matched above ends up here, not just "plain". The slot is ignored.
    CProSdkMsg message;
    host.postMsg(host.context, code, device, message);
  }
}

}  // extern "C"
