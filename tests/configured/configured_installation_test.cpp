// A matrix and a wall configured through the operator's dialogs, stored, read back at start-up and found by
// the route search as the description builders shape them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

#include "app/service_adapters.h"
#include "core/signal_records.h"
#include "core/vocabularies.h"
#include "gui/device_channel_view.h"
#include "gui/dialogs/channel_dialog.h"
#include "gui/dialogs/device_dialog.h"
#include "gui/dialogs/standard_channel_services.h"
#include "gui/dialogs/wall_config_dialog.h"
#include "resdb/lorq_db.h"
#include "resdb/schema.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "spath/description_builders.h"
#include "spath/route_fixture.h"
#include "spath/spath_finder.h"
#include "test_support.h"

namespace configured_installation_test {

QApplication& Application() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "test_spath";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The store as the program has it, with one matrix model offered (a new store has no model texts).
class ConfiguredStore : public CResourceManagerService {
 public:
  using CResourceManagerService::CResourceManagerService;
  std::vector<std::string> EnumXmlUiModels(std::int32_t) override { return {"MX-4"}; }
};

// The library describes every cell as a "T-707" unit: ten inputs of the unit's formats, one signal
// channel that takes any of them and one window channel.
class DescribingLibrary : public ICubeLibraryQueries {
 public:
  RESULT_PAIR GetCubeChannelProperty(const std::string&, GRID_POINT, CUBE_HARDWAREINFO& info) override {
    const std::int32_t kinds[] = {sigtype::kArgb, sigtype::kHdmi, sigtype::kDrgb, sigtype::kVideo, sigtype::kVideo,
                                  sigtype::kArgb, sigtype::kHdmi, sigtype::kDrgb, sigtype::kVideo, sigtype::kVideo};
    NumberSet all;
    for (std::int32_t channel = 0; channel < 10; ++channel) {
      SPATH_INPUT_STATIC input;
      input.logicno = channel;
      input.support = {kinds[channel]};
      input.desc = "CubeChann";
      info.inport.push_back(input);
      all.insert(channel);
    }
    info.signalchannel = {Out(0, {sigtype::kDrgb}, all)};
    info.wndchannel = {Out(128, {sigtype::kDrgb}, {0})};
    info.result = {0, result_module::kUnitLibrary};
    return info.result;
  }
  RESULT_PAIR EnumCubeModels(std::vector<CUBE_MODEL_RECORD>& models) override {
    models = {{255, "T-707", "LCD", "Kelto", "false", 0, 0, 1920, 1080}};
    return {0, result_module::kUnitLibrary};
  }
};

class QuietNotifier : public INotifier {
 public:
  std::vector<std::string> messages;
  void ShowMessage(QWidget*, const std::string& text) override { messages.push_back(text); }
  bool Confirm(QWidget*, const std::string&) override { return true; }
  void DebugOutput(const std::string&) override {}
};

class NoBeep : public IBeeper {
 public:
  void Beep() override {}
};

class ConfiguredInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    graph.ClearGraph();
    path = folder.File("Resource.db");
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
    CLORQDB::Instance().SetNoticeLink(nullptr);
    manager = std::make_unique<CLORQResourceMgr>([this] { return CResDB::CreateBuiltIn(&path); }, poster);
    manager->LoadProviders();
    ASSERT_TRUE(manager->HasMainProvider());
    store = std::make_unique<ConfiguredStore>(*manager);
    reader = std::make_unique<CResourceManagerService>(*manager);
    services.resources = reader.get();
    services.editor = store.get();
    services.cubes = &library;
    services.notifier = &notifier;
    services.beeper = &questions;
  }
  void TearDown() override {
    graph.ClearGraph();
    graph.SetResourceLookup(nullptr);
  }
  template <typename T>
  static T* Control(QDialog& dialog, int id) {
    return dialog.findChild<T*>(QStringLiteral("idc%1").arg(id));
  }

  CSPathVistor& graph = CSPathVistor::Instance();
  test_support::TempFolder folder;
  std::string path;
  RecordingPoster poster;
  CSPathFinder finder{DescriptionBuilders()};
  std::unique_ptr<CLORQResourceMgr> manager;  // dies before the finder its observers call
  std::unique_ptr<ConfiguredStore> store;
  std::unique_ptr<CResourceManagerService> reader;
  DescribingLibrary library;
  QuietNotifier notifier;
  NoBeep questions;
  CHANNEL_SERVICES services;
};

TEST_F(ConfiguredInstallation, ReadsBackAndIsFoundByTheRouteSearch) {
  auto camera = std::make_shared<SIGNAL_RESOURCE>();
  camera->oid = "ZEMB_SIGNAL.cam";
  camera->name = "cam";
  camera->type = restype::kSignal;
  camera->output = sigtype::kDrgb;
  ASSERT_EQ(store->AddResources(GetTypeRootIdName(restype::kSignal), {camera}).code, 0u);

  // A DRGB matrix of four inputs and outputs on the network, its input 1 cabled to the camera.
  CZEMBDeviceBaseDlg device(restype::kMatrix, nullptr, nullptr, services, nullptr);
  Control<QLineEdit>(device, 32793)->setText("main");
  Control<QComboBox>(device, 32794)->setCurrentIndex(1);
  Control<QLineEdit>(device, 1000)->setText("4");
  Control<QLineEdit>(device, 1001)->setText("4");
  Control<QAbstractButton>(device, 1005)->click();
  Control<QLineEdit>(device, 1007)->setText("10.0.0.9");
  Control<QLineEdit>(device, 1008)->setText("4001");
  device.SetDialogRunner([](QDialog& nested) {
    auto& channels = static_cast<CZEMBChannelDlg&>(nested);
    auto matrix = RecordCast<MATRIX_RESOURCE>(channels.View()->Devices().front());
    matrix->inport.at(0).headwater = {{"ZEMB_SIGNAL.cam", restype::kSignal, -1}};
    nested.findChild<QPushButton*>("idc1")->click();
    return nested.result();
  });
  Control<QPushButton>(device, 1009)->click();
  Control<QPushButton>(device, 1)->click();
  ASSERT_EQ(device.result(), 1) << (notifier.messages.empty() ? "" : notifier.messages.back());
  const std::string matrixOid = device.Record()->oid;

  // A wall of one row and two "T-707" units on COM3 with the default channel configuration.
  CZEMBWallConfigDlg wallDialog(nullptr, nullptr, services, {}, nullptr);
  Control<QLineEdit>(wallDialog, 32793)->setText("wall");
  Control<QComboBox>(wallDialog, 1000)->setEditText("1");
  Control<QComboBox>(wallDialog, 1001)->setEditText("2");
  Control<QComboBox>(wallDialog, 1002)->setEditText("COM3");
  Control<QPushButton>(wallDialog, 1)->click();
  ASSERT_EQ(wallDialog.result(), 1) << (notifier.messages.empty() ? "" : notifier.messages.back());

  // Read back as the program reads the store.
  const auto matrix = RecordCast<MATRIX_RESOURCE>(manager->GetResource(restype::kMatrix, matrixOid));
  ASSERT_TRUE(matrix);
  EXPECT_EQ(matrix->ctrlstring, "TCP://10.0.0.9:4001");
  EXPECT_EQ(matrix->inport.at(0).headwater.at(0).oid, "ZEMB_SIGNAL.cam");
  const auto wall = RecordCast<WALL_RESOURCE>(manager->GetResource(restype::kWall, wallDialog.Wall()->oid));
  ASSERT_TRUE(wall);
  ASSERT_EQ(wall->lsp.size(), 2u);
  const auto second = RecordCast<CUBE_RESOURCE>(manager->GetResource(restype::kUnit, "ZEMB.COM3_00x01"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ctrlstring, "Kelto://127.0.0.1/COM=3&SETTING=9600,N,8,1");
  EXPECT_EQ(second->inport.at(2).headwater,
            (std::vector<SPATH_HEADWATER>{{matrixOid, restype::kMatrix, 2}}));  // the second DRGB output

  // What server initialisation does: start the finder, then hand it every stored resource. The graph looks
  // signals up in the store, as the host interface's resource lookup does.
  ASSERT_TRUE(finder.Init(*manager).Succeeded());
  graph.SetResourceLookup([this](std::int32_t type, const std::string& oid, std::int32_t, LORQ_RESOURCE_PTR& out) {
    out = manager->GetResource(type, oid, true);
    return out ? RESULT_PAIR{0, result_module::kServer} : RESULT_PAIR{0x2006, result_module::kServer};
  });
  manager->ReplayStoredResources();
  WindowSearch search;
  ASSERT_EQ(search.FromSignal("ZEMB_SIGNAL.cam", Sinks({"ZEMB.COM3_00x01"})),
            (RESULT_PAIR{0, result_module::kSignalPath}));
  ASSERT_EQ(search.routes.size(), 1u);
  const SPATH_ROAD& road = search.routes.front();
  ASSERT_GE(road.routing.size(), 2u);
  EXPECT_EQ(road.routing[0].oid, matrixOid);
  EXPECT_EQ(road.routing[0].inport, 1);
  EXPECT_EQ(road.routing[0].outport, 2);
  EXPECT_EQ(road.routing[1].oid, "INTERFACE|ZEMB.COM3_00x01");
  EXPECT_EQ(road.dest.oid, "ZEMB.COM3_00x01");
  search.Release();
}

}  // namespace configured_installation_test
