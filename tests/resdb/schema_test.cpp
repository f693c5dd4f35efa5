/*
 * Creates resource databases in a temporary folder and compares what SQLite reports about them
 * with lists written out here: tables, columns, indexes, seed rows and how keys treat case.
 * kTables is the shared yardstick; Columns() renders the live columns in its notation, and a
 * script test compares table names with it. Tests that look inside a store first call Create(),
 * which makes the file and opens db on it. Others watch the file system around creation: an
 * existing file is kept, a finished store is published under its name, and a failure leaves
 * nothing.
 */
#include "resdb/schema.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/password.h"
#include "resdb/sqlite_wrapper.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;

// Every table of a new store, in script order, with its columns: name, declared type, NOT NULL, default
// and position in the primary key.
const std::vector<std::pair<std::string, std::string>> kTables = {
    {"ZEMB_CLIENT",
     "OID VARCHAR PK1, NAME VARCHAR, PASSWORD VARCHAR, PRIORITY INTEGER, ALLOWREPEAT VARCHAR, PERMISSIONS VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR, WALLOPTION INTEGER, SIGNALOPTION INTEGER, MODEOPTION INTEGER, PLANOPTION INTEGER, MDEVICEOPTION INTEGER"},
    {"ZEMB_GROUP",
     "OID VARCHAR NOT NULL, NAME VARCHAR NOT NULL PK1, LEAF VARCHAR NOT NULL, GROUPID VARCHAR PK2"},
    {"ZEMB_MDEVICE",
     "OID VARCHAR PK1, NAME VARCHAR, MODEL VARCHAR, CTRLSTRING VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR"},
    {"ZEMB_MATRIX",
     "OID VARCHAR PK1, NAME VARCHAR, MODEL VARCHAR, CTRLSTRING VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR"},
    {"ZEMB_PREVIEW",
     "OID VARCHAR PK1, NAME VARCHAR, MODEL VARCHAR, CTRLSTRING VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR"},
    {"ZEMB_NDECOLLATOR",
     "OID VARCHAR PK1, NAME VARCHAR, MODEL VARCHAR, CTRLSTRING VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR"},
    {"ZEMB_DVS",
     "OID VARCHAR PK1, NAME VARCHAR, MODEL VARCHAR, CTRLSTRING VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR"},
    {"ZEMB_DISTRIBUTOR",
     "OID VARCHAR PK1, NAME VARCHAR, MODEL VARCHAR, CTRLSTRING VARCHAR, EXTRA VARCHAR, GROUPID"},
    {"ZEMB_SCHEME",
     "OID VARCHAR PK1, NAME VARCHAR, MANUAL VARCHAR, REPEAT VARCHAR, WEEK VARCHAR, SCHEDULE VARCHAR, WALL_ID VARCHAR, GROUPID VARCHAR"},
    {"ZEMB_SIGNALPOOL",
     "OID VARCHAR PK1, NAME VARCHAR, MILLISECONDS INTEGER, GROUPID VARCHAR"},
    {"XML_UI",
     "TYPE VARCHAR PK2, MODEL VARCHAR PK1, XML VARCHAR"},
    {"MATRIX_SCRIPT",
     "MODEL VARCHAR PK1, SCRIPT VARCHAR"},
    {"CUSTOM_PIXELDATA",
     "OID VARCHAR PK1, DATA VARCHAR"},
    {"SIGNAL_PARAM_FILE",
     "SIGNAL_ID VARCHAR PK1, PARAM_FILE VARCHAR"},
    {"OUTCHANNELPORT",
     "OID VARCHAR PK1, CHANNEL INTEGER PK2, OUTPUT VARCHAR, AVAILABLEINPUT VARCHAR, CHANNEL_TYPE VARCHAR PK3"},
    {"VWALL_BHPROC_INFO",
     "OID VARCHAR PK1, PROC_ID VARCHAR PK2, BEGIN_X INTEGER=-1 PK3, BEGIN_Y INTEGER=-1 PK4, END_X INTEGER=-1 PK5, END_Y INTEGER=-1 PK6"},
    {"VWALL_UNIT_INFO",
     "OID VARCHAR PK1, CUBE_ID VARCHAR PK2, X INTEGER=-1, Y INTEGER=-1"},
    {"VWALL_SIGBORADS",
     "WALL_ID VARCHAR PK1, PROC_ID VARCHAR PK2, IP VARCHAR PK3, SLOT INTEGER PK4, CHANNEL INTEGER=-1 PK5, X INTEGER=-1 PK6, Y INTEGER=-1 PK7, BORAD_TYPE VARCHAR PK8"},
    {"SIGNALCIRCLELIST",
     "OID VARCHAR PK1, SIGNAL_ID VARCHAR PK2"},
    {"BHPROCESSOR_SIGBORADS",
     "OID VARCHAR PK1, IP VARCHAR PK2, SLOT INTEGER PK3, CHANNEL INTEGER=-1 PK4, X INTEGER=-1 PK5, Y INTEGER=-1 PK6, BORAD_TYPE VARCHAR PK7"},
    {"NDECOLLATOR_WINDOW",
     "OID VARCHAR PK1, OUTPORT INTEGER PK2, INPORT INTEGER PK3, LEFT INTEGER, TOP INTEGER, WIDTH INTEGER, HEIGHT INTEGER"},
    {"NDECOLLATOR",
     "OID VARCHAR PK1, ROW INTEGER, COLUMN INTEGER, OUTPORT INTEGER PK2"},
    {"SCHEME_EVENT",
     "OID VARCHAR, TYPE VARCHAR, MILLISECONDS INTEGER, RESOURCE_ID VARCHAR"},
    {"ZEMB_PROCESSOR",
     "OID VARCHAR PK1, NAME VARCHAR, MODEL VARCHAR, CTRLSTRING VARCHAR, COMMVERSION VARCHAR, ROW INTEGER=0, COLUMN INTEGER=0, WIDTH INTEGER=0, HEIGHT INTEGER=0, BEGIN_X INTEGER=-1, BEGIN_Y INTEGER=-1, END_X INTEGER=-1, END_Y INTEGER=-1, GROUPID VARCHAR"},
    {"ZEMB_THIRDRESOURCESERVER",
     "OID VARCHAR NOT NULL PK1, NAME VARCHAR NOT NULL, MODEL VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR='ZEMB_SIGNAL.ROOT.ID' PK2"},
    {"CLIENT_OPERABLE_RES",
     "USERID VARCHAR PK1, RESOURCEID VARCHAR PK2, RESOURCETYPE VARCHAR"},
    {"CLIENT_OPERABLE_GROUP",
     "USERID VARCHAR PK1, GROUPID VARCHAR PK2"},
    {"ZEMB_UNIT",
     "OID VARCHAR PK1, NAME VARCHAR, MODEL VARCHAR, CTRLSTRING VARCHAR, ROW INTEGER=0, COLUMN INTEGER=0, WIDTH INTEGER=0, HEIGHT INTEGER=0, X INTEGER=-1, Y INTEGER=-1, EXTRA VARCHAR, GROUPID VARCHAR, ENGINEMODEL VARCHAR, ENGINEMCUVER VARCHAR, ENGINEFPGAVER VARCHAR, ENGINEFLASHVER VARCHAR"},
    {"CLIENT_VWALL_RES",
     "USERID VARCHAR PK1, WALLID VARCHAR PK2, START_COLUMN VARCHAR PK3, START_ROW INTEGER PK4, END_COLUMN INTEGER PK5, END_ROW INTEGER PK6"},
    {"ZEMB_MODE_SUBWALL",
     "OID VARCHAR, WALL_ID VARCHAR, DESKTOP_MODE VARCHAR, CLOSED_DESKTOP_MODE INTEGER=0, CLOSED_WND_TYPE VARCHAR, CLEAR_AREA VARCHAR, CUBE_DESKTOP_MODE VARCHAR"},
    {"PARAM_TABLE",
     "PARAM_FILE VARCHAR PK1, DEVICE_ID VARCHAR PK2, DEVICE_TYPE VARCHAR PK3, CHANNEL INTEGER PK4, SIGNAL_OUTPUT VARCHAR PK5, PARAM_XML VARCHAR, MODEL VARCHAR PK6"},
    {"ZEMB_VWALL",
     "OID VARCHAR PK1, NAME VARCHAR, ROW INTEGER=0, COLUMN INTEGER=0, WIDTH VARCHAR=0, HEIGHT INTEGER=0, GROUPID VARCHAR, SYNC_X INTEGER=-1, SYNC_Y INTEGER=-1, WHOLEWIDTH INTEGER, WHOLEHEIGHT INTEGER"},
    {"SCENE_WINDOW",
     "OID VARCHAR PK1, PARAM_FILE VARCHAR, GROUP_ID VARCHAR, WINDOW_TYPE VARCHAR PK2, LEFT INTEGER PK3, TOP INTEGER PK4, WIDTH INTEGER PK5, HEIGHT INTEGER PK6, DESKTOP_TYPE INTEGER PK7, Z_ORDER INTEGER PK8, LOOP INTEGER, CUBE INTEGER, SPATH_ROAD VARCHAR, WALL_ID VARCHAR PK9"},
    {"ZEMB_LABEL_BOX",
     "OID VARCHAR PK1, NAME VARCHAR, MODEL VARCHAR, CTRLSTRING VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR"},
    {"MDEVICE_POSITION",
     "OID VARCHAR PK1, DEV_ID VARCHAR PK2, BEGIN_X INTEGER=-1 PK3, BEGIN_Y INTEGER=-1 PK4, END_X INTEGER=-1 PK5, END_Y INTEGER=-1 PK6"},
    {"ZEMB_MDEVICE_LAYOUT",
     "OID VARCHAR NOT NULL PK1, NAME VARCHAR NOT NULL, ROW INTEGER=1, COLUMN INTEGER=1, GROUPID VARCHAR='ZEMB_MDEVICE_LAYOUT.ROOT.ID' PK2"},
    {"ZEMB_SIGNAL",
     "OID VARCHAR NOT NULL PK1, NAME VARCHAR NOT NULL, OUTPUT VARCHAR, MODEL VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR='ZEMB_SIGNAL.ROOT.ID' PK2, ATTACHAUDIO VARCHAR='false', SOUNDCHANNELS INTEGER=0"},
    {"ZEMB_SCENE",
     "OID VARCHAR PK1, NAME VARCHAR, WALL_ID VARCHAR, DESKTOP_MODE VARCHAR, CLOSED_DESKTOP_MODE INTEGER=0, CLOSED_WND_TYPE VARCHAR, CLEAR_AREA VARCHAR, CUBE_DESKTOP_MODE VARCHAR, EXTRA VARCHAR, GROUPID VARCHAR, MDEVICE_VIDEO_CLOSE VARCHAR, MDEVICE_AUDIO_CLOSE VARCHAR"},
    {"INCHANNELPORT",
     "OID VARCHAR PK1, CHANNEL INTEGER PK2, HEADWATER_OID VARCHAR PK3, HEADWATER_TYPE VARCHAR PK4, HEADWATER_CHANNEL INTEGER=-1 PK5, OUTPUT VARCHAR, DESC VARCHAR, OUTPUTCOUNT INTEGER=1"},
};

// Reads the columns in table order and joins them in the notation of kTables. NAME of ZEMB_CLIENT
// gives NAME VARCHAR, and GROUPID of ZEMB_SIGNAL gives GROUPID VARCHAR='ZEMB_SIGNAL.ROOT.ID' PK2.
// A table that does not exist yields an empty text.
std::string Columns(CppSQLite3DB& db, const std::string& table) {
  std::string text;
  auto info = db.CompileStatement("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
  info.Bind(1, table);
  for (auto q = info.ExecQuery(); !q.Eof(); q.NextRow()) {
    if (!text.empty()) text += ", ";
    text += q.GetStringField(0);
    // A column may be declared without a type, as GROUPID of ZEMB_DISTRIBUTOR is; then no blank
    // follows the name.
    if (!q.GetStringField(1).empty()) text += " " + q.GetStringField(1);
    if (q.GetIntField(2)) text += " NOT NULL";
    // SQLite reports a default as the SQL text of the CREATE statement, so a string keeps its
    // quotes, as in ='false', and a number has none. NULL means that no default was declared.
    if (!q.FieldIsNull(3)) text += "=" + q.GetStringField(3);
    // pk is the position within the primary key counted from 1, and 0 outside it. XML_UI declares
    // TYPE before MODEL but has MODEL first in the key, hence PK2 and PK1.
    if (q.GetIntField(4)) text += " PK" + q.GetStringField(4);
  }
  return text;
}

// Collects the first column of the result. A query that yields no statement gives an empty list,
// so a mistake in the SQL shows up as a failed comparison, or as an exception where a test takes
// at(0).
std::vector<std::string> Strings(CppSQLite3DB& db, const std::string& sql) {
  std::vector<std::string> values;
  for (auto q = db.ExecQuery(sql); q.HasStatement() && !q.Eof(); q.NextRow()) values.push_back(q.GetStringField(0));
  return values;
}

class ResourceSchema : public ::testing::Test {
 protected:
  void Create() {
    auto result = resdb::CreateResourceDatabase(file, "583920");
    ASSERT_EQ(result.outcome, resdb::SchemaCreation::kCreated) << result.error;
    ASSERT_TRUE(db.Open(file.string()));
  }
  // The order of these members matters. file is initialised from folder, and members are destroyed
  // in reverse order, so db goes before the folder that holds its file.
  test_support::TempFolder folder;
  fs::path file = folder.Path() / "Resource.db";
  CppSQLite3DB db;
};

TEST_F(ResourceSchema, NewStoreHoldsExactlyTheSchema) {
  Create();
  std::vector<std::string> expectedNames;
  for (const auto& [table, columns] : kTables) {
    expectedNames.push_back(table);
    EXPECT_EQ(Columns(db, table), columns) << table;
  }
  // In a new store the rowid of sqlite_master follows the order of creation, so this compares the
  // order of the script as well as the set of names.
  EXPECT_EQ(Strings(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"), expectedNames);
  // Indexes that SQLite makes itself for primary keys and unique columns have no SQL text; the
  // condition on sql leaves them out and keeps those created by a statement.
  EXPECT_EQ(Strings(db, "SELECT name || ' ON ' || tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                        "ORDER BY rowid"),
            (std::vector<std::string>{"idx_RT_GROUP ON ZEMB_GROUP", "idx_XML_UI ON XML_UI",
                                      "idx_MATRIX_SCRIPT ON MATRIX_SCRIPT", "idx_CUSTOM_DATA ON CUSTOM_PIXELDATA",
                                      "idx_SIGNAL_PARAM_FILE ON SIGNAL_PARAM_FILE",
                                      "idx_RT_PROCESSOR ON ZEMB_PROCESSOR", "idx_RT_CUBE ON ZEMB_UNIT",
                                      "idx_PARAM_TABLE ON PARAM_TABLE"}));
  EXPECT_EQ(Strings(db, "SELECT sql FROM sqlite_master WHERE name = 'idx_PARAM_TABLE'"),
            (std::vector<std::string>{
                "CREATE INDEX idx_PARAM_TABLE ON PARAM_TABLE (PARAM_FILE, DEVICE_ID, DEVICE_TYPE, CHANNEL, SIGNAL_OUTPUT)"}));
  // Seed rows only where the schema has them.
  for (const auto& [table, columns] : kTables) {
    const int rows = db.ExecQuery("SELECT count(*) FROM " + table).GetIntField(0);
    // One administrator, 25 groups and 25 matrix scripts, the same numbers as the lists in
    // SeedRows; the other tables start empty.
    const int expected = table == "ZEMB_CLIENT" ? 1 : table == "ZEMB_GROUP" || table == "MATRIX_SCRIPT" ? 25 : 0;
    EXPECT_EQ(rows, expected) << table;
  }
  EXPECT_FALSE(db.InTransaction());
}

TEST_F(ResourceSchema, SeedRows) {
  Create();
  // The fields are read by number, so the indexes below follow the column order of ZEMB_CLIENT in
  // kTables: 2 is PASSWORD, 3 PRIORITY, 5 PERMISSIONS.
  auto admin = db.ExecQuery("SELECT * FROM ZEMB_CLIENT");
  ASSERT_FALSE(admin.Eof());
  EXPECT_EQ(admin.GetStringField(0), "ZEMB_CLIENT.admin");
  EXPECT_EQ(admin.GetStringField(1), "admin");
  // The password given to Create() is stored as a hash. It has to verify, and one that differs in
  // the last digit has to fail, so a check that accepts everything would be noticed.
  EXPECT_TRUE(platform::IsPasswordHash(admin.GetStringField(2)));
  EXPECT_TRUE(platform::VerifyPassword("583920", admin.GetStringField(2)));
  EXPECT_FALSE(platform::VerifyPassword("583921", admin.GetStringField(2)));
  EXPECT_EQ(admin.GetIntField(3), -1);
  EXPECT_EQ(admin.GetStringField(4), "true");
  EXPECT_FALSE(admin.FieldIsNull(5));
  EXPECT_EQ(admin.GetStringField(5), "");
  for (int column = 6; column < 13; ++column) EXPECT_TRUE(admin.FieldIsNull(column)) << column;

  // In SQL, joining with NULL gives NULL, so a row matches only if none of its four columns is
  // NULL; a missing GROUPID would not pass for an empty one. The last group breaks the pattern:
  // its OID is not its name followed by .ROOT.ID.
  EXPECT_EQ(Strings(db, "SELECT OID || '|' || NAME || '|' || LEAF || '|' || GROUPID FROM ZEMB_GROUP ORDER BY rowid"),
            (std::vector<std::string>{
                "ZEMB_CLIENT.ROOT.ID|ZEMB_CLIENT|ZEMB_CLIENT|",
                "ZEMB_SIGNAL.ROOT.ID|ZEMB_SIGNAL|ZEMB_SIGNAL|",
                "ZEMB_SCENE.ROOT.ID|ZEMB_SCENE|ZEMB_SCENE|",
                "ZEMB_SCHEME.ROOT.ID|ZEMB_SCHEME|ZEMB_SCHEME|",
                "ZEMB_SIGNALPOOL.ROOT.ID|ZEMB_SIGNALPOOL|ZEMB_SIGNALPOOL|",
                "ZEMB_VWALL.ROOT.ID|ZEMB_VWALL|ZEMB_VWALL|",
                "ZEMB_MATRIX.ROOT.ID|ZEMB_MATRIX|ZEMB_MATRIX|",
                "ZEMB_MDEVICE.ROOT.ID|ZEMB_MDEVICE|ZEMB_MDEVICE|",
                "ZEMB_DVS.ROOT.ID|ZEMB_DVS|ZEMB_DVS|",
                "ZEMB_NDECOLLATOR.ROOT.ID|ZEMB_NDECOLLATOR|ZEMB_NDECOLLATOR|",
                "ZEMB_DISTRIBUTOR.ROOT.ID|ZEMB_DISTRIBUTOR|ZEMB_DISTRIBUTOR|",
                "ZEMB_PROCESSOR.ROOT.ID|ZEMB_PROCESSOR|ZEMB_PROCESSOR|",
                "ZEMB_UNIT.ROOT.ID|ZEMB_UNIT|ZEMB_UNIT|",
                "ZEMB_PREVIEW.ROOT.ID|ZEMB_PREVIEW|ZEMB_PREVIEW|",
                "ZEMB_LEDUNIT.ROOT.ID|ZEMB_LEDUNIT|ZEMB_LEDUNIT|",
                "ZEMB_LABEL_BOX.ROOT.ID|ZEMB_LABEL_BOX|ZEMB_LABEL_BOX|",
                "ZEMB_MDEVICE_LAYOUT.ROOT.ID|ZEMB_MDEVICE_LAYOUT|ZEMB_MDEVICE_LAYOUT|",
                "ZEMB_THIRDRESOURCESERVER.ROOT.ID|ZEMB_THIRDRESOURCESERVER|ZEMB_THIRDRESOURCESERVER|",
                "ZEMB_UNITLOOP.ROOT.ID|ZEMB_UNITLOOP|ZEMB_UNITLOOP|",
                "ZEMB_UNITINTERFACE.ROOT.ID|ZEMB_UNITINTERFACE|ZEMB_UNITINTERFACE|",
                "ZEMB_UNITWND.ROOT.ID|ZEMB_UNITWND|ZEMB_UNITWND|",
                "ZEMB_BHPROCDISTRIBUTOR.ROOT.ID|ZEMB_BHPROCDISTRIBUTOR|ZEMB_BHPROCDISTRIBUTOR|",
                "ZEMB_BHPROCDISPLAY.ROOT.ID|ZEMB_BHPROCDISPLAY|ZEMB_BHPROCDISPLAY|",
                "ZEMB_UNITNDECOLLATOR.ROOT.ID|ZEMB_UNITNDECOLLATOR|ZEMB_UNITNDECOLLATOR|",
                "RT_NOTSUPPORTED|ZEMB_BHPROCNDECOLLATOR|ZEMB_BHPROCNDECOLLATOR|",
            }));

  EXPECT_EQ(Strings(db, "SELECT MODEL FROM MATRIX_SCRIPT ORDER BY rowid"),
            (std::vector<std::string>{"AD", "AiWeiSheng", "AV  SuQianRenFang", "BoXinZhiYuan RGB1608", "ChunZhongKeJi",
                                      "Creator", "Creator RGB1616", "Cuanbo", "Digibird", "EXTRON", "HaoDe", "JiaHe",
                                      "JieCheng", "KARMER VP-82ETH", "KARMER VP-88ETH", "KD2800", "KeDi 96x96--",
                                      "KeDi 96x96++", "redApple", "ShiTiao", "ShiTiao VGA16x8", "SilMicro", "Quelt",
                                      "YHT-RGB", "ZhaoKe"}));
  // The stored text has CR LF line ends, while the script carried by the program contains no CR at
  // all (see IsCarriedByTheProgram), so they have to come in when the rows are stored.
  const auto creator = Strings(db, "SELECT SCRIPT FROM MATRIX_SCRIPT WHERE MODEL = 'Creator'").at(0);
  // rfind with start 0 can match at position 0 alone, so a result of 0 means that the script
  // begins with this text; otherwise it gives npos.
  EXPECT_EQ(creator.rfind("const string sp = '^-^';\r\nconst bool bMore = true;\r\nconst uint nCmdDelay = 5;\r\n"
                          "const uint nSwitchDelay = 10;\r\n",
                          0),
            0u);
  EXPECT_NE(creator.find("{//begin_one_to_one\r\ncode += input + 'V' + output + '.';\r\n}//end_one_to_one"),
            std::string::npos);
  EXPECT_NE(creator.find("{//begin_one_to_more\r\ncode += input + 'V'; for (uint o = 0; o < len_output; ++o) "
                         "{ code += outputs[o] + ','; } code.resize(code.length() - 1); code += '.';\r\n"
                         "}//end_one_to_more\r\ncode += sp;\t\t\t}\t\t}\t}\r\n"),
            std::string::npos);
  const auto ad = Strings(db, "SELECT SCRIPT FROM MATRIX_SCRIPT WHERE MODEL = 'AD'").at(0);
  EXPECT_NE(ad.find("{//begin_one_to_more\r\n\r\n}//end_one_to_more"), std::string::npos);
  // Compares the first LF with the first CR LF. A bare LF before it would have the lower position
  // and make the two differ.
  EXPECT_EQ(ad.find('\n'), ad.find("\r\n") + 1) << "every line ends with CR LF";
}

TEST_F(ResourceSchema, KeysAndCollationsAsDeclared) {
  Create();
  struct Case {
    const char* sql;
    int expectedCode;
  };
  // The rows go into one store in this order, so later outcomes rest on earlier ones. 0 is success
  // and 19 is SQLITE_CONSTRAINT. Client OIDs and names collide whatever their case, while group
  // names differ by case. For signals the OID ignores case and the name does not: after s1 with n,
  // S1 and a second n are refused, but N is accepted.
  for (const Case& c : std::vector<Case>{
           {"INSERT INTO ZEMB_CLIENT (OID, NAME) VALUES ('ZEMB_CLIENT.x', 'ADMIN')", 19},
           {"INSERT INTO ZEMB_CLIENT (OID, NAME) VALUES ('zemb_client.ADMIN', 'x')", 19},
           {"INSERT INTO ZEMB_GROUP VALUES ('g1', 'ZEMB_SIGNAL', 'ZEMB_SIGNAL', '')", 19},
           {"INSERT INTO ZEMB_GROUP VALUES ('g2', 'zemb_signal', 'ZEMB_SIGNAL', '')", 0},
           {"INSERT INTO OUTCHANNELPORT VALUES ('d', 1, 'x', '', 'NORMAL')", 0},
           {"INSERT INTO OUTCHANNELPORT VALUES ('D', 1, 'y', '', 'normal')", 0},
           {"INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('s1', 'n')", 0},
           {"INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('S1', 'm')", 19},
           {"INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('s2', 'n')", 19},
           {"INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('s3', 'N')", 0},
       }) {
    EXPECT_EQ(db.ExecDML(c.sql), c.expectedCode) << c.sql;
  }
  // Both inserts above returned 0, yet one row is left: d and D, NORMAL and normal form the same
  // key, and the second row took the place of the first instead of being refused.
  EXPECT_EQ(Strings(db, "SELECT OUTPUT FROM OUTCHANNELPORT"), (std::vector<std::string>{"y"}));
  // The insert of s1 named only OID and NAME, so these three values are the declared defaults.
  EXPECT_EQ(Strings(db, "SELECT GROUPID || ATTACHAUDIO || SOUNDCHANNELS FROM ZEMB_SIGNAL WHERE OID = 's1'"),
            (std::vector<std::string>{"ZEMB_SIGNAL.ROOT.IDfalse0"}));
}

TEST_F(ResourceSchema, ExistingFileIsNeverScriptedAgain) {
  Create();
  ASSERT_EQ(db.ExecDML("INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('marker', 'marker')"), 0);
  db.Close();
  EXPECT_EQ(resdb::CreateResourceDatabase(file, "583920").outcome, resdb::SchemaCreation::kAlreadyPresent);
  ASSERT_TRUE(db.Open(file.string()));
  EXPECT_EQ(Strings(db, "SELECT NAME FROM ZEMB_SIGNAL"), (std::vector<std::string>{"marker"}));

  // Existence alone decides: a file of zero bytes holds no tables, but it is reported as present
  // and keeps its size.
  const fs::path empty = folder.Path() / "empty.db";
  { std::ofstream touch(empty); }
  EXPECT_EQ(resdb::CreateResourceDatabase(empty, "583920").outcome, resdb::SchemaCreation::kAlreadyPresent);
  EXPECT_EQ(fs::file_size(empty), 0u);
}

// Two first starts side by side each make a store and publish it: the one that finds the other's store at the name
// by then takes it as the store, as one that found it before it began does, and leaves it as it is.
TEST_F(ResourceSchema, AStoreAnotherStartPublishedFirstIsTakenAsThere) {
  const fs::path temp = folder.Path() / ("Resource.db" + std::string(resdb::kCreatingMarker) + "1");
  const struct {
    const char* what;
    const char* there;  // what has the name already; nullptr for nothing
    resdb::SchemaCreation outcome;
    const char* stored;
  } cases[] = {
      {"nothing at the name", nullptr, resdb::SchemaCreation::kCreated, "this start's store"},
      {"another start's store at the name", "the other start's store", resdb::SchemaCreation::kAlreadyPresent,
       "the other start's store"},
  };
  for (const auto& c : cases) {
    // Removes what the round before left at the name; in the first round there is nothing, and
    // remove then just returns false.
    fs::remove(file);
    if (c.there) test_support::WriteBytes(file, c.there);
    // Plain text takes the place of a database here, so publishing is tested by name and bytes
    // without SQLite having to open either file.
    test_support::WriteBytes(temp, "this start's store");
    std::string error;
    EXPECT_EQ(resdb::PublishResourceDatabase(temp, file, error), c.outcome) << c.what << ": " << error;
    EXPECT_EQ(error, "") << c.what;
    EXPECT_EQ(test_support::ReadBytes(file), c.stored) << c.what;
    // The temporary file has to go whether it became the store or gave way to the other one.
    EXPECT_FALSE(fs::exists(temp)) << c.what;
  }
}

TEST_F(ResourceSchema, FailedCreationLeavesNoFileBehind) {
  const fs::path missingFolder = folder.Path() / "no-such-folder" / "Resource.db";
  auto result = resdb::CreateResourceDatabase(missingFolder, "583920");
  EXPECT_EQ(result.outcome, resdb::SchemaCreation::kFailed);
  EXPECT_FALSE(result.error.empty());

  // A folder that cannot be written: the next start, with the folder fixed, creates the store.
  const fs::path locked = folder.Path() / "locked";
  fs::create_directory(locked);
  // Reading and entering stay allowed, so is_empty can still list the folder while no file can be
  // made in it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(locked.c_str(), W_OK) != 0) {  // root writes anyway
    EXPECT_EQ(resdb::CreateResourceDatabase(locked / "Resource.db", "583920").outcome, resdb::SchemaCreation::kFailed);
    EXPECT_TRUE(fs::is_empty(locked));
  }
  // Write permission has to return before the second attempt. That attempt uses the same path as
  // the refused one, so it also shows that the failure left nothing in its way.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(resdb::CreateResourceDatabase(locked / "Resource.db", "583920").outcome, resdb::SchemaCreation::kCreated);
  // One entry, the store itself; a leftover temporary file would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1) << "no temporary file stays";
}

TEST(ResourceSchemaScript, IsCarriedByTheProgram) {
  std::string script;
  ASSERT_TRUE(resdb::LoadSchemaScript(script));
  EXPECT_EQ(script.rfind("-- ", 0), 0u);
  EXPECT_NE(script.find("-- Table: ZEMB_CLIENT\n"), std::string::npos);
  EXPECT_NE(script.find("-- Index: idx_PARAM_TABLE\n"), std::string::npos);
  EXPECT_EQ(script.find('\r'), std::string::npos);
  EXPECT_EQ(script.find("583920"), std::string::npos) << "no password in the program";
}

// The names the build finds in the script are those a search of the script at run time finds, in order,
// and those of the tables a new store holds.
TEST(ResourceSchemaScript, TableNamesAreThoseItCreates) {
  std::string script;
  ASSERT_TRUE(resdb::LoadSchemaScript(script));
  // The pattern allows for varying white space, an optional IF NOT EXISTS and an opening bracket,
  // and captures the name up to the first character that is no letter, digit or underscore. CREATE
  // TABLE [ZEMB_UNIT] ( gives ZEMB_UNIT.
  const std::regex createTable(R"(CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?\[?(\w+))", std::regex::icase);
  std::vector<std::string> searched;
  for (std::sregex_iterator it(script.begin(), script.end(), createTable), end; it != end; ++it) {
    searched.push_back((*it)[1]);
  }
  std::vector<std::string> stored;
  for (const auto& table : kTables) stored.push_back(table.first);
  // kTables is compared with a real store in NewStoreHoldsExactlyTheSchema, so no database is
  // needed here. The three lists, from the program, the script and kTables, have to agree in order
  // too.
  const std::vector<std::string> names = resdb::SchemaTableNames();
  EXPECT_EQ(names, searched);
  EXPECT_EQ(names, stored);
}

}  // namespace
