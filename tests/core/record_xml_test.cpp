/*
 * Compares the XML written for resource records with expected texts, for one list type code after
 * another and in a full and a brief form. GoldenTexts supplies a record builder and both texts per
 * row, and ListText turns a list of records into text for the comparison. The same rows are reused
 * to check that the direct printer gives the text of the document built in memory. Other tests
 * cover the password, records of an unexpected class, and the readers that go from XML back to
 * records.
 */
#include "core/record_xml.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/type_codes.h"
#include "core/xml_fields.h"
#include "xml_test_support.h"

namespace {

using xmltest::Make;

// The printed "list" element of one list written in the form the type code and detail flag select.
std::string ListText(std::int32_t type, bool detail, const LORQ_RESOURCE_LIST& records) {
  // The root name "r" does not reach the result: the writer adds a "list" child below it, and just
  // that child is handed on for printing.
  XML_ARCHIVE archive("r");
  XmlWriteResourcesByType(type, detail, archive, records);
  return xmltest::PrintedAndReparsed(XML_ARCHIVE(archive, archive.node.child("list")));
}

// Builds the input port whose text is kInport, so the two must change together. Its channel of -1
// is written as an unsigned 32-bit number, 4294967295.
SPATH_INPUT_DYNAMIC Input() {
  SPATH_INPUT_DYNAMIC port;
  port.logicno = 1;
  port.support = {sigtype::kVideo};
  port.headwater = {{"ZEMB_SIGNAL.s", restype::kSignal, -1}};
  return port;
}

// Builds the output port whose text is kOutport when logicno is 1. Support stays empty and still
// appears, as an empty element.
SPATH_OUTPUT_STATIC Output(std::int32_t logicno) {
  SPATH_OUTPUT_STATIC port;
  port.logicno = logicno;
  port.desc = "输出";
  port.availableinput = {1};
  return port;
}

// Fills the members that the matrix-like device classes have in common, so Device can be any class
// with these names. The values are the ones spelled out in MatrixFull and BaseDevice.
template <class Device>
std::shared_ptr<Device> Matrix(const char* oid, std::int32_t type) {
  auto device = Make<Device>(oid, type, "矩阵");
  device->model = "M16";
  device->ctrlstring = "COM3";
  device->output = sigtype::kVideo;
  device->inportcount = 1;
  device->outportcount = 1;
  device->inport = {Input()};
  device->outport = {Output(1)};
  return device;
}

// Element and attribute order count here, because the tests compare whole strings.
constexpr char kInport[] =
    R"(<inport><item logicno="1" output-count="1"><support><item output="VIDEO"/></support><headwater>)"
    R"(<item type="ZEMB_SIGNAL" oid="ZEMB_SIGNAL.s"><channel>4294967295</channel></item></headwater></item>)"
    "</inport>";
constexpr char kOutport[] =
    R"(<outport><item logicno="1" desc="输出"><support/><availableinput><item>1</item></availableinput></item>)"
    "</outport>";

// Leaves the item element open on purpose. The caller closes it, and the decollator row first
// appends an element of its own.
std::string MatrixFull(const char* type, const char* oid) {
  return std::string(R"(<item type=")") + type + R"(" oid=")" + oid + R"(" name="矩阵"><model>M16</model>)" +
         R"(<ctrlstring>COM3</ctrlstring><output output="VIDEO"/><inportcount>1</inportcount>)" +
         "<outportcount>1</outportcount><extra/>" + kInport + kOutport;
}

// The brief text of the matrix-like devices other than the matrix itself. Unlike MatrixFull it
// closes the item.
std::string BaseDevice(const char* type, const char* oid) {
  return std::string(R"(<item type=")") + type + R"(" oid=")" + oid +
         R"(" name="矩阵"><model>M16</model><ctrlstring>COM3</ctrlstring></item>)";
}

// One row of expectations: a list type code, a way to build a matching record, and its text in
// both forms.
struct Golden {
  const char* what;
  std::int32_t listType;
  // A function instead of a finished record, so each call gives a fresh object. One test renames
  // what it gets, which must not show in another use of the row.
  std::function<LORQ_RESOURCE_PTR()> make;
  std::string full;
  std::string brief;
};

// To cover a new type code, add a row here; the golden test and the printer comparison both walk
// through this table. Where a row's brief text is shorter than its full text, the difference shows
// which members the brief form leaves out.
std::vector<Golden> GoldenTexts() {
  std::vector<Golden> rows;
  rows.push_back({"group", restype::kGroup,
                  [] {
                    // Both forms give the same text for a group, including the leaf.
                    auto g = Make<GROUP_RESOURCE>("ZEMB_GROUP.g", restype::kGroup, "分组");
                    g->leaf = restype::kSignal;
                    return g;
                  },
                  R"(<list><item type="ZEMB_GROUP" oid="ZEMB_GROUP.g" name="分组"><leaf type="ZEMB_SIGNAL"/></item></list>)",
                  R"(<list><item type="ZEMB_GROUP" oid="ZEMB_GROUP.g" name="分组"><leaf type="ZEMB_SIGNAL"/></item></list>)"});
  rows.push_back({"user", restype::kUser,
                  [] {
                    auto u = Make<USER_RESOURCE>("ZEMB_CLIENT.admin", restype::kUser, "管理员");
                    // Two members are set to -1 but come out differently: priority is written
                    // unsigned as 4294967295, while walloption keeps its sign.
                    u->priority = -1;
                    u->allowrepeat = true;
                    u->walloption = -1;
                    u->modeoption = 1;
                    u->planoption = 2;
                    u->mdeviceoption = 3;
                    // Given as b, a and expected as a, b: permissions are written in sorted order,
                    // whatever the order of insertion.
                    u->permission = {"b", "a"};
                    u->extra = {{"k", "v"}};
                    // Set so that a writer which included it would fail the comparison; neither
                    // expected text contains it.
                    u->password = "s3cret-hash";
                    return u;
                  },
                  R"(<list><item type="ZEMB_CLIENT" oid="ZEMB_CLIENT.admin" name="管理员"><priority>4294967295</priority>)"
                  "<allowrepeat>true</allowrepeat><walloption>-1</walloption><signaloption>0</signaloption>"
                  "<modeoption>1</modeoption><planoption>2</planoption><mdeviceoption>3</mdeviceoption>"
                  "<permission><item>a</item><item>b</item></permission><extra><item><first>k</first><second>v"
                  "</second></item></extra></item></list>",
                  R"(<list><item type="ZEMB_CLIENT" oid="ZEMB_CLIENT.admin" name="管理员"/></list>)"});
  rows.push_back({"signal", restype::kSignal,
                  [] {
                    auto s = Make<SIGNAL_RESOURCE>("ZEMB_SIGNAL.s1", restype::kSignal, "信号1");
                    s->model = "@APP@M-APP";
                    s->output = sigtype::kHdmi;
                    s->AttachAudo = true;
                    s->SoundChannels = 2;
                    // The one member that the brief form of a signal drops. Everything else set
                    // here is in both texts.
                    s->extra = {{"N-Screen", "4"}};
                    return s;
                  },
                  R"(<list><item type="ZEMB_SIGNAL" oid="ZEMB_SIGNAL.s1" name="信号1"><output>HDMI</output>)"
                  "<AttachAudo>true</AttachAudo><SoundChannels>2</SoundChannels><model>@APP@M-APP</model>"
                  "<extra><item><first>N-Screen</first><second>4</second></item></extra></item></list>",
                  R"(<list><item type="ZEMB_SIGNAL" oid="ZEMB_SIGNAL.s1" name="信号1"><output>HDMI</output>)"
                  "<AttachAudo>true</AttachAudo><SoundChannels>2</SoundChannels><model>@APP@M-APP</model></item></list>"});
  rows.push_back({"scene", restype::kScene,
                  [] {
                    auto m = Make<MODE_RESOURCE>("ZEMB_SCENE.m", restype::kScene, "场景");
                    m->wallid = "ZEMB_VWALL.w";
                    m->closeDesktopType = 1;
                    m->desktopmode = true;
                    // Just the type and z-order are set, so the expected text also pins how
                    // defaults look: numbers as 0, empty texts as a pair of tags, empty lists as a
                    // single closed tag.
                    MODE_WINDOW window;
                    window.type = wndtype::kLsp;
                    window.zorder = 1;
                    m->window = {window};
                    m->closedwndtype = {wndtype::kLsp};
                    // A map inside a map. The inner one is written as items within the second
                    // element of the outer item.
                    m->extra = {{"o", {{"i", "v"}}}};
                    // A slave entry repeats the window, closed type and area lists of the scene,
                    // but has the wall as an attribute and no extra element.
                    MODE_SUBWALL_ITEM slave;
                    slave.wallid = "ZEMB_VWALL.w2";
                    m->slavemode = {slave};
                    return m;
                  },
                  R"(<list><item type="ZEMB_SCENE" oid="ZEMB_SCENE.m" name="场景"><wallid>ZEMB_VWALL.w</wallid>)"
                  "<closeDesktopType>1</closeDesktopType><desktopmode>true</desktopmode>"
                  R"(<window><item type="WT_LSP" z-order="1" loop="0" cube="0"><paramfile></paramfile><groupid></groupid>)"
                  "<wndrect><left>0</left><top>0</top><width>0</width><height>0</height></wndrect><spathroad/>"
                  "<WallDesktopmode>0</WallDesktopmode></item></window>"
                  R"(<closedwndtype><item type="WT_LSP"/></closedwndtype><cleararea/><CubeDesktop/>)"
                  "<ModeMDeviceVideoClose/><ModeMDeviceAudioClose/><extra><item><first>o</first><second><item>"
                  "<first>i</first><second>v</second></item></second></item></extra>"
                  R"(<slave-mode><item wallid="ZEMB_VWALL.w2"><window/><closedwndtype/><cleararea/><CubeDesktop/>)"
                  "<ModeMDeviceVideoClose/><ModeMDeviceAudioClose/></item></slave-mode></item></list>",
                  R"(<list><item type="ZEMB_SCENE" oid="ZEMB_SCENE.m" name="场景"><wallid>ZEMB_VWALL.w</wallid>)"
                  "<closeDesktopType>1</closeDesktopType><desktopmode>true</desktopmode></item></list>"});
  rows.push_back({"scheme", restype::kScheme,
                  [] {
                    auto p = Make<PLAN_RESOURCE>("ZEMB_SCHEME.p", restype::kScheme, "预案");
                    p->manual = true;
                    // Day 0 is Sun and 1 is Mon. The days are given as 1, 0 and written as Sun,
                    // Mon, in ascending order.
                    p->week = {1, 0};
                    p->schedule = "08:00";
                    // The delay step prints its action and milliseconds; the empty third member
                    // leaves no trace in the text.
                    p->sequence = {{planaction::kDelay, 500, ""}};
                    p->wallid = "ZEMB_VWALL.w";
                    return p;
                  },
                  R"(<list><item type="ZEMB_SCHEME" oid="ZEMB_SCHEME.p" name="预案"><wallid>ZEMB_VWALL.w</wallid>)"
                  "<manual>true</manual><repeat>false</repeat><schedule>08:00</schedule>"
                  R"(<week><item day="Sun"/><item day="Mon"/></week>)"
                  R"(<sequence><item action="Delay" milliseconds="500"/></sequence></item></list>)",
                  R"(<list><item type="ZEMB_SCHEME" oid="ZEMB_SCHEME.p" name="预案"><manual>true</manual>)"
                  "<repeat>false</repeat></item></list>"});
  rows.push_back({"signal pool", restype::kSignalPool,
                  [] {
                    auto p = Make<SIGNALPOOL_RESOURCE>("ZEMB_SIGNALPOOL.p", restype::kSignalPool, "轮巡");
                    p->milliseconds = 3000;
                    // Unlike the permissions of a user, the signals keep the order in which they
                    // are given, so b stays before a. The milliseconds set above appear in neither
                    // form.
                    p->signal = {"ZEMB_SIGNAL.b", "ZEMB_SIGNAL.a"};
                    return p;
                  },
                  R"(<list><item type="ZEMB_SIGNALPOOL" oid="ZEMB_SIGNALPOOL.p" name="轮巡"><signal>)"
                  "<item>ZEMB_SIGNAL.b</item><item>ZEMB_SIGNAL.a</item></signal></item></list>",
                  R"(<list><item type="ZEMB_SIGNALPOOL" oid="ZEMB_SIGNALPOOL.p" name="轮巡"/></list>)"});
  rows.push_back({"wall", restype::kWall,
                  [] {
                    auto w = Make<WALL_RESOURCE>("ZEMB_VWALL.w", restype::kWall, "大屏");
                    w->row = 2;
                    w->column = 3;
                    w->unitwidth = 1920;
                    w->unitheight = 1080;
                    // The sizes fit together: 3 columns of 1920 make 5760, and 2 rows of 1080 make
                    // 2160.
                    w->wallwidth = 5760;
                    w->wallheight = 2160;
                    w->lsp = {{"ZEMB_UNIT.u", {0, 1}}};
                    // Indices count from zero with x as the column, so the range 0,0 to 2,1 covers
                    // the whole wall of 3 columns and 2 rows. The sync start index is not set
                    // here, and its default is written as 255, 255.
                    w->pro = {{"ZEMB_PROCESSOR.p", {0, 0}, {2, 1}, {}}};
                    return w;
                  },
                  R"(<list><item type="ZEMB_VWALL" oid="ZEMB_VWALL.w" name="大屏"><row>2</row><column>3</column>)"
                  "<unitwidth>1920</unitwidth><unitheight>1080</unitheight><wallwidth>5760</wallwidth>"
                  R"(<wallheight>2160</wallheight><lsp><item oid="ZEMB_UNIT.u"><index x="0" y="1"/></item></lsp>)"
                  R"(<pro><item oid="ZEMB_PROCESSOR.p"><beginindex x="0" y="0"/><endindex x="2" y="1"/><display/>)"
                  R"(</item></pro><syncStartIndex x="255" y="255"/></item></list>)",
                  R"(<list><item type="ZEMB_VWALL" oid="ZEMB_VWALL.w" name="大屏"><row>2</row><column>3</column>)"
                  "<unitwidth>1920</unitwidth><unitheight>1080</unitheight><wallwidth>5760</wallwidth>"
                  "<wallheight>2160</wallheight></item></list>"});
  // The brief matrix form still has the output, both port counts and extra; only the port lists
  // themselves are dropped. The device rows further down that use BaseDevice lose those members
  // too.
  rows.push_back({"matrix", restype::kMatrix, [] { return Matrix<MATRIX_RESOURCE>("ZEMB_MATRIX.x", restype::kMatrix); },
                  "<list>" + MatrixFull("ZEMB_MATRIX", "ZEMB_MATRIX.x") + "</item></list>",
                  R"(<list><item type="ZEMB_MATRIX" oid="ZEMB_MATRIX.x" name="矩阵"><model>M16</model>)"
                  R"(<ctrlstring>COM3</ctrlstring><output output="VIDEO"/><inportcount>1</inportcount>)"
                  "<outportcount>1</outportcount><extra/></item></list>"});
  // Two type codes share one record class, and their texts differ in the type name alone.
  for (auto [type, name] : {std::pair{restype::kMDevice, "ZEMB_MDEVICE"}, std::pair{restype::kPreview, "ZEMB_PREVIEW"}}) {
    // The code is captured by copy because the builder runs after this function has returned.
    rows.push_back({name, type,
                    [type] {
                      auto d = Make<MDEVICE_RESOURCE>("D.x", type, "多设备");
                      d->model = "MD";
                      // A code without a known name, which is written as UNKNOWN and does not fail
                      // the whole record.
                      d->output = 0x42;
                      d->inport = {Input()};
                      d->inportcount = 1;
                      return d;
                    },
                    std::string(R"(<list><item type=")") + name +
                        R"(" oid="D.x" name="多设备"><model>MD</model><output output="UNKNOWN"/>)"
                        "<inportcount>1</inportcount><outportcount>0</outportcount><extra/>" +
                        kInport + "</item></list>",
                    std::string(R"(<list><item type=")") + name +
                        R"(" oid="D.x" name="多设备"><model>MD</model></item></list>)"});
  }
  rows.push_back({"DVS", restype::kDvs, [] { return Matrix<DVS_RESOURCE>("ZEMB_DVS.x", restype::kDvs); },
                  "<list>" + MatrixFull("ZEMB_DVS", "ZEMB_DVS.x") + "</item></list>",
                  "<list>" + BaseDevice("ZEMB_DVS", "ZEMB_DVS.x") + "</list>"});
  rows.push_back({"distributor", restype::kDistributor,
                  [] { return Matrix<DISTRIBUTOR_RESOURCE>("ZEMB_DISTRIBUTOR.x", restype::kDistributor); },
                  "<list>" + MatrixFull("ZEMB_DISTRIBUTOR", "ZEMB_DISTRIBUTOR.x") + "</item></list>",
                  "<list>" + BaseDevice("ZEMB_DISTRIBUTOR", "ZEMB_DISTRIBUTOR.x") + "</list>"});
  rows.push_back({"label box", restype::kLabelBox,
                  [] { return Matrix<MARK_BOX_RESOURCE>("ZEMB_LABEL_BOX.x", restype::kLabelBox); },
                  "<list>" + MatrixFull("ZEMB_LABEL_BOX", "ZEMB_LABEL_BOX.x") + "</item></list>",
                  "<list>" + BaseDevice("ZEMB_LABEL_BOX", "ZEMB_LABEL_BOX.x") + "</list>"});
  rows.push_back({"decollator", restype::kNDecollator,
                  [] {
                    auto d = Matrix<NDECOLLATOR_RESOURCE>("ZEMB_NDECOLLATOR.x", restype::kNDecollator);
                    // The decollator list comes after the port lists and exists in the full form
                    // only. Its numbers are the row, the column and the outport, in that order.
                    d->decollator = {{1, 2, 3, {}}};
                    return d;
                  },
                  "<list>" + MatrixFull("ZEMB_NDECOLLATOR", "ZEMB_NDECOLLATOR.x") +
                      "<decollator><item><row>1</row><column>2</column><outport>3</outport><window/></item>"
                      "</decollator></item></list>",
                  "<list>" + BaseDevice("ZEMB_NDECOLLATOR", "ZEMB_NDECOLLATOR.x") + "</list>"});
  rows.push_back({"processor", restype::kProcessor,
                  [] {
                    auto p = Make<PROCESSOR_RESOURCE>("ZEMB_PROCESSOR.p", restype::kProcessor, "处理器");
                    p->model = "ZAV-QTX5000";
                    p->row = 1;
                    p->column = 2;
                    p->beginindex = {0, 0};
                    p->endindex = {1, 0};
                    p->unitwidth = 1920;
                    p->unitheight = 1080;
                    p->softversion = "1.0";
                    // The members are the address, the cube position, the slot and the channel, so
                    // 1 is the slot and 2 the channel. Display and collect stay in the brief form,
                    // whereas inport and outport do not.
                    p->display = {{"10.0.0.1", {0, 0}, 1, 2}};
                    p->collect = {"10.0.0.9"};
                    p->inport = {Input()};
                    p->outport = {Output(1)};
                    return p;
                  },
                  R"(<list><item type="ZEMB_PROCESSOR" oid="ZEMB_PROCESSOR.p" name="处理器"><model>ZAV-QTX5000</model>)"
                  R"(<row>1</row><column>2</column><beginindex x="0" y="0"/><endindex x="1" y="0"/>)"
                  "<unitwidth>1920</unitwidth><unitheight>1080</unitheight><softversion>1.0</softversion>"
                  R"(<commversion></commversion><display><item ip="10.0.0.1" slot="1" channel="2"><cube x="0" y="0"/>)"
                  R"(</item></display><displaybackup/><collect><item ip="10.0.0.9"/></collect>)" +
                      std::string(kInport) + kOutport + "</item></list>",
                  R"(<list><item type="ZEMB_PROCESSOR" oid="ZEMB_PROCESSOR.p" name="处理器"><model>ZAV-QTX5000</model>)"
                  R"(<row>1</row><column>2</column><beginindex x="0" y="0"/><endindex x="1" y="0"/>)"
                  "<unitwidth>1920</unitwidth><unitheight>1080</unitheight><softversion>1.0</softversion>"
                  R"(<commversion></commversion><display><item ip="10.0.0.1" slot="1" channel="2"><cube x="0" y="0"/>)"
                  R"(</item></display><displaybackup/><collect><item ip="10.0.0.9"/></collect></item></list>)"});
  rows.push_back({"unit", restype::kUnit,
                  [] {
                    auto u = Make<CUBE_RESOURCE>("ZEMB_UNIT.u", restype::kUnit, "单元");
                    u->model = "LCD";
                    u->ctrlstring = "tcp://10.0.0.5:5000";
                    u->engine = "E";
                    // The three port lists get the numbers 1, 2 and 3, so a list written under the
                    // wrong element name would be noticed. The index is left alone, and its
                    // default prints as 4294967295 for both x and y.
                    u->outport = {Output(1)};
                    u->wndchannel = {Output(2)};
                    u->signalchannel = {Output(3)};
                    return u;
                  },
                  R"(<list><item type="ZEMB_UNIT" oid="ZEMB_UNIT.u" name="单元"><index x="4294967295" y="4294967295"/>)"
                  "<model>LCD</model><ctrlstring>tcp://10.0.0.5:5000</ctrlstring><row>0</row><column>0</column>"
                  "<unitwidth>0</unitwidth><unitheight>0</unitheight><engine>E</engine><mcu></mcu><fpga></fpga>"
                  "<flash></flash><extra/><inport/>" +
                      std::string(kOutport) +
                      R"(<wndchannel><item logicno="2" desc="输出"><support/><availableinput><item>1</item>)"
                      R"(</availableinput></item></wndchannel><signalchannel><item logicno="3" desc="输出"><support/>)"
                      "<availableinput><item>1</item></availableinput></item></signalchannel></item></list>",
                  R"(<list><item type="ZEMB_UNIT" oid="ZEMB_UNIT.u" name="单元"><index x="4294967295" y="4294967295"/>)"
                  "<model>LCD</model><ctrlstring>tcp://10.0.0.5:5000</ctrlstring><row>0</row><column>0</column>"
                  "<unitwidth>0</unitwidth><unitheight>0</unitheight><engine>E</engine><mcu></mcu><fpga></fpga>"
                  "<flash></flash><extra/></item></list>"});
  rows.push_back({"layout", restype::kMDeviceLayout,
                  [] {
                    auto l = Make<MDEVICE_LAYOUT_RESOURCE>("ZEMB_MDEVICE_LAYOUT.l", restype::kMDeviceLayout, "布局");
                    // The brief form of a layout has neither the row nor the column, just the
                    // attributes of the item.
                    l->row = 1;
                    l->column = 2;
                    l->device = {{"ZEMB_MDEVICE.m", {0, 0}, {1, 0}}};
                    return l;
                  },
                  R"(<list><item type="ZEMB_MDEVICE_LAYOUT" oid="ZEMB_MDEVICE_LAYOUT.l" name="布局"><row>1</row>)"
                  R"(<column>2</column><device><item oid="ZEMB_MDEVICE.m"><beginindex x="0" y="0"/>)"
                  R"(<endindex x="1" y="0"/></item></device></item></list>)",
                  R"(<list><item type="ZEMB_MDEVICE_LAYOUT" oid="ZEMB_MDEVICE_LAYOUT.l" name="布局"/></list>)"});
  rows.push_back({"resource server", restype::kResourceServer,
                  [] {
                    auto s = Make<Z3RD_RESOURCE_SERVER>("ZEMB_THIRDRESOURCESERVER.s", restype::kResourceServer, "平台");
                    s->model = "Kelto";
                    s->extra = {{"HostIp", "10.0.0.7"}};
                    return s;
                  },
                  R"(<list><item type="ZEMB_THIRDRESOURCESERVER" oid="ZEMB_THIRDRESOURCESERVER.s" name="平台">)"
                  "<model>Kelto</model><extra><item><first>HostIp</first><second>10.0.0.7</second></item></extra>"
                  "</item></list>",
                  R"(<list><item type="ZEMB_THIRDRESOURCESERVER" oid="ZEMB_THIRDRESOURCESERVER.s" name="平台">)"
                  "<model>Kelto</model></item></list>"});
  // These codes have no members of their own to write, so a plain base record is enough and one
  // text serves both forms. Code 0 has a printable name as well.
  for (auto [type, name] : {std::pair{0, "RT_NOTSUPPORTED"}, std::pair{restype::kLedUnit, "ZEMB_LEDUNIT"},
                             std::pair{restype::kDvr, "ZEMB_DVR"}, std::pair{restype::kUnitLoop, "ZEMB_UNITLOOP"},
                             std::pair{restype::kBhProcNDecollator, "ZEMB_BHPROCNDECOLLATOR"}}) {
    const std::string text = std::string(R"(<list><item type=")") + name + R"(" oid="X.1" name="其他"/></list>)";
    rows.push_back({name, type, [type] { return Make<LORQ_RESOURCE>("X.1", type, "其他"); }, text, text});
  }
  return rows;
}

TEST(RecordXml, GoldenTextOfEveryTypeCodeInFullAndBriefForm) {
  for (const Golden& row : GoldenTexts()) {
    // The record is built anew for each form, so the first write cannot influence the second.
    EXPECT_EQ(ListText(row.listType, true, {row.make()}), row.full) << row.what << " full";
    EXPECT_EQ(ListText(row.listType, false, {row.make()}), row.brief) << row.what << " brief";
  }
}

TEST(RecordXml, UserPasswordNeverLeavesInXml) {
  auto user = Make<USER_RESOURCE>("ZEMB_CLIENT.u", restype::kUser, "u");
  user->password = "clear-text-secret";
  for (bool detail : {true, false}) {
    const std::string text = ListText(restype::kUser, detail, {user});
    EXPECT_EQ(text.find("clear-text-secret"), std::string::npos);
    EXPECT_EQ(text.find("password"), std::string::npos);
  }
  // Calls the user writer directly, without the list function, so that a caller which writes a
  // single user is covered as well.
  XML_ARCHIVE archive("item");
  XmlWriteUser(archive, *user);
  EXPECT_EQ(XmlArchiveToText(archive).find("clear-text-secret"), std::string::npos);
}

TEST(RecordXml, ListsSkipEmptyEntriesAndNeverReadARecordAsAnotherClass) {
  // The list element is written even with nothing in it, and empty pointers add no item.
  EXPECT_EQ(ListText(restype::kSignal, true, {}), "<list/>");
  EXPECT_EQ(ListText(restype::kSignal, true, {nullptr, nullptr}), "<list/>");

  // A signal of the base class has no extra member, so a full list can give it only the brief
  // members. Its type code of 0 is printed as it is and does not stop those members from being
  // written.
  auto brief = Make<BASE_SIGNAL_RESOURCE>("ZEMB_SIGNAL.b", 0, "b");  // brief record, type code 0
  brief->output = 0x17;
  auto group = Make<GROUP_RESOURCE>("ZEMB_GROUP.g", restype::kGroup, "g");
  // The group is no signal, so it gets the base attributes alone; even its own leaf is missing.
  // Reading it as a signal would access members it does not have.
  EXPECT_EQ(ListText(restype::kSignal, true, {brief, nullptr, group}),
            R"(<list><item type="RT_NOTSUPPORTED" oid="ZEMB_SIGNAL.b" name="b"><output>UNKNOWN</output>)"
            "<AttachAudo>false</AttachAudo><SoundChannels>1</SoundChannels><model></model></item>"
            R"(<item type="ZEMB_GROUP" oid="ZEMB_GROUP.g" name="g"/></list>)");

  auto device = Make<LORQ_DEVICE_RESOURCE>("ZEMB_DVS.d", restype::kDvs, "d");  // a brief record in a full list
  EXPECT_EQ(ListText(restype::kDvs, true, {device}),
            R"(<list><item type="ZEMB_DVS" oid="ZEMB_DVS.d" name="d"><model></model></item></list>)");
  // The same record as above gains an output, counts and extra, although its own type code is that
  // of a DVS. The code passed for the list selects the form, and the class of the record limits
  // what can be filled in.
  EXPECT_EQ(ListText(restype::kMatrix, true, {device}),
            R"(<list><item type="ZEMB_DVS" oid="ZEMB_DVS.d" name="d"><model></model><output output="UNKNOWN"/>)"
            "<inportcount>0</inportcount><outportcount>0</outportcount><extra/></item></list>");
}

// Lists of every form's records (and of records of other classes, empty entries, names that need escaping),
// printed record by record and as one document, under each type code in both forms.
TEST(RecordXml, PrintingRecordByRecordGivesTheTextOfTheWholeDocument) {
  const std::vector<Golden> rows = GoldenTexts();
  // Covers characters that need escaping, an empty name, tabs and repeated spaces, a CDATA end
  // followed by a control character, and a long run. The round number is appended to each, so the
  // third name becomes "0", "1" and so on.
  const std::string names[] = {"plain", R"(a<b>&"c'd)", "", "名称\t two  spaces ", "]]>\x01", std::string(300, 'x')};
  LORQ_RESOURCE_LIST mixed;
  LORQ_RESOURCE_LIST signals;
  for (std::size_t round = 0; round < 40; ++round) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      LORQ_RESOURCE_PTR record = rows[r].make();
      // Adding the round shifts the choice by one each time. With six names and 40 rounds, each
      // kind of record meets all of them.
      record->name = names[(round + r) % std::size(names)] + std::to_string(round);
      record->oid += "." + std::to_string(round);
      mixed.push_back(record);
      // Scatters empty entries through the list, for example after records 0, 7 and 14 of round 0.
      if ((round + r) % 7 == 0) mixed.push_back(nullptr);
    }
  }
  for (int i = 0; i < 3000; ++i) {
    auto signal = Make<SIGNAL_RESOURCE>("ZEMB_SIGNAL.s", restype::kSignal, "信号");
    // Number and name length vary from record to record, so the printed items are not all equally
    // long; the name grows by 0 to 49 letters.
    signal->oid += std::to_string(i);
    signal->name += std::string(static_cast<std::size_t>(i % 50), 'n');
    signal->extra = {{"url", "rtsp://10.0.0.1/" + std::to_string(i)}};
    signals.push_back(signal);
  }
  // Goes from no entries and nothing but empty ones to mixed classes, 3000 signals and a shorter
  // run of 32. Each list is printed under each row's code, so most records in the mixed list meet
  // a code that is not theirs.
  const std::vector<LORQ_RESOURCE_LIST> lists{
      {}, {nullptr, nullptr}, mixed, signals, LORQ_RESOURCE_LIST(signals.begin(), signals.begin() + 32)};
  // Starts out filled and is reused for each print, so a printer that appended to its output would
  // fail at the first comparison.
  std::string text = "left from an earlier print";
  for (const Golden& row : rows) {
    for (const bool detail : {true, false}) {
      for (std::size_t l = 0; l < lists.size(); ++l) {
        XML_ARCHIVE archive("VResource");
        XmlWriteResourcesByType(row.listType, detail, archive, lists[l]);
        XmlPrintResourcesByType(row.listType, detail, "VResource", lists[l], text);
        // The document built in memory is the reference. ASSERT stops at the first difference, and
        // the message names the row, the form and the list.
        ASSERT_EQ(text, XmlArchiveToText(archive)) << row.what << (detail ? " full" : " brief") << ", list " << l;
      }
    }
  }
}

TEST(RecordXml, BaseAndSignalReaders) {
  XML_ARCHIVE archive;
  // The type name, the signal type and the boolean are in unusual case on purpose: the readers
  // accept them regardless of case, while oid, name and model must come back unchanged.
  XmlParseText(R"(<item type="zemb_signal" oid="ZEMB_SIGNAL.信号" name="信号"><output>hdmi</output>)"
               "<AttachAudo>TRUE</AttachAudo><model>型号</model></item>",
               archive);
  BASE_SIGNAL_RESOURCE signal;
  XmlReadBaseSignal(archive, signal);
  EXPECT_EQ(signal.type, restype::kSignal);
  EXPECT_EQ(signal.oid, "ZEMB_SIGNAL.信号");
  EXPECT_EQ(signal.name, "信号");
  EXPECT_EQ(signal.output, sigtype::kHdmi);
  EXPECT_TRUE(signal.AttachAudo);
  EXPECT_EQ(signal.SoundChannels, 1);  // missing: as constructed
  EXPECT_EQ(signal.model, "型号");

  const struct {
    const char* text;
    // An unknown name, a missing attribute and an empty document all give code 0, with no error
    // raised.
    std::int32_t type;
  } types[] = {{R"(<item type="ZEMB_VWALL"/>)", restype::kWall},
               {R"(<item type="zemb_dvr"/>)", restype::kDvr},
               {R"(<item type="ZEMB_NOPE"/>)", 0},
               {"<item/>", 0},
               {"", 0}};
  for (const auto& c : types) {
    XML_ARCHIVE a;
    XmlParseText(c.text, a);
    EXPECT_EQ(XmlReadTypeAttr(a), c.type) << c.text;
    // Filled with old values first, to show that the reader overwrites them. With no oid attribute
    // the oid becomes empty and does not stay "old".
    LORQ_RESOURCE base("old", 9, "old");
    XmlReadResourceBase(a, base);
    EXPECT_EQ(base.type, c.type) << c.text;
    EXPECT_EQ(base.oid, "") << c.text;
  }
}

TEST(RecordXml, SignalReaderKeepsDefaultsForMalformedMembers) {
  XML_ARCHIVE archive;
  XmlParseText("<item><output>VGA</output><AttachAudo>yes</AttachAudo><SoundChannels>many</SoundChannels></item>",
               archive);
  BASE_SIGNAL_RESOURCE signal;
  // Set to a valid value beforehand, so the 0 expected below shows that an unknown output name
  // replaces it.
  signal.output = sigtype::kHdmi;
  XmlReadBaseSignal(archive, signal);
  EXPECT_EQ(signal.output, 0);
  // The text "yes" does not count as true. A channel count that is no number leaves the
  // constructed value of 1.
  EXPECT_FALSE(signal.AttachAudo);
  EXPECT_EQ(signal.SoundChannels, 1);
}

}  // namespace
