/*
 * Pins the code-to-text tables and the lookups built on them. One test compares each table with a
 * full literal copy, another takes the integer-coded tables listed in kVocabularies through
 * lookups in both directions, and the rest check the named conversion functions against those
 * tables. Codes without a row and texts without a match give the table's default instead of an
 * error. Changing a row therefore means changing the literal copy as well, and adding or removing
 * one also changes the row count in kVocabularies.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "platform/text.h"

namespace {

// One table with its expected size and defaults, so that a single loop can check them all in the
// same way.
struct VocabularyCase {
  const char* name;
  // A function pointer, not a reference to the map, so no table is fetched while this array is
  // initialised; the map is first asked for when a test calls it.
  const ENUM_TEXT_MAP& (*map)();
  std::size_t rows;
  const char* defaultText;
  std::int32_t defaultCode;
  // Must be a code the table lacks, as it is used to provoke the default text. If a row is ever
  // added for it, choose another: 0x6426, for example, is the gap between 0x6425 and 0x6427.
  std::int32_t codeWithoutRow;
};

// The boolean table is absent because its codes are std::uint8_t, so its map type differs from the
// one the function pointer returns; it has a test of its own. For root groups the code without a
// row, 0x100A, is a real resource type that has no root group.
const VocabularyCase kVocabularies[] = {
    {"resource types", ResourceTypeNames, 28, "RT_NOTSUPPORTED", 0, 0x100D},
    {"root groups", RootGroupOids, 26, "RT_NOTSUPPORTED", 0, 0x100A},
    {"signal types", SignalTypeNames, 20, "UNKNOWN", 0, 0x17},
    {"window types", WindowTypeNames, 8, "WT_NONE", 0, 9},
    {"plan actions", PlanActionNames, 5, "None", 0, 5},
    {"weekdays", WeekdayNames, 7, "", 0, 7},
    {"commands", CommandIdNames, 125, "COMMAND_UNKNOWN", 0, 0x6426},
    {"messages", MessageIdNames, 34, "MESSAGE_NONE", 0, 0x10905 + 0x100},
    {"camera control", CameraControlNames, 18, "PTZ_NONE", 0, 18},
};

using Table = std::vector<std::pair<std::int32_t, std::string>>;

// The whole table as the vocabularies are defined: every code with its text, nothing more.
void ExpectTable(const ENUM_TEXT_MAP& map, const Table& expected) {
  // Sorting by code makes the order of the literal rows irrelevant. It would also swallow a
  // repeated code, which is why the sizes are compared next.
  const std::map<std::int32_t, std::string> rows(expected.begin(), expected.end());
  // A failed assertion here leaves only this helper, so the caller goes on to check its remaining
  // tables.
  ASSERT_EQ(rows.size(), expected.size()) << "a code given twice";
  // Equality of the whole maps catches missing, extra and altered rows alike, and compares texts
  // letter for letter, case included.
  EXPECT_EQ(map.Rows(), rows);
}

TEST(Vocabulary, TablesArePinnedWhole) {
  SCOPED_TRACE("resource types");
  ExpectTable(ResourceTypeNames(),
              {{0, "RT_NOTSUPPORTED"}, {1, "ZEMB_GROUP"}, {2, "ZEMB_CLIENT"}, {7, "ZEMB_VWALL"}, {3, "ZEMB_SIGNAL"},
               {0x1001, "ZEMB_MATRIX"}, {4, "ZEMB_SCENE"}, {5, "ZEMB_SCHEME"}, {0x1002, "ZEMB_MDEVICE"},
               {0x100C, "ZEMB_MDEVICE_LAYOUT"}, {0x1003, "ZEMB_DVS"}, {0x1004, "ZEMB_NDECOLLATOR"},
               {0x1005, "ZEMB_DISTRIBUTOR"}, {0x1006, "ZEMB_PROCESSOR"}, {0x1007, "ZEMB_UNIT"}, {6, "ZEMB_SIGNALPOOL"},
               {0xF002, "ZEMB_UNITINTERFACE"}, {0xF001, "ZEMB_UNITLOOP"}, {0xF003, "ZEMB_UNITWND"},
               {0xF004, "ZEMB_BHPROCDISTRIBUTOR"}, {0xF005, "ZEMB_BHPROCDISPLAY"}, {0xF006, "ZEMB_UNITNDECOLLATOR"},
               {0x1008, "ZEMB_PREVIEW"}, {0x9001, "ZEMB_THIRDRESOURCESERVER"}, {0x1009, "ZEMB_LEDUNIT"},
               {0x100A, "ZEMB_DVR"}, {0xF007, "ZEMB_BHPROCNDECOLLATOR"}, {0x100B, "ZEMB_LABEL_BOX"}});
  // The expected root names are derived from the type names, which the call above has just pinned
  // to literals. The list holds 26 of the 28 types, leaving out 0x100A and 0xF007.
  Table roots;
  for (std::int32_t code : {1, 2, 7, 3, 6, 0x1001, 4, 5, 0x1002, 0x100C, 0x1003, 0x100B, 0x1004, 0xF006, 0x1005,
                            0x1006, 0xF004, 0xF005, 0x1007, 0xF002, 0xF001, 0xF003, 0x1008, 0x9001, 0x1009, 0}) {
    // Code 3 gives "ZEMB_SIGNAL.ROOT.ID", and code 0 gives "RT_NOTSUPPORTED.ROOT.ID".
    roots.emplace_back(code, ResTypeToName(code) + ".ROOT.ID");
  }
  ExpectTable(RootGroupOids(), roots);
  // Codes are hexadecimal and jump from 9 to 0x10, so 0x0A to 0x0F have no row. Keep this in mind
  // when comparing with decimal codes, where 16 is "SDI" and 17 is "QUNDA".
  ExpectTable(SignalTypeNames(),
              {{0xFF, "MIX"}, {1, "VIDEO"}, {2, "SVIDEO"}, {3, "IPVIDEO"}, {4, "YPbPr"}, {5, "ARGB"}, {6, "DRGB"},
               {7, "HDMI"}, {8, "DP"}, {9, "Dual-Link"}, {0x10, "SDI"}, {0x11, "QUNDA"}, {0x12, "APP"},
               {0x13, "AUDIO"}, {0x14, "LOOP"}, {0x15, "EP"}, {0x16, "Quarter-Pic"}, {0, "UNKNOWN"},
               {0x80, "HDMI-4K"}, {0x81, "IPVIDEO-4K"}});
  ExpectTable(WindowTypeNames(), {{0, "WT_NONE"}, {1, "WT_LSP"}, {2, "WT_DSP"}, {3, "WT_DNP"}, {4, "WT_DAP"},
                                  {5, "WT_MDEVICE"}, {6, "WT_DVP"}, {7, "WT_PREVIEW"}});
  ExpectTable(PlanActionNames(), {{0, "None"}, {1, "PowerOn"}, {2, "PowerOff"}, {3, "Delay"}, {4, "ApplyMode"}});
  // Sunday is 0, as in tm_wday, which is also the code given for an unknown text.
  ExpectTable(WeekdayNames(),
              {{1, "Mon"}, {2, "Tue"}, {3, "Wed"}, {4, "Thu"}, {5, "Fri"}, {6, "Sat"}, {0, "Sun"}});
  // Compared directly because ExpectTable accepts only maps with std::int32_t codes.
  EXPECT_EQ(BoolNames().Rows(), (std::map<std::uint8_t, std::string>{{1, "true"}, {0, "false"}}));
  // Spellings such as COMMAD and PICUTRE belong to the pinned texts: a lookup by text needs them
  // exactly so, apart from case. The codes skip from 0x6409 to 0x6410, with no rows for 0x640A to
  // 0x640F.
  ExpectTable(CommandIdNames(), {
      {0x0, "COMMAND_UNKNOWN"}, {0x1, "COMMAND_KEEP_LIFE"}, {0x1001, "COMMAND_GET_LORQ_VERSION"},
      {0x1002, "COMMAND_USER_LOGIN"}, {0x1003, "COMMAND_USER_LOGOUT"}, {0x1004, "COMMAND_ENUM_ONLINE_USER"},
      {0x1005, "COMMAND_QUERY_CUBEHARDWAREINFO"}, {0x1006, "COMMAND_QUERY_PROHARDWAREINFO"},
      {0x1007, "COMMAND_ENUM_ZUKONLINESYSTEM"}, {0x1011, "COMMAND_AUTOGET_CUBETYPE"},
      {0x1009, "COMMAND_ENUM_PROONLINESYSTEM"}, {0x1008, "COMMAND_ENUM_COM_LIST"},
      {0x2001, "COMMAND_QUERY_SUPPORTEDMODEL"}, {0x2002, "COMMAND_QUERY_RESOURCE_XML_UI"},
      {0x2003, "COMMAND_ENUM_BASE_RESOURCE_BY_GROUP"}, {0x2010, "COMMAND_ENUM_BASE_RESOURCE_BY_BATCH"},
      {0x2011, "COMMAND_SEARCH_RESOURCE"}, {0x2004, "COMMAND_ENUM_ALL_BASE_RESOURCE"},
      {0x2005, "COMMAND_QUERY_RESOURCE"}, {0x2006, "COMMAND_ADD_RESOURCE"}, {0x2007, "COMMAND_MODIFY_RESOURCE"},
      {0x2008, "COMMAND_DELETE_RESOURCE"}, {0x2009, "COMMAND_MOVE_RESOURCE"}, {0x3001, "COMMAND_CREATE_WINDOW"},
      {0x3002, "COMMAND_MOVE_WINDOW"}, {0x3010, "COMMAND_REPLACED_WINDOW"}, {0x3003, "COMMAND_CLOSE_WINDOW"},
      {0x3004, "COMMAND_SET_WINDOW_STYLE"}, {0x3005, "COMMAND_ENUM_ALL_WINDOW"}, {0x3006, "COMMAND_GET_SPATHROAD"},
      {0x3012, "COMMAND_GET_WINDOW_PARAM"}, {0x3008, "COMMAND_SET_WINDOW_PARAM"},
      {0x3007, "COMMAND_GET_WINDOW_PARAM_XML_UI"}, {0x3009, "COMMAND_APPLY_MODE"}, {0x3013, "COMMAND_APPLY_MODE_EX"},
      {0x3014, "COMMAND_OPEN_PREVIEW"}, {0x3015, "COMMAND_CLOSE_PREVIEW"}, {0x3016, "COMMAND_PTZCONTROL"},
      {0x4013, "COMMAND_GET_CHANNEL_PARAM"}, {0x4002, "COMMAND_SET_CHANNEL_PARAM"},
      {0x4001, "COMMAND_GET_CHANNEL_PARAM_XML_UI"}, {0x4014, "COMMAND_GET_ADJUSTABLE_PARAM_XMLUI"},
      {0x4005, "COMMAND_SAVE_PARAM_FILE"}, {0x4006, "COMMAND_LOAD_PARAM_FILE"},
      {0x4007, "COMMAND_DELETE_PARAM_FILE"}, {0x4008, "COMMAND_ENUM_PARAM_FILE"},
      {0x4009, "COMMAND_ENUM_DEVICE_OPTION"}, {0x4010, "COMMAND_GET_DEVICE_OPTION"},
      {0x4011, "COMMAND_SET_DEVICE_OPTION"}, {0x4012, "COMMAND_GET_DEVICE_OPTION_XML_UI"},
      {0x5001, "COMMAND_QUERY_WARN"}, {0x5002, "COMMAND_QUERY_EVENT"}, {0x5003, "COMMAND_DELETE_WARN"},
      {0x5004, "COMMAND_QUERY_USER_LOG"}, {0x5005, "COMMAND_DELETE_USER_LOG"}, {0x5006, "COMMAND_GET_ERR_XMLSTRING"},
      {0x9001, "COMMAND_GET_SYSOPTION"}, {0x9002, "COMMAND_SET_SYSOPTION"}, {0x9003, "COMMAND_SAVE_USER_DATA"},
      {0x9004, "COMMAND_LOAD_USER_DATA"}, {0x9005, "COMMAND_DELETE_USER_DATA"}, {0x5007, "COMMAND_DELETE_EVENT"},
      {0x3011, "COMMAND_SET_WINDOW_OPTION"}, {0x9006, "COMMAND_GET_SYSOPTION_XML_UI"},
      {0x5008, "COMMAND_QUERY_VERSION_STATUS"}, {0x1012, "COMMAND_SWITCH_MATRIX"}, {0x1013, "COMMAND_START_ECHO"},
      {0x1014, "COMMAND_GET_USER_RIGHT"}, {0x1015, "COMMAND_SET_USER_RIGHT"}, {0xA001, "COMMAD_GETRES_BYSPATH"},
      {0xA002, "COMMAD_RELEASERES_BYSPATH"}, {0x6001, "COMMAND_LED_DEVICE_SHUTDOWN"},
      {0x6002, "COMMAND_LED_DEVICE_RESTART"}, {0x6003, "COMMAND_LED_DEVICE_SEARCH"},
      {0x6004, "COMMAND_LED_CONNECTDEVICE"}, {0x6005, "COMMAND_LED_DISCONNECTDEVICE"},
      {0x6006, "COMMAND_LED_SET_WALL_OPTION"}, {0x6400, "COMMAND_LED_RECVCARD_INFO_GET"},
      {0x6401, "COMMAND_LED_RECVCARD_ARRAY_SET"}, {0x6402, "COMMAND_LED_RECVCARD_ARRAY_GET"},
      {0x6403, "COMMAND_LED_RECVCARD_LIGHT_PERCENT_SET"}, {0x6404, "COMMAND_LED_RECVCARD_LIGHT_PERCENT_GET"},
      {0x6405, "COMMAND_LED_RECVCARD_LIGHT_SET"}, {0x6406, "COMMAND_LED_RECVCARD_LIGHT_GET"},
      {0x6407, "COMMAND_LED_RECVCARD_LIGHT_POINT_SET"}, {0x6408, "COMMAND_LED_RECVCARD_LIGHT_POINT_GET"},
      {0x6409, "COMMAND_LED_RECVCARD_COLOURTEMP_SET"}, {0x6410, "COMMAND_LED_RECVCARD_COLOURTEMP_GET"},
      {0x6411, "COMMAND_LED_RECVCARD_SCAN_SET"}, {0x6412, "COMMAND_LED_RECVCARD_SCAN_GET"},
      {0x6413, "COMMAND_LED_RECVCARD_CONSTCURRENT_SET"}, {0x6414, "COMMAND_LED_RECVCARD_CONSTCURRENT_GET"},
      {0x6415, "COMMAND_LED_RECVCARD_PICUTRE_TEST_SET"}, {0x6416, "COMMAND_LED_RECVCARD_PICUTRE_TEST_PROPERY_GET"},
      {0x6417, "COMMAND_LED_RECVCARD_PICUTRE_TEST_GET"}, {0x6418, "COMMAND_LED_RECVCARD_ADJUST"},
      {0x6419, "COMMAND_LED_RECVCARD_ADJUST_HARDWARE"}, {0x6420, "COMMAND_LED_RECVCARD_ADJUST_DOTS_SET"},
      {0x6421, "COMMAND_LED_RECVCARD_ADJUST_DOTS_GET"}, {0x6422, "COMMAND_LED_RECVCARD_GAMMA_SET"},
      {0x6423, "COMMAND_LED_RECVCARD_GAMMA_GET"}, {0x6424, "COMMAND_LED_RECVCARD_GAMMA_HARDWARD"},
      {0x6425, "COMMAND_LED_RECVCARD_FRAME_SAVE"}, {0x6427, "COMMAND_LED_RECVCARD_COLORADJUST_ENABLE_SET"},
      {0x6428, "COMMAND_LED_RECVCARD_COLORADJUST_ENABLE_GET"}, {0x6429, "COMMAND_LED_RECVCARD_PICTURE_TAILOR_SET"},
      {0x6430, "COMMAND_LED_RECVCARD_PICTURE_TAILOR_GET"}, {0x6600, "COMMAND_LED_MFCARD_MONITOR_OPTIONS_SET"},
      {0x6601, "COMMAND_LED_MFCARD_MONITOR_OPTIONS_GET"},
      {0x6602, "COMMAND_LED_MFCARD_MONITOR_OPTIONS_THRESHOLD_SET"},
      {0x6603, "COMMAND_LED_MFCARD_MONITOR_OPTIONS_THRESHOLD_GET"},
      {0x6604, "COMMAND_LED_MFCARD_MONITOR_OPTIONS_VALULE_GET"}, {0x6610, "COMMAND_LED_SENDER_MONITOR_OPTIONS_SET"},
      {0x6611, "COMMAND_LED_SENDER_MONITOR_OPTIONS_GET"},
      {0x6612, "COMMAND_LED_SENDER_MONITOR_OPTIONS_THRESHOLD_SET"},
      {0x6613, "COMMAND_LED_SENDER_MONITOR_OPTIONS_THRESHOLD_GET"},
      {0x6614, "COMMAND_LED_SENDER_MONITOR_OPTIONS_VALULE_GET"}, {0x6705, "COMMAND_LED_GET_RECVCARD_OPTION"},
      {0x6706, "COMMAND_LED_GET_MULTIRECVCARD_OPTION"}, {0x6708, "COMMAND_LED_SET_RECVCARD_OPTION"},
      {0x6709, "COMMAND_LED_GET_DEVICE_OPTION"}, {0x6710, "COMMAND_LED_SET_DEVICE_OPTION"},
      {0x6711, "COMMAND_LED_GET_DEVICE_OPTION_BY_CUBEID"}, {0x6712, "COMMAND_LED_SET_DEVICE_OPTION_BY_CUBEID"},
      {0x6704, "COMMAND_LED_LOOP_OPTION"},
  });
  // Code 0 has no row here, unlike in the command table; "MESSAGE_NONE" exists only as the default
  // text.
  ExpectTable(MessageIdNames(), {
      {0x10001, "MESSAGE_USER_LOGIN"}, {0x10002, "MESSAGE_USER_LOGOUT"}, {0x10003, "MESSAGE_USER_MODIFY_PWD"},
      {0x10101, "MESSAGE_ADD_RESOURCE"}, {0x10102, "MESSAGE_MODIFY_RESOURCE"}, {0x10103, "MESSAGE_DELETE_RESOURCE"},
      {0x10104, "MESSAGE_MOVE_RESOURCE"}, {0x10206, "MESSAGE_REPLACED_WINDOW"}, {0x10201, "MESSAGE_OPEN_WINDOW"},
      {0x10202, "MESSAGE_MOVE_WINDOW"}, {0x10203, "MESSAGE_CLOSE_WINDOW"}, {0x10204, "MESSAGE_CHANGE_WINDOW_STYLE"},
      {0x10205, "MESSAGE_CHANGE_WINDOW_PARAM"}, {0x10301, "MESSAGE_CHANGE_CHANNEL_PARAM"},
      {0x10302, "MESSAGE_UPDATE_WND_PARAM_FILE"}, {0x10304, "MESSAGE_AUDIOVOLUME_CHANGED"},
      {0x10303, "MESSAGE_DELETE_PARAM_FILE"}, {0x10401, "MESSAGE_CHANGE_SYSOPTION"},
      {0x10901, "MESSAGE_DEVICE_WARN"}, {0x10902, "MESSAGE_DEVICE_EVENT"},
      {0x10903, "MESSAGE_DISKFREEBYTES_NOTENOUGH"}, {0x10906, "MESSAGE_WARNCOUNT_OVERFLOW"},
      {0x10904, "MESSAGE_DISPLAY_DEVICE_OFFLINE"}, {0x10905, "MESSAGE_DISPLAY_DEVICE_ONLINE"},
      {0x10207, "MESSAGE_CLEAR_WINDOW"}, {0x10501, "MESSAGE_CUBE_STATUS"}, {0x10502, "MESSAGE_PROCESSOR_STATUS"},
      {0x10503, "MESSAGE_SIGNAL_ONLINE_STATUS"}, {0x10907, "MESSAGE_AUTOPLAN_EXECUTE"},
      {0x20000, "LED_MSG_DEVICE_SEARCH"}, {0x20001, "LED_MSG_DISCONNECT_SENDER"}, {0x20002, "LED_MSG_CREATEWALL"},
      {0x20003, "LED_MSG_DELETEWALL"}, {0x20004, "LED_MSG_RECVCARD_OPTIONVALUE_CHANGE"},
  });
  // Codes run from 0 to 17 without a gap, which makes 18 the first code that falls back to the
  // default.
  ExpectTable(CameraControlNames(),
              {{0, "PTZ_NONE"}, {1, "PTZ_UP"}, {2, "PTZ_DOWN"}, {3, "PTZ_LEFT"}, {4, "PTZ_RIGHT"}, {5, "PTZ_UP_LEFT"},
               {6, "PTZ_UP_RIGHT"}, {7, "PTZ_DOWN_LEFT"}, {8, "PTZ_DOWN_RIGHT"}, {9, "PTZ_PAN_AUTO"},
               {10, "PTZ_ZOOM_ADD"}, {11, "PTZ_ZOOM_DEC"}, {12, "PTZ_FOCUS_NEAR"}, {13, "PTZ_FOCUS_FAR"},
               {14, "PTZ_APERTURE_OPEN"}, {15, "PTZ_APERTURE_CLOSE"}, {16, "PTZ_WIPER_PWRON"}, {17, "PTZ_FAN_PWRON"}});
}

// The round trip works only if no two texts in a table are equal when case is ignored. With such a
// pair the earlier row would win the text lookup, and the later row's code would fail here.
TEST(Vocabulary, EveryRowTranslatesBothWaysWithoutRegardToCase) {
  for (const auto& vocabulary : kVocabularies) {
    SCOPED_TRACE(vocabulary.name);
    const ENUM_TEXT_MAP& map = vocabulary.map();
    EXPECT_EQ(map.Size(), vocabulary.rows);
    EXPECT_EQ(map.DefaultText(), vocabulary.defaultText);
    EXPECT_EQ(map.DefaultCode(), vocabulary.defaultCode);
    for (const auto& [code, text] : map.Rows()) {
      // An empty text in a row could not be told from the lookup of "", which must give the
      // default code, nor from the weekday table's empty default text.
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(map.Text(code), text);
      EXPECT_EQ(map.CodeOf(text), code) << text;
      EXPECT_EQ(map.CodeOf(platform::ToLowerAscii(text)), code) << text;
      EXPECT_EQ(map.CodeOf(platform::ToUpperAscii(text)), code) << text;
    }
    // A miss in either direction gives a default and no error. Where the default code is also a
    // real row, the caller cannot tell the two apart: an unknown weekday text gives 0, the code of
    // "Sun".
    EXPECT_EQ(map.Text(vocabulary.codeWithoutRow), vocabulary.defaultText);
    EXPECT_EQ(map.CodeOf("no such text"), vocabulary.defaultCode);
    EXPECT_EQ(map.CodeOf(""), vocabulary.defaultCode);
  }
}

// Only case is forgiven. A trailing space, a shortened text or full-width letters, whose UTF-8
// bytes differ from the ASCII ones, all count as unknown.
TEST(Vocabulary, UnknownAndNearMissTextsGiveTheDefault) {
  const struct {
    const char* text;
    std::int32_t code;
  } cases[] = {
      {"hdmi", sigtype::kHdmi},
      {"HdMi-4k", sigtype::kHdmi4k},
      {"ypbpr", sigtype::kYPbPr},
      {"HDMI ", sigtype::kUnknown},                    // no trimming
      {"\xEF\xBC\xA8\xEF\xBC\xA4\xEF\xBC\xAD\xEF\xBC\xA9", sigtype::kUnknown},  // full-width letters
      {"HDM", sigtype::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(SignalTypeFromText(c.text), c.code) << c.text;
}

TEST(Vocabulary, NamedEntryPointsFollowTheirTables) {
  // 0x17 is one past the last code of the run that ends with 0x16, "Quarter-Pic".
  EXPECT_EQ(SignalTypeToText(0x17), "UNKNOWN");
  EXPECT_EQ(SignalTypeToText(sigtype::kMix), "MIX");
  EXPECT_EQ(SignalTypeToText(sigtype::kDualLink), "Dual-Link");
  EXPECT_EQ(WindowTypeToText(9), "WT_NONE");
  EXPECT_EQ(WindowTypeFromText("wt_preview"), wndtype::kPreview);
  EXPECT_EQ(WindowTypeFromText("WT_BOGUS"), wndtype::kNone);
  EXPECT_EQ(PlanActionNames().Text(5), "None");
  EXPECT_EQ(PlanActionNames().CodeOf("applymode"), planaction::kApplyMode);
  EXPECT_EQ(WeekdayNames().Text(0), "Sun");
  EXPECT_EQ(WeekdayNames().Text(7), "");

  EXPECT_EQ(ResTypeFromName("zemb_signal"), restype::kSignal);
  // One extra letter is enough to miss: the whole text is compared, not a prefix.
  EXPECT_EQ(ResTypeFromName("ZEMB_SIGNALS"), 0);
  EXPECT_EQ(ResTypeToName(restype::kDvr), "ZEMB_DVR");
  // An unknown code and the real code kNotSupported give the same text, so the text alone does not
  // show whether the type exists.
  EXPECT_EQ(ResTypeToName(0x7777), "RT_NOTSUPPORTED");
  EXPECT_EQ(ResTypeToName(restype::kNotSupported), "RT_NOTSUPPORTED");

  EXPECT_EQ(CommandIdNames().Text(0x6426), "COMMAND_UNKNOWN");
  EXPECT_EQ(CommandIdNames().Text(0xA001), "COMMAD_GETRES_BYSPATH");
  EXPECT_EQ(CommandIdNames().CodeOf("COMMAND_LED_RECVCARD_PICUTRE_TEST_PROPERY_GET"), 0x6416);
  EXPECT_EQ(CommandIdNames().Text(0x3010), "COMMAND_REPLACED_WINDOW");
  // This is the default text, reached because code 0 has no row; for commands, code 0 has a row of
  // its own.
  EXPECT_EQ(MessageIdNames().Text(0), "MESSAGE_NONE");
  EXPECT_EQ(MessageIdNames().Text(0x10906), "MESSAGE_WARNCOUNT_OVERFLOW");
  EXPECT_EQ(MessageIdNames().CodeOf("led_msg_recvcard_optionvalue_change"), 0x20004);
  EXPECT_EQ(CameraControlNames().Text(17), "PTZ_FAN_PWRON");
}

// The two loops complement each other. The first shows that each root row is built from its type
// name, the second that no type other than the two exceptions lacks a row.
TEST(Vocabulary, RootGroupOidsFollowTheTypeNames) {
  for (const auto& [code, oid] : RootGroupOids().Rows()) {
    EXPECT_EQ(oid, ResTypeToName(code) + ".ROOT.ID") << code;
    EXPECT_EQ(GetTypeRootIdName(code), oid);
  }
  // Types without a root group, and codes that are no type.
  EXPECT_EQ(ResTypeToName(restype::kDvr), "ZEMB_DVR");
  // The root name comes from a table lookup, not from appending ".ROOT.ID" to the type name. A
  // type without a root group therefore gives the bare default and not "ZEMB_DVR.ROOT.ID".
  EXPECT_EQ(GetTypeRootIdName(restype::kDvr), "RT_NOTSUPPORTED");
  EXPECT_EQ(GetTypeRootIdName(restype::kBhProcNDecollator), "RT_NOTSUPPORTED");
  EXPECT_EQ(GetTypeRootIdName(0x5555), "RT_NOTSUPPORTED");
  // kNotSupported has a row in the root table, so it gets the suffix, whereas the unknown code
  // 0x5555 gives the same text without it.
  EXPECT_EQ(GetTypeRootIdName(restype::kNotSupported), "RT_NOTSUPPORTED.ROOT.ID");
  // The text lookup ignores case here too and leads back to the type code, 2 for "ZEMB_CLIENT".
  EXPECT_EQ(RootGroupOids().CodeOf("zemb_client.root.id"), restype::kUser);
  // Every type except those two has a root group.
  for (const auto& [code, name] : ResourceTypeNames().Rows()) {
    if (code == restype::kDvr || code == restype::kBhProcNDecollator) continue;
    EXPECT_EQ(GetTypeRootIdName(code), name + ".ROOT.ID");
  }
}

TEST(Vocabulary, BooleansHaveTwoRowsAndAnEmptyDefault) {
  EXPECT_EQ(BoolNames().Size(), 2u);
  EXPECT_EQ(BoolToText(1), "true");
  EXPECT_EQ(BoolToText(0), "false");
  // The argument is taken as a number: converted to bool first, 2 would have come out as "true". A
  // value other than 0 and 1 gives the empty default.
  EXPECT_EQ(BoolToText(2), "");
  EXPECT_EQ(BoolToText(true), "true");
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"false", false},
               {"FALSE", false}, {"1", false}, {"yes", false}, {"", false}, {"true ", false}};
  // Only "true", in any case, reads as true. "1", "yes" and "true " read as false, so a caller
  // cannot tell a malformed text from a real "false".
  for (const auto& c : cases) EXPECT_EQ(TextToBool(c.text), c.value) << c.text;
}

// The conversions a listing runs on every row answer as their maps do, for the rows' own texts, the
// texts in other cases and near misses.
TEST(Vocabulary, RowConversionsAnswerAsTheirMaps) {
  // The explicit length of 5 keeps the NUL as part of the text. Built from a plain C string it
  // would end after four characters and be an ordinary match for "HDMI" or "true".
  std::vector<std::string> texts{"", "t", "tru", "true ", " true", "truE", "TRUE", "fals", "FALSE", "false\n",
                                 "1", "0", "HDMI ", "HDM", "HDMI-4", "Dual-link", "DUAL-LINK", "quarter-pic",
                                 std::string("HDMI\0", 5), std::string("true\0", 5), "\xC3\xA9", "hdmi4k"};
  for (const auto& [code, text] : SignalTypeNames().Rows()) {
    texts.push_back(text);
    texts.push_back(platform::ToLowerAscii(text));
    texts.push_back(platform::ToUpperAscii(text));
    // The next two texts are one character too long and one too short. The shortened one may be a
    // valid row itself, as "SVIDEO" without its first letter is "VIDEO", so the expected code is
    // taken from the map and not assumed to be the default.
    texts.push_back(text + "X");
    texts.push_back(text.substr(1));
  }
  for (const auto& [code, text] : BoolNames().Rows()) texts.push_back(text);
  for (const std::string& text : texts) {
    EXPECT_EQ(SignalTypeFromText(text), SignalTypeNames().CodeOf(text)) << text;
    // Comparing with 1 turns the map's code into a bool, so a text without a row has to read as
    // false on both sides.
    EXPECT_EQ(TextToBool(text), BoolNames().CodeOf(text) == 1) << text;
  }
}

// The conversion is a single step and is not repeated on its own result: 3 becomes 7 and stops
// there, although 7 as an input becomes 8. It cannot be undone either, since 5 and 6 both give 2.
TEST(Vocabulary, SignalOutputConversionForTheApLine) {
  // Runs before the first MapSignalTypeCode call, so the pairs are checked with the map
  // initialised.
  InitSignalTypeMap();
  const struct {
    std::int32_t in;
    std::int32_t out;
  } cases[] = {
      {0, 0}, {1, 1}, {5, 2}, {6, 2}, {17, 3}, {3, 7}, {7, 8}, {4, 9}, {16, 16},  // the nine pairs
      {2, 2}, {8, 8}, {0x80, 0x80}, {0xFF, 0xFF}, {-1, -1},                        // no pair: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(MapSignalTypeCode(c.in), c.out) << c.in;
}

// The rows hold two kinds of repetition: code 1 appears twice with different texts, and "One" and
// "ONE" differ only in case under different codes.
TEST(Vocabulary, BuildKeepsTheFirstOfRepeatedRowsAndUsesTheTypeDefaults) {
  const ENUM_TEXT_ROW rows[] = {{1, "One"}, {1, "Uno"}, {2, "ONE"}, {3, "Three"}};
  // No defaults are passed, so the map falls back on the type's own, "RT_NOTSUPPORTED" and 0,
  // checked at the end.
  ENUM_TEXT_MAP map = BuildEnumTextMap(rows);
  // Four rows give three entries because the second row repeats code 1.
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(map.Text(1), "One");
  EXPECT_EQ(map.Text(2), "ONE");
  // "one" matches the texts of codes 1 and 2, and the earlier row wins. Code 2 therefore does not
  // survive a round trip: its text is "ONE", which leads back to 1.
  EXPECT_EQ(map.CodeOf("one"), 1);
  // The row that lost its place for code 1 still counts for text lookups, so "uno" gives 1, while
  // the text of 1 stays "One". This lets a table accept an alias.
  EXPECT_EQ(map.CodeOf("uno"), 1);
  EXPECT_EQ(map.Text(4), "RT_NOTSUPPORTED");
  EXPECT_EQ(map.CodeOf("four"), 0);
}

}  // namespace
