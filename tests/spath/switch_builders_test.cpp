// Descriptions of signals and switching devices, compared with the expectations in expected/.
#include "builder_fixture.h"
#include "spath/channel_expansion.h"

namespace {

using Kinds = std::set<std::int32_t>;
constexpr std::int32_t kEp = sigtype::kEp;

class SwitchBuilders : public BuilderTest {};

// Four matrices named by their suffixes and the EP matrix whose groups of eight become channels.
TEST_F(SwitchBuilders, MatricesByModel) {
  // All four plain matrices share these inputs and outputs, so any difference between their dumps
  // can only come from the model text. A cable from a signal carries the channel -1, since a
  // signal has no numbered outputs to choose from.
  const SPATH_INPUT_LIST twoInputs{In(1, {sigtype::kHdmi}, {{"ZEMB_SIGNAL.cam1", restype::kSignal, -1}}),
                                   In(2, {sigtype::kIpVideo})};
  // Output 1 names the inputs it can be switched to, 1 and 2, while output 2 leaves that list out.
  // The dump covers both forms.
  const SPATH_OUTPUT_LIST twoOutputs{Out(1, {sigtype::kHdmi}, {1, 2}), Out(2, {sigtype::kHdmi})};
  const std::string dump = Dump({
      MakeMatrix("plain", "MX-44", twoInputs, twoOutputs),
      MakeMatrix("star", "MX-44*", twoInputs, twoOutputs),
      MakeMatrix("wob", "morvane wob-06", twoInputs, twoOutputs),
      MakeMatrix("ipin", "HD-88 (IPVideo-In)", twoInputs, twoOutputs),
      MakeMatrix("ep", "Morvane Zav5500EP",
                 {In(1, {sigtype::kHdmi}, {{"ZEMB_SIGNAL.cam1", restype::kSignal, -1}}),
                  In(2, {kEp}, {{"ZEMB_PROCESSOR.p", restype::kProcessor, 3}})},
                 {Out(1, {kEp}), Out(2, {kEp})}),
  });
  ExpectMatchesFile(dump, "matrices.txt");
}

TEST_F(SwitchBuilders, DistributorsDecollatorsDvsAndLabelBoxes) {
  auto distributor = MakeDevice<DISTRIBUTOR_RESOURCE>(restype::kDistributor, "split", "DA-14");
  distributor->inport = {In(1, {sigtype::kDrgb}, {{"ZEMB_MATRIX.a", restype::kMatrix, 3}})};
  distributor->outport = {Out(1, {sigtype::kDrgb}), Out(2, {sigtype::kDrgb})};
  auto plainDecollator = MakeDevice<NDECOLLATOR_RESOURCE>(restype::kNDecollator, "quad", "QD-4");
  plainDecollator->inport = {In(1, {sigtype::kHdmi}), In(2, {sigtype::kHdmi})};
  plainDecollator->outport = {Out(1, {sigtype::kDrgb})};
  // Same record class as the plain decollator, but another model and an IP video input, so both
  // kinds pass through one builder in a single dump.
  auto kt06 = MakeDevice<NDECOLLATOR_RESOURCE>(restype::kNDecollator, "kt", "Morvane KT06");
  kt06->inport = {In(1, {sigtype::kIpVideo})};
  kt06->outport = {Out(1, {sigtype::kDrgb})};
  auto emptyDvs = MakeDevice<DVS_RESOURCE>(restype::kDvs, "none", "DVS-1");
  auto dvs = MakeDevice<DVS_RESOURCE>(restype::kDvs, "qtx", "ZAV-QTX5000");
  dvs->extra = {{"N-Screen", "2"}};
  dvs->inport = {In(1, {kEp}, {{"ZEMB_MATRIX.ep", restype::kMatrix, 2}}), In(2, {sigtype::kHdmi})};
  dvs->outport = {Out(1, {sigtype::kIpVideo})};
  auto box = MakeDevice<MARK_BOX_RESOURCE>(restype::kLabelBox, "zoj", "zav-zoj517x");
  // An EP channel stands for eight: the box's plain channels are numbered after them.
  box->inport = {In(1, {kEp}, {{"ZEMB_MATRIX.ep", restype::kMatrix, 1}}), In(9, {sigtype::kHdmi})};
  box->outport = {Out(1, {kEp}), Out(9, {sigtype::kIpVideo})};
  auto plainBox = MakeDevice<MARK_BOX_RESOURCE>(restype::kLabelBox, "mark", "MB-2");
  plainBox->inport = {In(1, {kEp})};
  plainBox->outport = {Out(1, {kEp})};

  EXPECT_TRUE(Build(emptyDvs).empty());  // a DVS without inputs takes no part
  ExpectMatchesFile(Dump({distributor, plainDecollator, kt06, dvs, box, plainBox}), "switching_devices.txt");
}

// Devices that end routes: one input per cable; processor displays in place of display-line processors.
TEST_F(SwitchBuilders, MultiDevicesDvrsAndPreviews) {
  // The cables below name these processors by oid, so both must be in the store before anything is
  // built. The display at (1, 2) is what channel 0x102 refers to: 1 in the high byte, 2 in the low
  // one. Channel 0x103 would need a display at (1, 3), which does not exist.
  Store(MakeProcessor("zav7", "Morvane Zav7000", {}, {Display("10.0.0.7", 1, 2)}));
  Store(MakeProcessor("ap", "Morvane AP-100", {}, {}));
  const SPATH_INPUT_LIST inputs{
      In(1, {sigtype::kIpVideo}),                              // unfed IP video: kept
      In(2, {sigtype::kVideo}, {{"", restype::kSignal, -1}}),  // unfed (an empty cable): dropped
      In(3, {sigtype::kDrgb}, {{"ZEMB_MATRIX.a", restype::kMatrix, 1}, {"ZEMB_MATRIX.b", restype::kMatrix, 2}}),
      In(4, {sigtype::kDrgb}, {{"ZEMB_PROCESSOR.zav7", restype::kProcessor, 0x102}}),
      In(5, {sigtype::kDrgb}, {{"ZEMB_PROCESSOR.zav7", restype::kProcessor, 0x103}}),  // no such display: none
      In(6, {sigtype::kDrgb}, {{"ZEMB_PROCESSOR.ap", restype::kProcessor, 7}}),
      In(7, {sigtype::kDrgb}, {{"ZEMB_PROCESSOR.gone", restype::kProcessor, 1}}),       // no such processor
      In(8, {sigtype::kAudio}, {{"ZEMB_PROCESSOR.zav7", restype::kProcessor, 0x102}}),  // audio: as cabled
      In(9, {sigtype::kQunda}),
  };
  auto mdevice = MakeDevice<MDEVICE_RESOURCE>(restype::kMDevice, "screens", "MD-9");
  mdevice->inport = inputs;
  auto dvr = MakeDevice<MDEVICE_RESOURCE>(restype::kDvr, "rec", "DVR-4");
  dvr->inport = {In(1, {sigtype::kHdmi}, {{"ZEMB_MATRIX.a", restype::kMatrix, 4}})};
  // Both inputs are cabled to the same display channel, under numbers that are neither adjacent
  // nor start at 1.
  auto preview = MakeDevice<MDEVICE_RESOURCE>(restype::kPreview, "look", "PV-1");
  preview->inport = {In(3, {sigtype::kDrgb}, {{"ZEMB_PROCESSOR.zav7", restype::kProcessor, 0x102}}),
                     In(16, {sigtype::kDrgb}, {{"ZEMB_PROCESSOR.zav7", restype::kProcessor, 0x102}})};
  // By the selection rules tested further down, a count of 3 takes the first three filled entries
  // of the list: 2, 5 and 7. Input 1 is channel 1 and the EP input stands for channels 2 to 9, so
  // all three lie in the EP group and the matrix cable of input 1 is not among them.
  auto indexed = MakeDevice<MDEVICE_RESOURCE>(restype::kMDevice, "qtx", "ZAV-QTX5000");
  indexed->extra = {{"N-Screen", "3"}, {"list-inport", "2,,5,7,9"}};
  indexed->inport = {In(1, {sigtype::kHdmi}, {{"ZEMB_MATRIX.a", restype::kMatrix, 5}}),
                     In(2, {kEp}, {{"ZEMB_PROCESSOR.ap", restype::kProcessor, 3}})};
  ExpectMatchesFile(Dump({mdevice, dvr, preview, indexed}), "endpoints.txt");
}

TEST_F(SwitchBuilders, SignalsAndRecordsOfAnotherClass) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = "ZEMB_SIGNAL.cam";
  signal->type = restype::kSignal;
  signal->model = "@CAM@";
  signal->output = sigtype::kHdmi;
  EXPECT_EQ(DumpDescriptions(Build(signal)), "ZEMB_SIGNAL.cam  ZEMB_SIGNAL  \"@CAM@\"  SPathSignal\n  output HDMI\n");

  // A record of another class for its type is left alone: the builder says so and appends nothing.
  for (std::int32_t type : {restype::kMatrix, restype::kDvs, restype::kNDecollator, restype::kDistributor,
                            restype::kLabelBox, restype::kUnit, restype::kProcessor, restype::kSignal}) {
    // The type field claims one class while the object is another. A builder that cast on the type
    // alone would read members the object does not have, so it has to check the class itself. The
    // types of multi-devices, DVRs and previews are not in the list because this is their proper
    // class.
    auto stranger = std::make_shared<MDEVICE_RESOURCE>();
    stranger->oid = "X.y";
    stranger->type = type;
    SPATH_DESCRIPTION_LIST batch;
    // The lookup with at() throws for a type without a builder, so a missing registration fails
    // the test too.
    EXPECT_FALSE(DescriptionBuilders().at(type).build(stranger, batch, Context())) << type;
    EXPECT_TRUE(batch.empty());
  }
  // One of the strangers claimed to be a processor. It must be refused before the processor
  // manager hears of it, or the manager would hold a processor that has no nodes.
  EXPECT_TRUE(processors.manager.calls.empty());
}

// A model of megabytes rides in each description (and the graph's node) as the record's own text, not as a
// copy per device; a short one is copied, and keeps no record alive.
TEST_F(SwitchBuilders, LongModelsAreSharedWithTheirRecords) {
  // A little over a million characters, ending in the suffix that the IP video matrix above
  // carries, so the matrix builder meets that suffix at the very end of a long text.
  const std::string longModel = std::string(1 << 20, 'M') + " (IPVideo-In)";
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = "ZEMB_SIGNAL.s";
  signal->type = restype::kSignal;
  signal->model = longModel;
  const auto matrix = MakeMatrix("m", longModel, {In(1, {sigtype::kHdmi})}, {Out(1, {sigtype::kHdmi})});
  const auto distributor = MakeDevice<DISTRIBUTOR_RESOURCE>(restype::kDistributor, "d", longModel);
  const auto decollator = MakeDevice<NDECOLLATOR_RESOURCE>(restype::kNDecollator, "n", longModel);
  const auto box = MakeDevice<MARK_BOX_RESOURCE>(restype::kLabelBox, "b", longModel);
  const auto processor = MakeProcessor("p", "Morvane AP " + longModel, {}, {});
  // Each record holds its own copy of the long text, and the processor's even has a different
  // beginning. The address to compare with is therefore that of the record's own model, not that
  // of longModel.
  const std::vector<std::pair<LORQ_RESOURCE_PTR, const std::string*>> records = {
      {signal, &signal->model},           {matrix, &matrix->model}, {distributor, &distributor->model},
      {decollator, &decollator->model}, {box, &box->model},       {processor, &processor->model},
  };
  for (const auto& [record, model] : records) {
    SCOPED_TRACE(record->oid);
    const SPATH_DESCRIPTION_LIST batch = Build(record);
    ASSERT_FALSE(batch.empty());
    for (const auto& description : batch) {
      // Nodes that carry no model have no text to share and are passed over.
      if (description->model.empty()) continue;
      // Compares addresses, not contents: a copy would hold the same characters and pass a
      // comparison of strings.
      EXPECT_EQ(description->model.str().data(), model->data()) << description->name;
    }
  }

  const auto shortMatrix = MakeMatrix("short", "MX-44", {In(1, {sigtype::kHdmi})}, {Out(1, {sigtype::kHdmi})});
  const long owners = shortMatrix.use_count();
  const SPATH_DESCRIPTION_LIST batch = Build(shortMatrix);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0]->model, "MX-44");
  // The batch is still alive here, so a description that held on to the record would show up as a
  // higher count.
  EXPECT_EQ(shortMatrix.use_count(), owners);
}

// Channel selection of the indexed models, with the counts their settings may ask for.
TEST(ListedInputs, SelectionBySettings) {
  // The settings decide how many channels are taken and which. The expected numbers are a set, so
  // the order of the list does not matter: "1,99999,3" gives 1, 3 and 99999.
  struct Case {
    const char* model;
    std::map<std::string, std::string> extra;
    std::set<std::uint32_t> expected;
  };
  // For the QTX5000 a missing, zero or unreadable count means one channel. Blank list entries are
  // skipped before counting, so "2,,5,7,9" with a count of 3 gives 2, 5 and 7, and a list of
  // blanks only falls back to numbering from 1. The ZOJ517x takes its whole list when no count is
  // set, takes nothing from a count without a list, and turns an unreadable entry into 0. Only the
  // count is capped: a listed 99999 stays although no such channel exists.
  const std::vector<Case> cases{
      {"ZAV-QTX5000", {}, {1}},
      {"ZAV-QTX5000", {{"N-Screen", "0"}}, {1}},
      {"ZAV-QTX5000", {{"N-Screen", "abc"}}, {1}},
      {"ZAV-QTX5000", {{"N-Screen", "3"}}, {1, 2, 3}},
      {"ZAV-QTX5000", {{"N-Screen", "3"}, {"list-inport", "2,,5,7,9"}}, {2, 5, 7}},
      {"zav-qtx5000", {{"N-Screen", "2"}, {"list-inport", "4"}}, {4}},
      {"ZAV-QTX5000", {{"N-Screen", "2"}, {"list-inport", ",,,"}}, {1, 2}},
      // Counts beyond what the inputs stand for (here 1 + 8 channels) are capped, not looped over.
      {"ZAV-QTX5000", {{"N-Screen", "4294967295"}}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"ZAV-QTX5000", {{"N-Screen", "99999999999999"}, {"list-inport", "1,99999,3"}}, {1, 3, 99999}},
      {"ZAV-ZOJ517x", {{"list-inport", "1,2,3,4,5"}}, {1, 2, 3, 4, 5}},
      {"ZAV-ZOJ517x", {{"N-Screen", ""}, {"list-inport", "1,2,3,4,5"}}, {1, 2, 3, 4}},
      {"ZAV-ZOJ517x", {{"N-Screen", "8"}}, {}},
      {"ZAV-ZOJ517x", {{"list-inport", "1,a,3"}}, {0, 1, 3}},
      {"MD-9", {{"N-Screen", "3"}, {"list-inport", "1"}}, {}},
  };
  for (const Case& c : cases) {
    MDEVICE_RESOURCE record;
    record.model = c.model;
    record.extra = c.extra;
    // One plain input and one EP group give the nine channels at which the large counts above
    // stop.
    record.inport = {In(1, {sigtype::kHdmi}), In(2, {kEp})};
    EXPECT_EQ(SelectListedInputs(record), c.expected) << c.model << " " << c.extra.size();
  }
}

TEST(ListedInputs, IndexedInputsNumberChannelsThroughAndMoveTheirCables) {
  MDEVICE_RESOURCE record;
  record.model = "ZAV-ZOJ517x";
  // No count is set, so all three listed channels are taken.
  record.extra = {{"list-inport", "2,4,10"}};
  record.inport = {In(1, {sigtype::kHdmi}, {{"ZEMB_MATRIX.a", restype::kMatrix, 7}}),
                   In(2, {kEp}, {{"ZEMB_PROCESSOR.p", restype::kProcessor, 2}}), In(3, {sigtype::kDrgb})};
  SPATH_INPUT_LIST out;
  ASSERT_TRUE(BuildIndexedInputs(out, record));
  // Channels: 1 the HDMI input, 2 to 9 the EP group, 10 the DRGB input. The group's cable moves on by one
  // for each channel taken: the processor's second group starts after 0xFF00 + 8.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].logicno, 2);
  // The processor's group 2 starts at 0xFF00 + (2 - 1) * 8 + 1, that is 0xFF00 + 9.
  EXPECT_EQ(out[0].headwater.at(0).channel, 0xFF00 + 9);
  EXPECT_EQ(out[1].logicno, 4);
  // Channel 4 is the third of its group but only the second one taken. The cable counts taken
  // channels, so it moves to 10 and not to 11.
  EXPECT_EQ(out[1].headwater.at(0).channel, 0xFF00 + 10);
  EXPECT_EQ(out[2].logicno, 10);
  // Channel 10 is the uncabled DRGB input, which keeps its place without a source. The matrix
  // cable of input 1 appears nowhere because channel 1 is not listed.
  EXPECT_TRUE(out[2].headwater.empty());

  // Another model number is no indexed model. The false result tells the caller that the settings
  // do not apply to this record.
  record.model = "ZAV-QTX5001";
  EXPECT_FALSE(BuildIndexedInputs(out, record));
}

TEST(EpExpansion, GroupsOfEightBecomeChannels) {
  const SPATH_INPUT_LIST inputs{In(1, {sigtype::kHdmi}), In(2, {kEp}, {{"ZEMB_PROCESSOR.p", restype::kProcessor, 3}}),
                                In(3, {kEp}, {{"ZEMB_MATRIX.m", restype::kMatrix, 1}})};
  // EP input n takes the numbers 8 * (n - 1) + 1 to 8 * n, so input 2 becomes 9 to 16 and input 3
  // becomes 17 to 24. With the plain input that makes 1 + 8 + 8 = 17.
  const SPATH_INPUT_LIST expanded = ExpandInputs(inputs, 8);
  ASSERT_EQ(expanded.size(), 17u);
  EXPECT_EQ(expanded[0].logicno, 1);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(expanded[1 + k].logicno, 9 + k);
    // The cable's channel is expanded like the input number. A processor's channels are offset by
    // 0xFF00, so its group 3 starts at 0xFF00 + 17, while group 1 of a matrix starts at 1.
    EXPECT_EQ(expanded[1 + k].headwater.at(0).channel, 0xFF00 + 17 + k);
    EXPECT_EQ(expanded[9 + k].logicno, 17 + k);
    EXPECT_EQ(expanded[9 + k].headwater.at(0).channel, 1 + k);
  }
  // A group size of 0 switches the expansion off and hands back all the inputs.
  EXPECT_EQ(ExpandInputs(inputs, 0).size(), 3u);

  // The offset is added to the expanded EP numbers only: output 2 becomes 0xFF00 + 9 to 0xFF00 +
  // 16, while the plain output 5 keeps its number and its place after the group.
  const SPATH_OUTPUT_LIST outputs = ExpandOutputs({Out(2, {kEp}), Out(5, {sigtype::kDrgb})}, 0xFF00, 8);
  std::vector<std::int32_t> numbers;
  for (const auto& output : outputs) numbers.push_back(output.logicno);
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{0xFF09, 0xFF0A, 0xFF0B, 0xFF0C, 0xFF0D, 0xFF0E, 0xFF0F, 0xFF10, 5}));
  // Unlike the inputs, an EP output with a group size of 0 is dropped instead of being passed
  // through.
  EXPECT_TRUE(ExpandOutputs({Out(2, {kEp})}, 0, 0).empty());
}

}  // namespace
