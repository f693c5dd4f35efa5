// Processors: the families, their splitters, displays, audio twins and decollators, and their registration
// with the processor manager.
#include "builder_fixture.h"
#include "spath/processor_descriptions.h"

namespace {

class ProcessorBuilder : public BuilderTest {
 protected:
  const SPathSwitchDevice* Find(const SPATH_DESCRIPTION_LIST& batch, const std::string& name) {
    for (const auto& description : batch) {
      if (description->name == name) return dynamic_cast<const SPathSwitchDevice*>(description.get());
    }
    return nullptr;
  }
};

// Without input channels an AP processor gets one IP-video input, and virtual inputs for QUNDA and APP.
TEST_F(ProcessorBuilder, ApWithoutInputs) {
  const auto processor = MakeProcessor("ap", "Morvane AP-100", {}, {Display("10.0.0.1", 1, 1)});
  const SPATH_DESCRIPTION_LIST batch = Build(processor);
  ExpectMatchesFile(DumpDescriptions(batch), "processor_ap.txt");
  EXPECT_EQ(processors.manager.calls,
            std::vector<std::string>{"add Morvane AP-100 ZEMB_PROCESSOR.ap "
                                     "tcp://10.0.0.5:9000/?id=1&l=1920&t=0&mw=3840&mh=2160&ww=7680&wh=3240"});
}

// DP, Dual-Link and multi-output inputs enter through splitters; the IP-video splitter carries the rule.
TEST_F(ProcessorBuilder, SplittersOfBoardsAndMultiOutputInputs) {
  const auto processor =
      MakeProcessor("tovin", "Morvane Tovin 8",
                    {In(0x103, {sigtype::kDp}, {{"ZEMB_MATRIX.m", restype::kMatrix, 3}}),
                     In(0x104, {sigtype::kDualLink}), In(5, {sigtype::kIpVideo}),
                     In(6, {sigtype::kHdmi}, {{"ZEMB_MATRIX.m", restype::kMatrix, 4}}), In(7, {sigtype::kHdmi})},
                    {});
  SPATH_INPUT_LIST& inputs = processor->inport;
  inputs[2].outputcount = 4;
  inputs[3].outputcount = 2;
  inputs[4].outputcount = 0x1000000;  // numbers are one thing, counts another
  const SPATH_DESCRIPTION_LIST batch = Build(processor);
  ExpectMatchesFile(DumpDescriptions(batch), "processor_splitters.txt");
  ASSERT_TRUE(Find(batch, "1-3.DP|ZEMB_PROCESSOR.tovin"));
  EXPECT_EQ(Find(batch, "0-5.ZEMB_PROCESSOR.tovin")->rule, rules.Find("ZEMB_PROCESSOR.tovin"));

  // A split input numbered above 24 bits would share its processor inputs with another: left out.
  inputs = {In(0x1000001, {sigtype::kDp})};
  EXPECT_EQ(Names(Build(processor)), std::vector<std::string>{"ZEMB_PROCESSOR.tovin"});
}

// The Zav5 line: bar displays per address feeding channel displays, EP inputs, the audio twin.
TEST_F(ProcessorBuilder, Zav5WithAudioAndEp) {
  auto processor =
      MakeProcessor("zav5", "Morvane Zav5400",
                    {In(1, {sigtype::kHdmi}), In(2, {sigtype::kEp}, {{"ZEMB_MATRIX.ep", restype::kMatrix, 1}}),
                     In(3, {sigtype::kAudio}, {{"ZEMB_SIGNAL.mic", restype::kSignal, -1}})},
                    {Display("10.0.0.2", 1, 1), Display("10.0.0.2", 1, 2), Display("10.0.0.3", 2, 1)},
                    {Out(1, {sigtype::kEp}), Out(2, {sigtype::kAudio})});
  processor->commversion = "2.0.8";
  processor->unitwidth = 1600;
  const SPATH_DESCRIPTION_LIST batch = Build(processor);
  ExpectMatchesFile(DumpDescriptions(batch), "processor_zav5.txt");
  EXPECT_EQ(batch.back()->name, "ZEMB_PROCESSOR.zav5");  // the processor comes last
}

TEST_F(ProcessorBuilder, Zav5CountByFirmwareAndCellSize) {
  struct Case {
    const char* version;
    std::int32_t width, height, count;
  };
  for (const Case& c : std::vector<Case>{{"2.0.8", 1600, 1080, 4},
                                         {"2.0.9", 1600, 1080, 8},
                                         {"1.9.30", 1280, 1200, 4},
                                         {"2.0.8", 1280, 1024, 8},
                                         {"2.1.0", 1920, 1200, 8},
                                         {"2.x", 1920, 1200, 8},
                                         {"", 1920, 1200, 8},
                                         {"2.0.8.1", 1920, 1080, 4},
                                         {"-1.0.0", 1920, 1080, 8},
                                         {"1.0.0", -1, 0, 4}}) {
    PROCESSOR_RESOURCE record;
    record.commversion = c.version;
    record.unitwidth = c.width;
    record.unitheight = c.height;
    EXPECT_EQ(Zav5DisplayCount(record), c.count) << c.version << " " << c.width << "x" << c.height;
  }
}

// Zav7: four channels per display where an address uses only channels 1 and 2, else two.
TEST_F(ProcessorBuilder, Zav7ChannelCounts) {
  const auto processor = MakeProcessor("zav7", "Morvane Zav7000", {In(1, {sigtype::kHdmi})},
                                       {Display("10.0.0.4", 1, 1), Display("10.0.0.4", 1, 2), Display("10.0.0.5", 1, 1),
                                        Display("10.0.0.5", 1, 3), Display("10.0.0.5", 1, 3)});
  const SPATH_DESCRIPTION_LIST batch = Build(processor);
  ExpectMatchesFile(DumpDescriptions(batch), "processor_zav7.txt");
  EXPECT_EQ(Find(batch, "10.0.0.4:1-1|ZEMB_PROCESSOR.zav7")->inputs->size(), 4u);
  EXPECT_EQ(Find(batch, "10.0.0.5:1-3|ZEMB_PROCESSOR.zav7")->inputs->size(), 2u);
}

// Zav500: a group of four channels on one address shares the processor's channels; every display keeps at
// least one, and all of them as many as the smallest share.
TEST_F(ProcessorBuilder, Zav500ChannelShares) {
  struct Case {
    std::vector<PRO_DISPLAY_ITEM> displays;
    std::int32_t width;
    std::size_t channels;
  };
  const std::vector<Case> cases{
      {{Display("a", 1, 1)}, 1280, 8},
      {{Display("a", 1, 1)}, 1600, 4},
      {{Display("a", 1, 1), Display("a", 1, 2)}, 1280, 4},
      {{Display("a", 1, 1), Display("a", 1, 5), Display("b", 1, 1)}, 1280, 8},
      {{Display("a", 1, 1), Display("a", 1, 2), Display("a", 1, 3), Display("b", 1, 1)}, 1280, 2},
      {{Display("a", 1, 0), Display("a", 1, 1)}, 1280, 8},  // channel 0 is a group of its own
      // Five displays of one group on a large cell: a share of 4 / 5 would leave none; each keeps one.
      {{Display("a", 1, 1), Display("a", 2, 1), Display("a", 3, 1), Display("a", 4, 1), Display("a", 5, 1)}, 1600, 1},
  };
  for (const Case& c : cases) {
    const auto processor = MakeProcessor("zav500", "Morvane Zav500", {In(1, {sigtype::kHdmi})}, c.displays);
    processor->unitwidth = c.width;
    const SPATH_DESCRIPTION_LIST batch = Build(processor);
    EXPECT_EQ(batch.size(), c.displays.size() + 1);
    for (const auto& description : batch) {
      if (description->type != restype::kBhProcDisplay) continue;
      const auto& display = dynamic_cast<const SPathSwitchDevice&>(*description);
      EXPECT_EQ(display.inputs->size(), c.channels) << display.name;
      EXPECT_EQ(display.outputs->size(), c.channels) << display.name;
    }
    EXPECT_FALSE(dynamic_cast<const SPathSwitchDevice&>(*batch.back()).rule);
  }
  const auto processor = MakeProcessor("zav500", "Morvane Zav500", {In(1, {sigtype::kHdmi})},
                                       {Display("a", 1, 1), Display("a", 1, 2), Display("b", 2, 5)});
  ExpectMatchesFile(DumpDescriptions(Build(processor)), "processor_zav500.txt");
}

// TW5000: a display per half of an address, and a decollator per group of four composite-video channels
// on a board with at least sixteen of them.
TEST_F(ProcessorBuilder, Tw5000HalvesAndDecollators) {
  SPATH_INPUT_LIST inputs;
  for (std::int32_t channel = 1; channel <= 16; ++channel) inputs.push_back(In(0x200 | channel, {sigtype::kVideo}));
  for (std::int32_t channel = 1; channel <= 15; ++channel) inputs.push_back(In(0x300 | channel, {sigtype::kVideo}));
  const auto processor =
      MakeProcessor("tw", "Morvane TW5000", inputs,
                    {Display("10.0.0.6", 1, 1), Display("10.0.0.6", 1, 3), Display("10.0.0.6", 1, 2)});
  const SPATH_DESCRIPTION_LIST batch = Build(processor);
  EXPECT_EQ(Names(batch),
            (std::vector<std::string>{"10.0.0.6_1_2|ZEMB_PROCESSOR.tw", "10.0.0.6:1-1|ZEMB_PROCESSOR.tw",
                                      "10.0.0.6:1-2|ZEMB_PROCESSOR.tw", "10.0.0.6_3_4|ZEMB_PROCESSOR.tw",
                                      "10.0.0.6:1-3|ZEMB_PROCESSOR.tw", "ZEMB_PROCESSOR.tw", "2-0|ZEMB_PROCESSOR.tw",
                                      "2-1|ZEMB_PROCESSOR.tw", "2-2|ZEMB_PROCESSOR.tw", "2-3|ZEMB_PROCESSOR.tw"}));
  ExpectMatchesFile(DumpDescriptions(batch), "processor_tw5000.txt");
}

// Parlune: grid displays by unit; a QUNDA virtual input only when its rule takes QUNDA.
TEST_F(ProcessorBuilder, ParluneGridDisplays) {
  const std::vector<PRO_DISPLAY_ITEM> displays{Display("10.0.0.8", 1, 1, {1, 0}), Display("10.0.0.8", 1, 2, {2, 0}),
                                               Display("10.0.0.8", 1, 3, {2, 0})};
  const SPATH_DESCRIPTION_LIST plain = Build(MakeProcessor("parlune", "Morvane Parlune", {}, displays));
  const SPATH_DESCRIPTION_LIST qunda = Build(MakeProcessor("parluneq", "Morvane Parlune Q", {}, displays));
  ExpectMatchesFile(DumpDescriptions(plain) + DumpDescriptions(qunda), "processor_parlune.txt");
}

// The remaining lines in one dump, and a model of no line: registered, but no node.
TEST_F(ProcessorBuilder, OtherLines) {
  const SPATH_INPUT_LIST inputs{In(1, {sigtype::kHdmi}, {{"ZEMB_MATRIX.m", restype::kMatrix, 1}})};
  const std::vector<PRO_DISPLAY_ITEM> displays{Display("10.0.0.9", 3, 1)};
  std::string dump;
  for (const char* model : {"Morvane", "Morvane Yuvo 2", "Morvane Rasmo", "Morvane Wux 2", "Morvane Wux5000"}) {
    dump += DumpDescriptions(Build(MakeProcessor("p", model, inputs, displays)));
  }
  ExpectMatchesFile(dump, "processor_lines.txt");

  processors.manager.calls.clear();
  EXPECT_TRUE(Build(MakeProcessor("x", "Other Brand 1", inputs, displays)).empty());
  EXPECT_EQ(processors.manager.calls, std::vector<std::string>{"add Other Brand 1 ZEMB_PROCESSOR.x "
                                                               "tcp://10.0.0.5:9000/?id=1&l=1920&t=0&mw=3840&mh=2160&"
                                                               "ww=7680&wh=3240"});
}

TEST_F(ProcessorBuilder, FamiliesByModel) {
  const std::vector<std::pair<const char*, ProcessorFamily>> cases{
      {"Morvane Tovin", ProcessorFamily::kTovin},
      {"morvane ap-2", ProcessorFamily::kAp},
      {"MORVANE", ProcessorFamily::kAp},
      {"Morvane Zav7000", ProcessorFamily::kZav7},
      {"Morvane Yuvo", ProcessorFamily::kYuvo},
      {"Morvane Rasmo", ProcessorFamily::kRasmo},
      {"Morvane Zav5000", ProcessorFamily::kZav5},
      {"Morvane Zav500", ProcessorFamily::kZav500},
      {"Morvane Zav5000 TW5000", ProcessorFamily::kZav5},
      {"Morvane Zav5001", ProcessorFamily::kZav5},
      {"Morvane TW5000", ProcessorFamily::kTw5000},
      {"Morvane Wux5000", ProcessorFamily::kTw5000},
      {"Morvane Parlune", ProcessorFamily::kParlune},
      {"Morvane Wux", ProcessorFamily::kWux},
      {"Morvane Zav", ProcessorFamily::kNone},
      {"", ProcessorFamily::kNone},
  };
  for (const auto& [model, family] : cases) EXPECT_EQ(ProcessorFamilyOf(model), family) << model;
}

TEST_F(ProcessorBuilder, ControlStringCarriesTheWallGeometry) {
  PROCESSOR_RESOURCE record;
  record.ctrlstring = "com://3?x=1";
  record.unitwidth = 1024;
  record.unitheight = 768;
  record.beginindex = {2, 1};
  record.endindex = {3, 3};
  record.column = 6;
  record.row = 4;
  EXPECT_EQ(BuildProcessorControlString(record), "com://3?x=1&l=2048&t=768&mw=2048&mh=2304&ww=6144&wh=3072");
  record.unitwidth = 0x7FFFFFFF;  // no overflow
  record.endindex = {2, 3};
  EXPECT_EQ(BuildProcessorControlString(record),
            "com://3?x=1&l=4294967294&t=768&mw=2147483647&mh=2304&ww=12884901882&wh=3072");
}

}  // namespace
