/*
 * Checks how signals and signal pools are stored in a fresh database and listed again, both as
 * full records and as brief ones. Writes go through the table objects or straight in as SQL, and
 * the results are read through the listings as well as from the raw columns, so the stored text is
 * checked too. The tests also fix the result codes of refused writes and the group that Update
 * hands back.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "resdb/db_result.h"
#include "resdb/signal_pool_table.h"
#include "resdb/signal_table.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

// The table objects take the connection with each call, so they can be plain members, made before
// SetUp opens db.
class SignalTables : public StoreTest {
 protected:
  // The OID doubles as the name, so pools with different OIDs never clash by name.
  static std::shared_ptr<SIGNALPOOL_RESOURCE> Pool(const std::string& oid, std::vector<std::string> members, int ms) {
    auto pool = std::make_shared<SIGNALPOOL_RESOURCE>();
    pool->oid = oid;
    pool->type = 6;
    pool->name = oid;
    pool->signal = std::move(members);
    pool->milliseconds = ms;
    return pool;
  }
  // Looks the pool up through a key record that carries little but its OID, and asks for the full
  // form. Gives null when nothing is found or when the record is no pool.
  std::shared_ptr<SIGNALPOOL_RESOURCE> ReadPool(const std::string& oid) {
    LORQ_RESOURCE_LIST keys = {Pool(oid, {}, 0)}, out;
    pools.ListByOids(db, true, keys, out);
    return out.empty() ? nullptr : RecordCast<SIGNALPOOL_RESOURCE>(out[0]);
  }
  CSignalResourceTable signals;
  CSignalPoolResourceTable pools;
};

TEST_F(SignalTables, SignalRoundTrip) {
  auto signal = Signal("ZEMB_SIGNAL.1", "信号 1");
  signal->output = 7;
  signal->model = "@APP@M-APP";
  signal->AttachAudo = true;
  signal->SoundChannels = 2;
  // The url carries & and =, which must survive the text form in which the map is stored.
  signal->extra = {{"AudioChannels", "2"}, {"url", "rtsp://h/?a=1&b=2"}};
  ASSERT_EQ(signals.Insert(db, kAdminOid, "ZEMB_SIGNAL.ROOT.ID", signal), DbResult(0));
  // The row holds words, not numbers: output 7 is stored as HDMI and the flag as true, which
  // joined read HDMItrue.
  EXPECT_EQ(Strings("SELECT OUTPUT || ATTACHAUDIO FROM ZEMB_SIGNAL"), std::vector<std::string>{"HDMItrue"});

  LORQ_RESOURCE_LIST out;
  signals.ListAll(db, kAdminOid, true, out);
  ASSERT_EQ(out.size(), 1u);
  auto read = RecordCast<SIGNAL_RESOURCE>(out[0]);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "信号 1");
  EXPECT_EQ(read->output, 7);
  EXPECT_EQ(read->model, "@APP@M-APP");
  EXPECT_TRUE(read->AttachAudo);
  EXPECT_EQ(read->SoundChannels, 2);
  EXPECT_EQ(read->extra, signal->extra);
  out.clear();
  signals.ListAll(db, kAdminOid, false, out);
  // A brief record is not a SIGNAL_RESOURCE, so this cast gives null, while the base fields can
  // still be read.
  EXPECT_EQ(RecordCast<SIGNAL_RESOURCE>(out[0]), nullptr);
  EXPECT_EQ(RecordCast<BASE_SIGNAL_RESOURCE>(out[0])->output, 7);

  // Odd stored values: an output of no name, another case, NULLs.
  Exec("INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT, ATTACHAUDIO, SOUNDCHANNELS) VALUES ('b', 'b', 'hdmi', NULL, NULL),"
       " ('c', 'c', 'nonsense', 'TRUE', 1)");
  // 0x17 has no output name, so it is stored as UNKNOWN and comes back as 0: the number itself is
  // lost.
  signal->output = 0x17;
  std::string group;
  ASSERT_EQ(signals.Update(db, signal, group), DbResult(0));
  EXPECT_EQ(group, "ZEMB_SIGNAL.ROOT.ID");
  out.clear();
  signals.ListAll(db, kAdminOid, false, out);
  ASSERT_EQ(out.size(), 3u);
  // The updated signal is expected last, although it was inserted first.
  auto b = RecordCast<BASE_SIGNAL_RESOURCE>(out[0]), c = RecordCast<BASE_SIGNAL_RESOURCE>(out[1]),
       first = RecordCast<BASE_SIGNAL_RESOURCE>(out[2]);
  // Output names match without case, so hdmi gives 7; a NULL flag reads as false and a NULL count
  // as 0. In the next row an unknown name gives 0, and TRUE counts as true.
  EXPECT_EQ(b->output, 7);
  EXPECT_FALSE(b->AttachAudo);
  EXPECT_EQ(b->SoundChannels, 0);
  EXPECT_EQ(c->output, 0);
  EXPECT_TRUE(c->AttachAudo);
  EXPECT_EQ(first->output, 0);
  EXPECT_EQ(Strings("SELECT OUTPUT FROM ZEMB_SIGNAL WHERE OID = 'ZEMB_SIGNAL.1'"), std::vector<std::string>{"UNKNOWN"});
}

// Brief listings select only the columns a brief record reads: every brief listing must give the record
// the brief reader makes from the whole row.
TEST_F(SignalTables, BriefListingsGiveWhatTheBriefReaderMakesOfTheWholeRow) {
  // The rows mix plain values with NULLs, an empty group, a blob ending in a NUL byte, a number
  // given as text, a flag given as a number and a fraction, since a narrower SELECT must not
  // change how any of them is read.
  Exec("INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT, MODEL, EXTRA, GROUPID, ATTACHAUDIO, SOUNDCHANNELS) VALUES "
       "('s1', 'Sig 1', 'HDMI', 'm', '<VResource version=\"1\"/>', 'ZEMB_SIGNAL.ROOT.ID', 'true', 2), "
       "('s2', 'Sig 2', 'hdmi', NULL, NULL, NULL, NULL, NULL), "
       "('s3', 'Sig 10', 'nonsense', x'6d00', 'x', '', 'TRUE', '7'), "
       "('s4', 'Sig 3', NULL, 'model', 'y', 'ZEMB_SIGNAL.ROOT.ID', 'false', -1), "
       "('s5', 'Sig 4', 'VGA', 'q', 'z', 'ZEMB_SIGNAL.ROOT.ID', 1, 3.5)");
  // Gives the reference record: ReadBrief run on every column of the row. It does not check for a
  // missing row, so the OID must be one that exists.
  const auto fromWholeRow = [&](const std::string& oid) {
    auto stmt = db.CompileStatement("SELECT * FROM ZEMB_SIGNAL WHERE OID = ?;");
    stmt.Bind(1, oid);
    auto query = stmt.ExecQuery();
    LORQ_RESOURCE_PTR record;
    signals.ReadBrief(db, query, record);
    return record;
  };
  // A failed ASSERT leaves only this lambda, so the listings after it are still checked; what
  // tells them apart in the output.
  const auto expectSame = [&](const LORQ_RESOURCE_LIST& listed, std::size_t count, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(listed.size(), count);
    for (const auto& record : listed) {
      const auto expected = RecordCast<BASE_SIGNAL_RESOURCE>(fromWholeRow(record->oid));
      const auto read = RecordCast<BASE_SIGNAL_RESOURCE>(record);
      ASSERT_TRUE(expected && read) << record->oid;
      // Compares the dynamic types, so a full record in a brief listing would fail even with equal
      // fields.
      EXPECT_EQ(typeid(*read), typeid(*expected));
      EXPECT_EQ(read->type, expected->type);
      EXPECT_EQ(read->name, expected->name);
      EXPECT_EQ(read->output, expected->output) << record->oid;
      EXPECT_EQ(read->model, expected->model) << record->oid;
      EXPECT_EQ(read->AttachAudo, expected->AttachAudo) << record->oid;
      EXPECT_EQ(read->SoundChannels, expected->SoundChannels) << record->oid;
    }
  };
  LORQ_RESOURCE_LIST out;
  signals.ListAll(db, kAdminOid, false, out);
  expectSame(out, 5, "all");
  out.clear();
  signals.ListByGroup(db, kAdminOid, "ZEMB_SIGNAL.ROOT.ID", false, out);
  // All five are expected, also s2 with a NULL group and s3 with an empty one.
  expectSame(out, 5, "root group");
  out.clear();
  signals.ListPage(db, kAdminOid, "Sig 1", false, 10, false, out);
  // Of the five names the page leaves out Sig 1, the one it starts from.
  expectSame(out, 4, "page");
  out.clear();
  // S5 finds s5 despite its case, and the unknown OID is passed over, so three keys give two
  // records.
  LORQ_RESOURCE_LIST keys = {Signal("s3", ""), Signal("S5", ""), Signal("none", "")};
  signals.ListByOids(db, false, keys, out);
  expectSame(out, 2, "by OID");
  out.clear();
  signals.Search(db, kAdminOid, 2, false, {"Sig"}, out);
  expectSame(out, 5, "search");
}

TEST_F(SignalTables, SignalWritesReportWhatWentWrong) {
  ASSERT_EQ(signals.Insert(db, kAdminOid, "g1", Signal("ZEMB_SIGNAL.1", "one")), DbResult(0));
  // A name already in use is refused in another group too, with 0x1002. The next insert has a new
  // name but an OID that differs only in case, which gives 0x1003.
  EXPECT_EQ(signals.Insert(db, kAdminOid, "g2", Signal("ZEMB_SIGNAL.2", "one")), DbResult(0x1002));
  EXPECT_EQ(signals.Insert(db, kAdminOid, "g1", Signal("zemb_signal.1", "two")), DbResult(0x1003));
  auto brief = std::make_shared<BASE_SIGNAL_RESOURCE>();
  std::string group;
  EXPECT_EQ(signals.Insert(db, kAdminOid, "g1", brief), DbResult(0x1001));
  EXPECT_EQ(signals.Update(db, brief, group), DbResult(0x1001));
  // Updating an OID that is not stored adds no row, as the count below confirms.
  EXPECT_EQ(signals.Update(db, Signal("ZEMB_SIGNAL.9", "nine"), group), DbResult(0x1001));
  EXPECT_EQ(Count("SELECT count(*) FROM ZEMB_SIGNAL"), 1);
}

TEST_F(SignalTables, PoolRoundTripKeepsTimeAndMemberOrder) {
  ASSERT_EQ(pools.Insert(db, kAdminOid, "ZEMB_SIGNALPOOL.ROOT.ID", Pool("P", {"c", "a", "b", "a"}, 2500)), DbResult(0));
  auto read = ReadPool("p");
  ASSERT_TRUE(read);
  // The second a is dropped and the first keeps its place, so four members come back as three.
  EXPECT_EQ(read->signal, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(read->milliseconds, 2500);

  read->milliseconds = 40;
  read->signal = {};
  // A value set beforehand shows that Update overwrites the group and does not merely leave it
  // alone.
  std::string group = "preset";
  ASSERT_EQ(pools.Update(db, read, group), DbResult(0));
  EXPECT_EQ(group, "ZEMB_SIGNALPOOL.ROOT.ID");
  EXPECT_EQ(ReadPool("P")->milliseconds, 40);
  EXPECT_TRUE(ReadPool("P")->signal.empty());

  ASSERT_EQ(pools.Update(db, Pool("p", {"x"}, 1), group), DbResult(0));  // OIDs match without case
  // The member row carries the stored OID P, not the p of the update, so a lookup by the pool's
  // own OID finds it.
  EXPECT_EQ(Strings("SELECT OID || SIGNAL_ID FROM SIGNALCIRCLELIST"), std::vector<std::string>{"Px"});
  EXPECT_EQ(pools.Update(db, Pool("Q", {"y"}, 1), group), DbResult(0x1001));
  EXPECT_EQ(Count("SELECT count(*) FROM SIGNALCIRCLELIST WHERE OID = 'Q'"), 0) << "no members of a missing pool";

  LORQ_RESOURCE_LIST brief;
  pools.ListAll(db, kAdminOid, false, brief);
  ASSERT_EQ(brief.size(), 1u);
  // A brief pool is exactly the base record, with neither members nor time.
  EXPECT_EQ(typeid(*brief[0]), typeid(LORQ_RESOURCE));
  // Deleting by p must remove the member rows kept under P as well.
  EXPECT_EQ(pools.Delete(db, kAdminOid, Pool("p", {}, 0), group, nullptr), DbResult(0));
  EXPECT_EQ(Count("SELECT count(*) FROM SIGNALCIRCLELIST"), 0);
}

}  // namespace
