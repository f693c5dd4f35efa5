// The auxiliary stores of the database object: XML texts, matrix scripts, custom data, signal parameters.
#include <algorithm>
#include <string>
#include <vector>

#include "core/type_codes.h"
#include "resdb/db_result.h"
#include "lorq_db_fixture.h"

namespace {
using resdb::DbResult;

// The tests work through the fixture's store, while Exec, Count and Scalar reach the tables by
// plain SQL, so that what the store reports can be held against the rows themselves.
class AuxStore : public LorqDbFixture {};

// Puts both kinds of quote into each name, so that a statement which pasted it in unescaped would
// break: Model(7) gives Model'"7.
std::string Model(int i) { return "Model'\"" + std::to_string(i); }

TEST_F(AuxStore, XmlUiTextsRoundTripForQuotedModelsAndThousandsOfRequests) {
  RESULT_PAIR result;
  auto batch = store.OpenConnection();  // one transaction for the whole batch
  ASSERT_TRUE(batch);
  // Odd numbers become signal rows and even ones matrix rows, which gives the 750 of each that are
  // expected below.
  for (int i = 0; i < 1500; ++i) {
    store.SetXmlUi(batch.get(), i % 2 ? restype::kSignal : restype::kMatrix, Model(i), "<ui n='" + std::to_string(i) + "'/>",
                   result);
    ASSERT_EQ(result, DbResult(resdb::kOk));
  }
  // The read below passes no connection, so the rows must be committed before whichever connection
  // serves it can see them.
  ASSERT_EQ(batch->CommitTransaction(), 0);
  std::vector<XML_UI_REQUEST> requests;
  for (int i = 0; i < 1500; ++i) requests.push_back({i % 2 ? restype::kSignal : restype::kMatrix, Model(i)});
  requests.push_back({restype::kSignal, "model'\"1"});  // the same row in other case comes once
  requests.push_back({restype::kMatrix, Model(1)});     // a model stored under another type
  XML_UI_TEXT_MAP out;
  EXPECT_EQ(store.GetXmlUi(nullptr, requests, out), DbResult(resdb::kOk));
  ASSERT_EQ(out[restype::kSignal].size(), 750u);
  ASSERT_EQ(out[restype::kMatrix].size(), 750u);
  // The first signal asked for is number 1, as 0 is a matrix. Its text n='1' shows that model and
  // XML belong to the same row.
  EXPECT_EQ(out[restype::kSignal][0], std::make_pair(Model(1), std::string("<ui n='1'/>")));
  // The lookups above would have added the two types themselves, so this only proves that no third
  // type came back.
  EXPECT_EQ(out.size(), 2u);

  // The model is given in capitals, yet the row stored as Model'"1 must go.
  store.DelXmlUi(nullptr, restype::kSignal, "MODEL'\"1", result);
  EXPECT_EQ(result, DbResult(resdb::kOk));
  // Emptied so that the size checked next counts this read's rows alone.
  out.clear();
  store.GetXmlUi(nullptr, {{restype::kSignal, Model(1)}, {restype::kSignal, Model(3)}}, out);
  ASSERT_EQ(out[restype::kSignal].size(), 1u);
  EXPECT_EQ(out[restype::kSignal][0].first, Model(3));
}

TEST_F(AuxStore, XmlUiRowOfUnknownTypeIsNeverReturned) {
  // The first row has a type text that stands for no type. The second has a known one in small
  // letters, which must still count as a signal.
  Exec("INSERT INTO XML_UI (TYPE, MODEL, XML) VALUES ('NO_SUCH_TYPE', 'm', 'x'), ('zemb_signal', 'm', 'y');");
  XML_UI_TEXT_MAP out;
  store.GetXmlUi(nullptr, {{restype::kSignal, "M"}, {0x7777, "m"}}, out);
  // The size is taken before out is indexed, since operator[] would add an entry by itself. The
  // request for type 0x7777 must leave none.
  ASSERT_EQ(out.size(), 1u);
  // Asked for as "M", the row comes back as "m", the spelling it was stored with.
  EXPECT_EQ(out[restype::kSignal], (std::vector<std::pair<std::string, std::string>>{{"m", "y"}}));
}

TEST_F(AuxStore, ListXmlUiModelsPutsMatrixScriptModelsFirst) {
  RESULT_PAIR result;
  store.SetXmlUi(nullptr, restype::kMatrix, "UiMatrix", "<x/>", result);
  store.SetXmlUi(nullptr, restype::kUnit, "UiUnit", "<x/>", result);
  store.SetXmlUi(nullptr, restype::kSignal, "UiSignal", "<x/>", result);
  MODEL_LIST_MAP out;
  EXPECT_EQ(store.ListXmlUiModels(nullptr, {restype::kMatrix, restype::kUnit}, out), DbResult(resdb::kOk));
  // The fixture's store already holds matrix scripts. Their models count as matrix models too, so
  // the list expected is these rows plus the one UiMatrix added above.
  const int shipped = Count("MATRIX_SCRIPT");
  ASSERT_GT(shipped, 0);
  ASSERT_EQ(out[restype::kMatrix].size(), static_cast<std::size_t>(shipped) + 1);
  // Script models keep their row order, so the first one listed is the one with the lowest rowid.
  EXPECT_EQ(out[restype::kMatrix].front(), Scalar("SELECT MODEL FROM MATRIX_SCRIPT ORDER BY rowid LIMIT 1"));
  EXPECT_EQ(out[restype::kMatrix].back(), "UiMatrix");
  EXPECT_EQ(out[restype::kUnit], std::vector<std::string>{"UiUnit"});
  // Uses count because operator[] would create the entry whose absence is being checked. Signals
  // have a row but were not asked for.
  EXPECT_EQ(out.count(restype::kSignal), 0u);
}

TEST_F(AuxStore, EmptyRequestsReturnAtOnceWithoutTouchingTheStore) {
  CLORQDB nowhere;  // no path: any connection attempt would fail with 0x1000
  MODEL_LIST_MAP models;
  XML_UI_TEXT_MAP texts;
  KEYED_TEXT_LIST keyed;
  EXPECT_EQ(nowhere.ListXmlUiModels(nullptr, {}, models), DbResult(resdb::kOk));
  EXPECT_EQ(nowhere.GetXmlUi(nullptr, {}, texts), DbResult(resdb::kOk));
  EXPECT_EQ(nowhere.GetMatrixScript(nullptr, keyed), DbResult(resdb::kOk));
  EXPECT_EQ(nowhere.GetCustomData(nullptr, keyed, true), DbResult(resdb::kOk));
  EXPECT_TRUE(models.empty() && texts.empty() && keyed.empty());
}

TEST_F(AuxStore, WithoutAStoreReadsReport0x1000AndWrites0x1006) {
  CLORQDB missing;
  // SQLite creates a missing file but not a missing folder, so opening this path has to fail.
  missing.SetDatabasePath(folder.File("no/such/folder/Resource.db"));
  // The link is set so that the last check can show that failed writes send no notice.
  missing.SetNoticeLink(link);
  RESULT_PAIR result;
  missing.SetXmlUi(nullptr, 3, "m", "x", result);
  EXPECT_EQ(result, DbResult(resdb::kNoConnection));
  missing.DelCustomData(nullptr, "o", result);
  EXPECT_EQ(result, DbResult(resdb::kNoConnection));
  missing.SetSignalParam(nullptr, "file", "s", {}, {}, result);
  EXPECT_EQ(result, DbResult(resdb::kNoConnection));
  // One entry is needed here: an empty list would return kOk without a connection, as the test
  // before this one shows.
  KEYED_TEXT_LIST keyed{{"m", ""}};
  EXPECT_EQ(missing.GetMatrixScript(nullptr, keyed), DbResult(resdb::kCannotOpen));
  std::vector<std::string> files;
  EXPECT_EQ(missing.ListParamFiles(nullptr, files), DbResult(resdb::kCannotOpen));
  std::string file;
  SIGNAL_PARAM_LIST params;
  EXPECT_EQ(missing.GetSignalParam(nullptr, "s", {}, file, params), DbResult(resdb::kCannotOpen));
  EXPECT_TRUE(link->texts.empty());
}

TEST_F(AuxStore, MatrixScriptsByQuotedModelsAndThousandsOfNames) {
  RESULT_PAIR result;
  auto batch = store.OpenConnection();
  ASSERT_TRUE(batch);
  for (int i = 0; i < 2000; ++i) {
    store.SetMatrixScript(batch.get(), Model(i), "script " + std::to_string(i), result);
    ASSERT_EQ(result, DbResult(resdb::kOk));
  }
  ASSERT_EQ(batch->CommitTransaction(), 0);
  // The list serves both ways: it goes in with the models asked for and comes back holding the
  // rows found.
  KEYED_TEXT_LIST inOut;
  for (int i = 0; i < 2000; ++i) inOut.emplace_back(Model(i), "");
  inOut.emplace_back("absent", "");
  inOut.emplace_back("MODEL'\"7", "");  // the same model in other case
  EXPECT_EQ(store.GetMatrixScript(nullptr, inOut), DbResult(resdb::kOk));
  // Of 2002 requests 2000 rows remain: "absent" is dropped, and the second spelling of model 7
  // adds no second row.
  ASSERT_EQ(inOut.size(), 2000u);
  EXPECT_NE(std::find(inOut.begin(), inOut.end(), std::make_pair(Model(1999), std::string("script 1999"))),
            inOut.end());

  // Deleting a model that is not there counts as success.
  store.DelMatrixScript(nullptr, "no such model", result);
  EXPECT_EQ(result, DbResult(resdb::kOk));
}

// Models longer than the ones the index is asked for: found, in other case too, as the indexed statement
// finds them (a blob row never matches a text), with the stored model's own spelling.
TEST_F(AuxStore, ScriptsOfModelsOfMegabytesAreFoundAsTheIndexFindsThem) {
  // The name has 4 + 1048576 characters. Those that differ from it only in a last digit force a
  // comparison to run to the very end.
  const std::string longModel = "Long" + std::string(1 << 20, 'm');
  RESULT_PAIR result;
  store.SetMatrixScript(nullptr, longModel, "long script", result);
  store.SetMatrixScript(nullptr, longModel + "2", "other long script", result);
  store.SetMatrixScript(nullptr, "Short", "short script", result);
  // A blob model and a NULL model are rows that a search by text has to pass over.
  Exec("INSERT INTO MATRIX_SCRIPT (MODEL, SCRIPT) VALUES (x'4c4f4e47', 'blob script'), (NULL, 'no model')");
  const std::string upper = "LONG" + std::string(1 << 20, 'M');
  KEYED_TEXT_LIST inOut{{upper, ""}, {"short", ""}, {"Long", ""}, {longModel + "3", ""}, {"absent", ""}};
  EXPECT_EQ(store.GetMatrixScript(nullptr, inOut), DbResult(resdb::kOk));
  // Five requests leave two rows. The name ending in 3, "Long" and "absent" vanish, although the
  // first two share their beginning with stored models.
  EXPECT_EQ(inOut, (KEYED_TEXT_LIST{{longModel, "long script"}, {"Short", "short script"}}));

  // Asked in the stored spelling, twice and beside another spelling of it: each row once, named whole.
  inOut = {{longModel + "2", ""}, {longModel + "2", ""}, {upper + "2", ""}, {upper, ""}};
  EXPECT_EQ(store.GetMatrixScript(nullptr, inOut), DbResult(resdb::kOk));
  // The order is not that of the requests: the model asked for last, in capitals, comes first.
  EXPECT_EQ(inOut, (KEYED_TEXT_LIST{{longModel, "long script"}, {longModel + "2", "other long script"}}));
}

// A store whose script table lost its unique model: every row of the model is found, each named whole, as the
// indexed statement finds them.
TEST_F(AuxStore, ModelsOfMegabytesStoredTwiceAreFoundTwice) {
  const std::string longModel = "Twice" + std::string(1 << 20, 't');
  // The column still compares without case but is no longer unique, so the same model can be
  // stored several times.
  Exec("DROP TABLE MATRIX_SCRIPT; CREATE TABLE MATRIX_SCRIPT (MODEL VARCHAR COLLATE NOCASE, SCRIPT VARCHAR);");
  Exec("INSERT INTO MATRIX_SCRIPT (MODEL, SCRIPT) VALUES ('TWICE', 'short one'), ('" + longModel + "', 'first'), ('" +
       longModel + "', 'second'), (upper('" + longModel + "'), 'third');");
  KEYED_TEXT_LIST inOut{{longModel, ""}, {"twice", ""}};
  EXPECT_EQ(store.GetMatrixScript(nullptr, inOut), DbResult(resdb::kOk));
  const std::string upper = "TWICE" + std::string(1 << 20, 'T');
  // The list can also grow: two requests bring back four rows. The third long row keeps its
  // capitals, so each row is named by its own spelling and not by the one asked for.
  EXPECT_EQ(inOut, (KEYED_TEXT_LIST{{"TWICE", "short one"}, {longModel, "first"}, {longModel, "second"},
                                    {upper, "third"}}));
}

TEST_F(AuxStore, CustomDataExactAndBySubstring) {
  RESULT_PAIR result;
  // The first two differ only in % against x: used as a LIKE pattern, a%b would find both. The
  // third carries a quote.
  for (const char* oid : {"ZEMB_UNIT.a%b", "ZEMB_UNIT.axb", "ZEMB_UNIT.it's", "OTHER.zz"}) {
    store.SetCustomData(nullptr, oid, std::string("data of ") + oid, result);
    ASSERT_EQ(result, DbResult(resdb::kOk));
  }
  struct Case {
    KEYED_TEXT_LIST in;
    bool exact;
    // Kept in sorted order, because the loop sorts what it finds before comparing.
    std::vector<std::string> oids;
  };
  // In the fourth case a%b and axb contain both texts asked for, yet each is expected once.
  const std::vector<Case> cases = {
      {{{"ZEMB_UNIT.axb", ""}, {"zemb_unit.axb", ""}}, true, {"ZEMB_UNIT.axb"}},  // exact compares with case
      {{{"ZEMB_UNIT.it's", ""}}, true, {"ZEMB_UNIT.it's"}},
      {{{"a%b", ""}}, false, {"ZEMB_UNIT.a%b"}},  // % in the text is no wildcard
      {{{"ZEMB_UNIT", ""}, {"UNIT.a", ""}}, false, {"ZEMB_UNIT.a%b", "ZEMB_UNIT.axb", "ZEMB_UNIT.it's"}},
      {{{"'s", ""}}, false, {"ZEMB_UNIT.it's"}},
      {{{"nothing", ""}}, false, {}},
  };
  for (const Case& c : cases) {
    // The call replaces the list it is given, so each case works on a copy.
    KEYED_TEXT_LIST inOut = c.in;
    EXPECT_EQ(store.GetCustomData(nullptr, inOut, c.exact), DbResult(resdb::kOk));
    std::vector<std::string> oids;
    for (const auto& [oid, data] : inOut) {
      oids.push_back(oid);
      // The data was built from the id, so a row paired with another row's data would show here.
      EXPECT_EQ(data, "data of " + oid);
    }
    std::sort(oids.begin(), oids.end());
    EXPECT_EQ(oids, c.oids) << c.in.front().first;
  }
  KEYED_TEXT_LIST many;
  for (int i = 0; i < 1200; ++i) many.emplace_back("no match " + std::to_string(i), "");
  // The only text that matches is the last of 1201, so a search that stopped early in a long list
  // would find nothing.
  many.emplace_back("OTHER", "");
  EXPECT_EQ(store.GetCustomData(nullptr, many, false), DbResult(resdb::kOk));
  EXPECT_EQ(many, (KEYED_TEXT_LIST{{"OTHER.zz", "data of OTHER.zz"}}));
}

TEST_F(AuxStore, SignalParameterSearchFallsBackAsTheKeyAllows) {
  RESULT_PAIR result;
  SIGNAL_PARAM_KEY stored{"ZEMB_UNIT.u1", restype::kUnit, 3, sigtype::kHdmi, 0, false, "M"};
  store.SetSignalParam(nullptr, "room", "ZEMB_SIGNAL.s1", stored, {{"bright", "40"}}, result);
  ASSERT_EQ(result, DbResult(resdb::kOk));
  // A second device in the same file, with another channel and the value 50. No case below expects
  // 50, so a search that loosened too far and took this row would be noticed.
  SIGNAL_PARAM_KEY otherDevice = stored;
  otherDevice.deviceid = "ZEMB_UNIT.u2";
  otherDevice.channel = 9;
  store.SetSignalParam(nullptr, "room", "ZEMB_SIGNAL.s2", otherDevice, {{"bright", "50"}}, result);
  // The default entry names no device and has channel -1. It is stored under a signal that no case
  // asks for.
  SIGNAL_PARAM_KEY fallback = stored;
  fallback.deviceid = "";
  fallback.channel = -1;
  store.SetSignalParam(nullptr, kDefaultParamFile, "ZEMB_SIGNAL.none", fallback, {{"bright", "default"}}, result);

  struct Case {
    const char* name;
    std::string signal;
    // When empty, the store finds the file through the signal.
    std::string file;
    std::string device;
    int channel;
    // At 0 the channel must match, at 1 it may differ, and at 2 the device may differ as well.
    int handle;
    bool usedefault;
    std::string expected;  // the value of "bright", empty when nothing is found
    // What the file argument holds after the call, which both reads and sets it.
    std::string fileUsed;
  };
  // Signal s1 with channel 5 finds nothing at handle 0, but the row of channel 3 at handle 1. The
  // file is reported as "room" both times, so it is filled in even when no parameter matches. A
  // value from the default file leaves it empty.
  const std::vector<Case> cases = {
      {"exact key in the signal's file", "ZEMB_SIGNAL.s1", "", "ZEMB_UNIT.u1", 3, 0, false, "40", "room"},
      {"other channel, no fallback", "ZEMB_SIGNAL.s1", "", "ZEMB_UNIT.u1", 5, 0, false, "", "room"},
      {"other channel, handle 1", "ZEMB_SIGNAL.s1", "", "ZEMB_UNIT.u1", 5, 1, false, "40", "room"},
      {"other device, handle 2", "", "room", "ZEMB_UNIT.u9", 5, 2, false, "40", "room"},
      {"unknown signal without default", "ZEMB_SIGNAL.x", "", "ZEMB_UNIT.u1", 3, 0, false, "", ""},
      {"unknown signal with default", "ZEMB_SIGNAL.x", "", "ZEMB_UNIT.u1", 3, 0, true, "default", ""},
  };
  for (const Case& c : cases) {
    SIGNAL_PARAM_KEY key{c.device, restype::kUnit, c.channel, sigtype::kHdmi, c.handle, c.usedefault, "M"};
    std::string file = c.file;
    SIGNAL_PARAM_LIST params;
    EXPECT_EQ(store.GetSignalParam(nullptr, c.signal, key, file, params), DbResult(resdb::kOk)) << c.name;
    EXPECT_EQ(params.empty() ? "" : params.front().second, c.expected) << c.name;
    EXPECT_EQ(file, c.fileUsed) << c.name;
  }

  std::vector<std::string> files;
  EXPECT_EQ(store.ListParamFiles(nullptr, files), DbResult(resdb::kOk));
  // The default file holds a parameter too but is not listed.
  EXPECT_EQ(files, std::vector<std::string>{"room"});

  // A write without a file name is refused with kNotFound.
  store.SetSignalParam(nullptr, "", "ZEMB_SIGNAL.s1", stored, {}, result);
  EXPECT_EQ(result, DbResult(resdb::kNotFound));

  // The file name is matched without case. Its parameters go, and so do the entries that tie s1
  // and s2 to it.
  store.DelParamFile(nullptr, "ROOM", result);
  EXPECT_EQ(result, DbResult(resdb::kOk));
  EXPECT_EQ(Count("PARAM_TABLE WHERE PARAM_FILE = 'room'"), 0);
  EXPECT_EQ(Count("SIGNAL_PARAM_FILE"), 1);  // only the default file's signal is left
}

TEST_F(AuxStore, FailingSecondStatementLeavesTheStoreAsItWas) {
  // Lets the parameter rows be written and then refuses the entry that ties the signal to its
  // file, so the write fails half done.
  Exec("CREATE TRIGGER refuse BEFORE INSERT ON SIGNAL_PARAM_FILE BEGIN SELECT RAISE(ABORT, 'forced'); END;");
  RESULT_PAIR result;
  SIGNAL_PARAM_KEY key{"ZEMB_UNIT.u1", restype::kUnit, 1, sigtype::kVideo, 0, false, "M"};
  store.SetSignalParam(nullptr, "file", "ZEMB_SIGNAL.s1", key, {{"a", "1"}}, result);
  EXPECT_EQ(result, DbResult(resdb::kFailed));
  // The parameter row must not survive the failure, and no notice may go out for it.
  EXPECT_EQ(Count("PARAM_TABLE"), 0);
  EXPECT_TRUE(link->texts.empty());
  // Without a wait, a lock still held by the store makes the insert fail at once instead of being
  // sat out.
  raw.SetBusyTimeout(0);  // the store's kept connection holds no lock between operations
  Exec("INSERT INTO MATRIX_SCRIPT (MODEL, SCRIPT) VALUES ('free', '');");
  {
    // Leaving the block ends the rows first and then the connection, the reverse of their
    // declaration. The insert after it shows that the unfinished read keeps no lock.
    auto connection = store.Connect(nullptr);  // an operation that stops reading part-way
    auto rows = connection->CachedStatement("SELECT MODEL FROM MATRIX_SCRIPT;").ExecQuery();
    ASSERT_FALSE(rows.Eof());
  }
  Exec("INSERT INTO MATRIX_SCRIPT (MODEL, SCRIPT) VALUES ('still free', '');");

  // Inside a caller's transaction only the failed write is undone.
  auto connection = store.OpenConnection();
  ASSERT_TRUE(connection);
  store.SetMatrixScript(connection.get(), "kept", "s", result);
  EXPECT_EQ(result, DbResult(resdb::kOk));
  store.SetSignalParam(connection.get(), "file", "ZEMB_SIGNAL.s1", key, {{"a", "1"}}, result);
  EXPECT_EQ(result, DbResult(resdb::kFailed));
  // The commit works only if the failed write left the caller's transaction open. Afterwards
  // "kept" is there and the parameter table is still empty.
  ASSERT_EQ(connection->CommitTransaction(), 0);
  EXPECT_EQ(Count("MATRIX_SCRIPT WHERE MODEL = 'kept'"), 1);
  EXPECT_EQ(Count("PARAM_TABLE"), 0);
}
}  // namespace
