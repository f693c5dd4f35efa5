#include <gtest/gtest.h>

#include "discard_poster.h"

#include <map>
#include <mutex>

#include "core/device_records.h"
#include "core/shown_name.h"
#include "core/type_codes.h"
#include "devctrl/default_controller.h"
#include "devctrl/device_controller_mgr.h"
#include "devctrl/error_controller.h"
#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"
#include "platform/device_action.h"
#include "private_network.h"
#include "processor_fixtures.h"
#include "sim/matrix_net_sim.h"

namespace {

using devctrl_test::DebugCapture;
using devctrl_test::LoadedPlugin;
using Calls = std::vector<std::string>;

constexpr RESULT_PAIR kDone{0, 0x10001};

LORQ_RESOURCE_PTR Device(std::int32_t type, const std::string& oid, const std::string& model, TEXT_MAP extra = {}) {
  std::shared_ptr<BASE_DEVICE_RESOURCE> device;
  if (type == restype::kProcessor) {
    device = std::make_shared<PROCESSOR_RESOURCE>();
  } else {
    auto matrix = std::make_shared<MATRIX_RESOURCE>();
    matrix->extra = std::move(extra);
    device = matrix;
  }
  device->oid = oid;
  device->type = type;
  device->model = model;
  device->ctrlstring = "ctl://" + oid;
  return device;
}

// A controller of the "Delay" plug-in: asks for the delay its device's extra "delay" gives, and fails when
// "fail" is set.
class DelayController : public CErrorController {
 public:
  RESULT_PAIR Attach(const LORQ_RESOURCE_PTR& resource) override {
    const auto device = RecordCast<LORQ_DEVICE_RESOURCE>(resource);
    model = device->model;
    delay = static_cast<std::uint32_t>(std::stoul(device->extra.at("delay")));
    fail = device->extra.count("fail") != 0;
    ++attached;
    return {};
  }
  std::string GetModel() override { return model; }
  RESULT_PAIR SetScript(const std::string& script) override {
    scripts.push_back(script);
    return {};
  }
  RESULT_PAIR Switch(const SWITCH_ROUTES&, std::uint32_t, std::uint32_t* delayMs) override {
    if (delayMs) *delayMs = delay;
    return fail ? RESULT_PAIR{5, 0x10001} : RESULT_PAIR{};
  }
  RESULT_PAIR Release(const SWITCH_ROUTES&, std::uint32_t) override { return {}; }

  std::string model;
  std::uint32_t delay = 0;
  bool fail = false;
  int attached = 0;
  std::vector<std::string> scripts;
};

CDeviceController* CreateDelayController(const LORQ_RESOURCE_PTR* resource) {
  auto controller = new DelayController();
  controller->Attach(*resource);
  return controller;
}

class ControllerMgr : public ::testing::Test {
 protected:
  ControllerMgr() {
    DEVCTRL_MGR_OPTIONS options;
    options.processors = &processors.manager;
    options.fetchData = [this](const std::string& key, const std::string& model, std::string& text) {
      std::lock_guard lock(scriptsMutex);
      asked.push_back(model);
      const auto found = scripts.find(model);
      if (key != "SCRIPT_MATRIX" || found == scripts.end()) return RESULT_PAIR{0x2006, 0x10001};
      text = found->second;
      // Found is code 0, whatever the module.
      return RESULT_PAIR{0, 0x40001};
    };
    manager = std::make_unique<CDeviceControllerMgr>(resources, options);
  }
  ~ControllerMgr() override {
    manager.reset();
    SetDevCtrlHost({});
  }
  void Notify(ResourceChange change, const LORQ_RESOURCE_PTR& record) {
    resources.NotifyObservers({{record->type, {record}}}, change);
  }
  // A plug-in of DelayControllers serves the model.
  void AddDelayPlugin(const std::string& model) {
    auto delay = std::make_shared<CDeviceControllerMgr::DevCtrlPlugin>();
    delay->create = &CreateDelayController;
    manager->AddPlugin(model, delay);
  }

  std::mutex scriptsMutex;
  Calls asked;  // the models whose scripts were looked up, in order
  std::map<std::string, std::string> scripts{
      {"Quelt", "void make_code(const array<uint> &in i, const array<array<uint>> &in o, string &out code) {}"}};
  DiscardPoster poster;
  CLORQResourceMgr resources{[] { return std::shared_ptr<CResDB>(); }, poster};
  LoadedPlugin processors;
  std::unique_ptr<CDeviceControllerMgr> manager;
};

enum class Kind { kNone, kEp, kDefault, kError, kDelay };

Kind KindOf(CDeviceControllerMgr& manager, const std::string& oid) {
  const auto controller = manager.FindController(oid);
  if (controller == manager.FindController("no such device")) return Kind::kNone;
  if (dynamic_cast<CQueltEPController*>(controller.get())) return Kind::kEp;
  if (dynamic_cast<CDefaultController*>(controller.get())) return Kind::kDefault;
  if (dynamic_cast<DelayController*>(controller.get())) return Kind::kDelay;
  return Kind::kError;
}

struct ChoiceCase {
  std::int32_t type;
  const char* model;
  Kind kind;
};

TEST_F(ControllerMgr, ChoosesTheControllerByModel) {
  ASSERT_EQ(manager->Init(), kDone);
  AddDelayPlugin("Delay");
  const ChoiceCase cases[] = {
      {restype::kProcessor, "Morvane Zav500", Kind::kNone},
      {restype::kMatrix, "Morvane Zav500", Kind::kDefault},
      {restype::kMatrix, "mORVANE zAV5400", Kind::kEp},
      {restype::kNDecollator, "MORVANE ZAV5400", Kind::kEp},
      {restype::kProcessor, "Morvane Zav5400", Kind::kEp},
      {restype::kProcessor, "Morvane Zav5500EP", Kind::kEp},
      {restype::kProcessor, "Quelt", Kind::kNone},
      {restype::kMatrix, "Quelt", Kind::kDefault},
      {restype::kNDecollator, "NoScriptModel", Kind::kDefault},
      {restype::kMatrix, "dELAY", Kind::kDelay},
  };
  int index = 0;
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " of type " + std::to_string(c.type));
    const std::string oid = "DEV" + std::to_string(index++);
    Notify(ResourceChange::kAdd, Device(c.type, oid, c.model, {{"delay", "0"}}));
    EXPECT_EQ(KindOf(*manager, oid), c.kind);
  }
  // Only the exact EP processor model is registered with the processor manager (which serves it).
  EXPECT_EQ(processors.plugin.TakeCalls(), Calls{"6 DEV5 ctl://DEV5"});
  // The matrix "Quelt" took its script.
  EXPECT_EQ(manager->FindController("DEV7")->GetModel(), "Quelt");
}

TEST_F(ControllerMgr, WithoutTheBuiltInPluginEveryOtherDeviceGetsAnErrorController) {
  manager->OnResourcesAdded({Device(restype::kMatrix, "M1", "Quelt")});
  EXPECT_EQ(KindOf(*manager, "M1"), Kind::kError);
  EXPECT_EQ(manager->FindController("M1")->Switch({{1, {2}}}, 0, nullptr), (RESULT_PAIR{0x3008, 0x10001}));
}

TEST_F(ControllerMgr, KeepsTheControllerAcrossChangesAndMakesANewOneAfterDeletion) {
  ASSERT_EQ(manager->Init(), kDone);
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "M1", "NoScriptModel"));
  const auto first = manager->FindController("M1");
  EXPECT_EQ(first->GetModel(), "");

  // A change re-attaches the same controller, which now finds the script stored for the new model, and
  // keeps its kind even when the model becomes an EP model.
  Notify(ResourceChange::kModify, Device(restype::kMatrix, "M1", "Quelt"));
  EXPECT_EQ(manager->FindController("M1"), first);
  EXPECT_EQ(first->GetModel(), "Quelt");
  Notify(ResourceChange::kModify, Device(restype::kMatrix, "M1", "Morvane Zav5400"));
  EXPECT_EQ(manager->FindController("M1"), first);

  Notify(ResourceChange::kDelete, Device(restype::kMatrix, "M1", "Quelt"));
  EXPECT_EQ(KindOf(*manager, "M1"), Kind::kNone);
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "M1", "Quelt"));
  EXPECT_EQ(KindOf(*manager, "M1"), Kind::kDefault);
  EXPECT_NE(manager->FindController("M1"), first);

  // An EP processor is registered again on every change.
  Notify(ResourceChange::kAdd, Device(restype::kProcessor, "P1", "Morvane Zav5500EP"));
  const auto ep = manager->FindController("P1");
  Notify(ResourceChange::kModify, Device(restype::kProcessor, "P1", "Morvane Zav5500EP"));
  EXPECT_EQ(manager->FindController("P1"), ep);
  EXPECT_EQ(processors.plugin.TakeCalls(), (Calls{"6 P1 ctl://P1", "6 P1 ctl://P1"}));

  manager->Uninit();
  EXPECT_EQ(KindOf(*manager, "M1"), Kind::kNone);
  EXPECT_EQ(KindOf(*manager, "P1"), Kind::kNone);
}

TEST_F(ControllerMgr, SwitchReturnsTheLongestDelayAndLogsFailures) {
  ASSERT_EQ(manager->Init(), kDone);
  AddDelayPlugin("Delay");
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "D1", "Delay", {{"delay", "300"}}));
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "D2", "Delay", {{"delay", "1200"}}));
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "D3", "Delay", {{"delay", "4000"}, {"fail", ""}}));
  Notify(ResourceChange::kAdd, Device(restype::kProcessor, "P1", "Morvane Zav5500EP"));
  processors.plugin.TakeCalls();
  const SWITCH_ROUTES routes{{2, {1, 3}}, {1, {4}}};

  struct SwitchCase {
    const char* what;
    std::vector<std::string> devices;
    std::uint32_t delay;
    bool logged;
  };
  const SwitchCase cases[] = {
      {"two devices", {"D1", "D2"}, 1200, false},
      {"nothing asked", {}, 0, false},
      {"a device without controller", {"NONE"}, 0, true},
      {"a failing controller still counts", {"D1", "D3"}, 4000, true},
      {"an EP processor asks for no delay", {"P1", "D1"}, 300, false},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    DEVICE_SWITCH_MAP request;
    for (const std::string& device : c.devices) request[device] = routes;
    DebugCapture capture;
    std::uint32_t longest = 12345;
    EXPECT_EQ(manager->Switch(request, 0, &longest), kDone);
    EXPECT_EQ(longest, c.delay);
    EXPECT_EQ(capture.Text().find("failed to switch") != std::string::npos, c.logged) << capture.Text();
    EXPECT_EQ(manager->Release(request, 0), kDone);
  }
  EXPECT_EQ(manager->Switch({{"D2", routes}}, 0, nullptr), kDone);
  // The EP processor's channels were switched in ascending input order, once per switch.
  EXPECT_EQ(processors.plugin.TakeCalls(), (Calls{"18 P1 1>4,", "18 P1 2>1,3,"}));
}

// The TCP port of a device's built-in controller, for inspection.
const CTCP* TcpPortOf(CDeviceControllerMgr& manager, const std::string& oid) {
  const auto* controller = dynamic_cast<const CDefaultController*>(manager.FindController(oid).get());
  return controller ? dynamic_cast<const CTCP*>(controller->MainPort()) : nullptr;
}

// The built-in controllers of the devices of a request begin their connects together, without waiting: those of
// matrices with a script, not one without (it sends nothing). A switch of three matrices that take no connection
// (their accept queues are full), in a private network, is held for one connect allowance of 2 s, not three, and so
// is a release; the bound fails only when the allowances are added (6 s).
TEST_F(ControllerMgr, TheBuiltInControllersOfARequestsMatricesConnectTogether) {
  test_support::PrivateNetwork network;
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  for (const auto& [model, script] : devctrl_test::SeedMatrixScripts()) {
    if (model == "Quelt") scripts["Quelt"] = script;
  }
  ASSERT_EQ(manager->Init(), kDone);
  // The simulators' modes are set before any script process starts: a process started meanwhile would keep the
  // listener a simulator closes to listen afresh on its port.
  const std::vector<std::string> oids{"M1", "M2", "M3", "U1"};
  std::vector<std::unique_ptr<sim::MatrixTcpSimulator>> matrices;
  for (std::size_t i = 0; i < oids.size(); ++i) {
    matrices.push_back(std::make_unique<sim::MatrixTcpSimulator>());
    matrices.back()->SetMode(sim::MatrixTcpSimulator::MODE::kNeverAccept);
  }
  DEVICE_SWITCH_MAP request;
  for (std::size_t i = 0; i < oids.size(); ++i) {
    auto device = Device(restype::kMatrix, oids[i], oids[i][0] == 'U' ? "Unscripted" : "Quelt");
    std::static_pointer_cast<MATRIX_RESOURCE>(device)->ctrlstring = matrices[i]->ControlString();
    Notify(ResourceChange::kAdd, device);
    request[oids[i]] = {{1, {1}}};
  }
  {
    const platform::DeviceAction drop;
    manager->Reach(request);
    for (const std::string oid : {"M1", "M2", "M3"}) {
      ASSERT_NE(TcpPortOf(*manager, oid), nullptr) << oid;
      EXPECT_TRUE(TcpPortOf(*manager, oid)->IsConnecting()) << oid;
    }
    ASSERT_NE(TcpPortOf(*manager, "U1"), nullptr);
    EXPECT_FALSE(TcpPortOf(*manager, "U1")->IsConnecting()) << "a matrix without a script sends nothing";
  }
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release ? "a release" : "a switch");
    std::chrono::steady_clock::duration spent{};
    {
      const platform::DeviceAction action;
      EXPECT_EQ(release ? manager->Release(request, 0) : manager->Switch(request, 0, nullptr), kDone);
      spent = action.Time() - action.Left();
    }
    EXPECT_LT(spent, std::chrono::seconds(4));
  }
}

TEST_F(ControllerMgr, ScriptsReachTheControllersOfTheirModel) {
  ASSERT_EQ(manager->Init(), kDone);
  AddDelayPlugin("delay");
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "D1", "Delay", {{"delay", "1"}}));
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "D2", "DELAY", {{"delay", "1"}}));
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "M1", "NoScriptModel"));
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "EP", "Morvane Zav5400"));
  manager->UpdateScripts({{"dElAy", "s1"}, {"NoScriptModel", "s2"}, {"", "s3"}});
  for (const char* oid : {"D1", "D2"}) {
    EXPECT_EQ(dynamic_cast<DelayController&>(*manager->FindController(oid)).scripts, Calls{"s1"});
  }
  // A matrix attached while its model had no script keeps an empty model: it takes its script at the next
  // change of its device.
  EXPECT_EQ(manager->FindController("M1")->GetModel(), "");
}

TEST_F(ControllerMgr, TheBuiltInControllersUseTheRegisteredLookupAndLogItsFailures) {
  DebugCapture capture;
  ASSERT_EQ(manager->Init(), kDone);
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "M1", "Quelt"));
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "M2", "Unknown"));
  EXPECT_EQ(manager->FindController("M1")->GetModel(), "Quelt");
  EXPECT_EQ(manager->FindController("M2")->GetModel(), "");
  EXPECT_NE(capture.Text().find("No matrix script for model \"Unknown\" (0x1000100002006)"), std::string::npos)
      << capture.Text();
  EXPECT_EQ(capture.Text().find("\"Quelt\""), std::string::npos) << capture.Text();
}

// Models of a megabyte: one without a script and one whose script does not build are named in the debug
// output cut as the screen cuts names; no line grows with them, and the controllers keep the models whole.
TEST_F(ControllerMgr, ModelsOfAMegabyteAreNamedCutInTheDebugOutput) {
  const std::string unknown = "Unknown" + std::string(1 << 20, 'u'), broken = "Broken" + std::string(1 << 20, 'b');
  {
    std::lock_guard lock(scriptsMutex);
    scripts[broken] = "this is no script";
  }
  ASSERT_EQ(manager->Init(), kDone);
  DebugCapture capture;
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "M1", unknown));
  Notify(ResourceChange::kAdd, Device(restype::kMatrix, "M2", broken));
  EXPECT_FALSE(dynamic_cast<CDefaultController&>(*manager->FindController("M2")).ScriptReady());
  EXPECT_EQ(manager->FindController("M2")->GetModel(), broken);
  const std::string text = capture.Text();
  EXPECT_NE(text.find("No matrix script for model \"" + ShownName(unknown) + "\" ("), std::string::npos);
  EXPECT_NE(text.find("The switch script of matrix model \"" + ShownName(broken) + "\" is not used ("), std::string::npos);
  EXPECT_LT(text.size(), 4096u) << text.substr(0, 400);
}

TEST_F(ControllerMgr, OneNotificationLooksUpEachModelOnceAndTheNextAsksAgain) {
  ASSERT_EQ(manager->Init(), kDone);
  DebugCapture capture;
  LORQ_RESOURCE_LIST devices;
  for (int i = 0; i < 4; ++i) {
    devices.push_back(Device(restype::kMatrix, "Q" + std::to_string(i), "Quelt"));
    devices.push_back(Device(restype::kNDecollator, "U" + std::to_string(i), "Unknown"));
  }
  devices.push_back(Device(restype::kMatrix, "q", "QUELT"));  // another spelling is another look-up
  resources.NotifyObservers({{restype::kMatrix, devices}}, ResourceChange::kAdd);
  EXPECT_EQ(asked, (Calls{"Quelt", "Unknown", "QUELT"}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(manager->FindController("Q" + std::to_string(i))->GetModel(), "Quelt");
    EXPECT_EQ(manager->FindController("U" + std::to_string(i))->GetModel(), "");
  }
  EXPECT_EQ(manager->FindController("q")->GetModel(), "");
  // Every device without a script still says so in the log.
  std::size_t logged = 0;
  for (std::size_t at = 0; (at = capture.Text().find("No matrix script for model \"Unknown\"", at)) != std::string::npos; ++at) {
    ++logged;
  }
  EXPECT_EQ(logged, 4u) << capture.Text();

  // A script stored after the notification is found by the next one.
  {
    std::lock_guard lock(scriptsMutex);
    scripts["Unknown"] = scripts["Quelt"];
    asked.clear();
  }
  Notify(ResourceChange::kModify, Device(restype::kNDecollator, "U0", "Unknown"));
  EXPECT_EQ(asked, Calls{"Unknown"});
  EXPECT_EQ(manager->FindController("U0")->GetModel(), "Unknown");
}

TEST(ControllerMgrHost, TheProgramsOwnLookupIsRegisteredWithoutExports) {
  DiscardPoster poster;
  CLORQResourceMgr resources([] { return std::shared_ptr<CResDB>(); }, poster);
  SetDevCtrlHost({});
  {
    CDeviceControllerMgr manager(resources, {});
    manager.LoadPlugins();
    EXPECT_TRUE(DevCtrlHost()->fetchData);
  }
  SetDevCtrlHost({});
}

}  // namespace
