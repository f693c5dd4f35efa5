// The resource manager over the built-in provider and a real Resource.db.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "core/shown_name.h"
#include "resdb/lorq_db.h"
#include "resdb/schema.h"
#include "resource_mgr_fixture.h"
#include "server/resource_mgr_step.h"
#include "statement_rows.h"

namespace {

// The database lies in a folder of its own for each test. Managers are made inside the test
// bodies, so they are gone before the path and the poster they refer to.
class ResourceMgrStore : public ::testing::Test {
 protected:
  void SetUp() override {
    path = folder.File("Resource.db");
    // A failed assertion in SetUp makes GoogleTest skip the test body, so no test goes on without
    // a database.
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
    // The instance comes from a static call and not from the fixture, so its notice link is set to
    // null again before each test.
    CLORQDB::Instance().SetNoticeLink(nullptr);
  }
  // Makes a manager whose providers are loaded but whose stored records are not replayed; a test
  // that needs the replay starts it itself. The factory reads the fixture's path when it is
  // called, so several managers made in one test open the same database.
  std::unique_ptr<CLORQResourceMgr> MakeManager() {
    auto manager = std::make_unique<CLORQResourceMgr>([this] { return CResDB::CreateBuiltIn(&path); }, poster);
    manager->LoadProviders();
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning a
    // pointer cannot do.
    EXPECT_TRUE(manager->HasMainProvider());
    return manager;
  }
  // Hands back the summary only and drops the per-record results. Tests that look at single
  // results, or add under another root, call the manager directly.
  RESULT_PAIR AddSignals(CLORQResourceMgr& manager, const LORQ_RESOURCE_LIST& signals) {
    RESOURCE_OPRESULT_LIST results;
    VMSG_LIST messages;
    return manager.AddResources(kLocalAdminOid, kSignalRoot, signals, results, messages);
  }

  test_support::TempFolder folder;
  std::string path;
  RecordingPoster poster;
};

TEST_F(ResourceMgrStore, ObserversFindTheChangeCommittedAndNotYetAnnounced) {
  auto manager = MakeManager();
  std::vector<std::string> seen;
  manager->AddAddObserver(restype::kSignal, std::make_unique<FunctionObserver>([&](const LORQ_RESOURCE_LIST& added) {
    for (const auto& signal : added) {
      // Another connection sees the row: the batch was committed before the observers ran.
      const auto stored = manager->GetResource(restype::kSignal, signal->oid);
      // The post count is read inside the observer, so "posts=0" for both records shows that the
      // observers run before the first message of the batch is posted.
      seen.push_back(signal->oid + (stored ? " stored" : " missing") + " posts=" + std::to_string(poster.posts));
    }
  }));
  manager->AddModifyObserver(restype::kSignal, std::make_unique<FunctionObserver>([&](const LORQ_RESOURCE_LIST& changed) {
    // The model is taken from a new read and not from the list handed in, so "model HD" can only
    // come from the stored row.
    const auto stored = RecordCast<SIGNAL_RESOURCE>(manager->GetResource(restype::kSignal, changed.at(0)->oid));
    seen.push_back("model " + (stored ? stored->model : std::string("?")));
  }));

  EXPECT_EQ(AddSignals(*manager, {MakeSignal("cam1", sigtype::kVideo), MakeSignal("cam2", sigtype::kVideo)}),
            (RESULT_PAIR{0, 0x10001}));
  auto changed = MakeSignal("cam1", sigtype::kVideo);
  changed->model = "HD";
  EXPECT_TRUE(manager->ModifyResource(changed, true).Succeeded());
  EXPECT_EQ(seen, (std::vector<std::string>{"ZEMB_SIGNAL.cam1 stored posts=0", "ZEMB_SIGNAL.cam2 stored posts=0",
                                            "model HD"}));
  // Messages go out per record and not per batch: the one AddResources call with two signals gives
  // two 0x10101, and the modification gives one 0x10102.
  EXPECT_EQ(poster.Codes(), (std::vector<int>{0x10101, 0x10101, 0x10102}));

  // A name already taken fails in the store: nobody hears of it and nothing is posted.
  seen.clear();
  // Three messages have been posted by now, so the check below is against this count and not
  // against zero.
  const int posts = poster.posts;
  // The OID is new and only the name clashes with the stored cam1, so the refusal comes from the
  // name.
  auto duplicate = MakeSignal("other", sigtype::kVideo);
  duplicate->name = "cam1";
  EXPECT_EQ(AddSignals(*manager, {duplicate}).module, 0x40001u);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(poster.posts, posts);
}

TEST_F(ResourceMgrStore, StartReplaysSignalsOfEveryOutputKind) {
  {
    // The writer lives in an inner block and is destroyed before the second manager exists. What
    // is replayed later can therefore come only from the database.
    auto writer = MakeManager();
    ASSERT_EQ(AddSignals(*writer, {MakeSignal("app", sigtype::kApp, "viewer --x"), MakeSignal("qunda", sigtype::kQunda, "q"),
                                   MakeSignal("video", sigtype::kVideo), MakeSignal("ipvideo", sigtype::kIpVideo)}),
              (RESULT_PAIR{0, 0x10001}));
  }
  // Built by hand because MakeManager would already load the providers, and here that is part of
  // what step.Init() has to do.
  CLORQResourceMgr manager([this] { return CResDB::CreateBuiltIn(&path); }, poster);
  std::vector<std::string> replayed;
  // The observer has to be registered before Init, since the replay happens during that call and
  // an observer added later would miss it.
  manager.AddAddObserver(restype::kSignal, std::make_unique<FunctionObserver>([&](const LORQ_RESOURCE_LIST& signals) {
    for (const auto& signal : signals) replayed.push_back(signal->name);
  }));
  // The writer's additions went through the same poster, so the count is taken after them. The
  // replay reaches the observers but must leave this number as it is.
  const int posts = poster.posts;
  CResourceManagerStep step(manager);
  EXPECT_EQ(step.Init(), (RESULT_PAIR{0, 0x10001}));
  // The replay is ordered by name and not by insertion: ipvideo was added last but comes second.
  EXPECT_EQ(replayed, (std::vector<std::string>{"app", "ipvideo", "qunda", "video"}));
  EXPECT_EQ(poster.posts, posts);
  step.Uninit();
}

// The window's first views take the records the start listed, on the start's thread, until the window is
// up or a change is stored; after either, and on any other thread, a group's members and a type's records
// are read.
TEST_F(ResourceMgrStore, TheWindowsFirstViewsTakeTheStartsRecordsUntilTheWindowIsUpOrAChange) {
  {
    auto writer = MakeManager();
    ASSERT_EQ(AddSignals(*writer, {MakeSignal("cam10", sigtype::kVideo), MakeSignal("cam9", sigtype::kVideo),
                                   MakeSignal("cam2", sigtype::kVideo)}),
              (RESULT_PAIR{0, 0x10001}));
  }
  // Digits inside a name are compared as numbers. The signals were added as 10, 9, 2, and a plain
  // text order would give cam10, cam2, cam9, so neither can pass for this order.
  const std::vector<std::string> natural = {"cam2", "cam9", "cam10"};
  const auto names = [](const LORQ_RESOURCE_LIST& records) {
    std::vector<std::string> out;
    for (const auto& record : records) out.push_back(record->name);
    return out;
  };
  struct Case {
    const char* what;
    std::function<void(CLORQResourceMgr&)> end;  // of the start's records
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"the window is up", [](CLORQResourceMgr& m) { m.ForgetStartRecords(); }, natural},
      {"a change", [](CLORQResourceMgr& m) {
         // The record keeps the OID of cam9 and changes only its name, so it is a modification.
         // Under its new name it moves to the front of the list.
         auto renamed = MakeSignal("cam9", sigtype::kVideo);
         renamed->name = "cam1";
         EXPECT_TRUE(m.ModifyResource(renamed, true).Succeeded());
       }, std::vector<std::string>{"cam1", "cam2", "cam10"}},
  };
  // All cases share one database, and the rename in the last one stays in it. A case placed after
  // it would no longer find the natural list at its start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto manager = MakeManager();
    // The types have to be named before the replay, because that is when their records are listed
    // and can be kept.
    manager->KeepStartRecordsOf({restype::kSignal});
    LORQ_RESOURCE_LIST replayed;
    // The copied list holds shared pointers, so the start's records stay alive for the whole case.
    // No later record can then get the address of a freed one and be mistaken for it.
    manager->AddAddObserver(restype::kSignal, std::make_unique<FunctionObserver>(
                                                  [&](const LORQ_RESOURCE_LIST& signals) { replayed = signals; }));
    manager->ReplayStoredResources();
    ASSERT_EQ(names(replayed), natural);
    // Reads the members of the root group on the thread that calls it, which is why the same
    // lambda serves for the main thread and for the other one.
    const auto members = [&] {
      std::int32_t type = 0;
      LORQ_RESOURCE_LIST found, groups;
      EXPECT_TRUE(manager->EnumResourcesByGroup(kSignalRoot, type, found, groups).Succeeded());
      EXPECT_EQ(type, restype::kSignal);
      return found;
    };
    // Comparing lists of shared pointers compares addresses: records read anew would fail here
    // even with equal contents.
    EXPECT_EQ(members(), replayed) << "the very records the start handed out";
    LORQ_RESOURCE_LIST all;
    EXPECT_TRUE(manager->EnumAllResources(restype::kSignal, false, all).Succeeded());
    EXPECT_EQ(all, replayed);
    LORQ_RESOURCE_LIST elsewhere;
    // The thread is joined at once, so nothing runs in parallel; only its being a different thread
    // matters. The start's records are still kept at this point.
    std::thread([&] { elsewhere = members(); }).join();
    EXPECT_EQ(names(elsewhere), natural);
    EXPECT_NE(elsewhere.front(), replayed.front()) << "another thread reads the store";

    c.end(*manager);
    LORQ_RESOURCE_LIST read;
    EXPECT_TRUE(manager->EnumAllResources(restype::kSignal, true, read).Succeeded());
    // Both ways of listing are checked after the end of the kept records. The members are read
    // here, after c.end, and not taken from the earlier call.
    for (const LORQ_RESOURCE_LIST& after : {members(), read}) {
      EXPECT_EQ(names(after), c.after);
      for (const auto& record : after) {
        // No record may be one of the start's, not even cam2 and cam10, which the rename did not
        // touch: one change ends the use of the whole kept list.
        EXPECT_EQ(std::find(replayed.begin(), replayed.end(), record), replayed.end()) << record->name;
      }
    }
  }
}

// A change stored while the start hands the records out (an observer's) leaves nothing kept: the window's
// first views read the store.
TEST_F(ResourceMgrStore, AChangeStoredDuringTheHandOutLeavesTheStartsRecordsUnkept) {
  {
    auto writer = MakeManager();
    ASSERT_EQ(AddSignals(*writer, {MakeSignal("cam", sigtype::kVideo)}), (RESULT_PAIR{0, 0x10001}));
  }
  auto manager = MakeManager();
  manager->KeepStartRecordsOf({restype::kSignal});
  LORQ_RESOURCE_PTR replayed;
  // The observer calls back into the manager while ReplayStoredResources is still running, so the
  // manager must allow a change from inside an observer.
  manager->AddAddObserver(restype::kSignal, std::make_unique<FunctionObserver>([&](const LORQ_RESOURCE_LIST& signals) {
    replayed = signals.at(0);
    auto renamed = MakeSignal("cam", sigtype::kVideo);
    renamed->name = "renamed";
    EXPECT_TRUE(manager->ModifyResource(renamed, false).Succeeded());
  }));
  manager->ReplayStoredResources();
  std::int32_t type = 0;
  LORQ_RESOURCE_LIST members, groups;
  EXPECT_TRUE(manager->EnumResourcesByGroup(kSignalRoot, type, members, groups).Succeeded());
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0]->name, "renamed");
  // The first record is still held by the test, so a different address proves a new read and not
  // an old record with an updated name.
  EXPECT_NE(members[0], replayed);
}

// Only the types the window's first views list are kept; the others' records are read again.
TEST_F(ResourceMgrStore, TheStartKeepsOnlyTheRecordsOfTheTypesTheWindowsFirstViewsList) {
  {
    auto writer = MakeManager();
    ASSERT_EQ(AddSignals(*writer, {MakeSignal("cam", sigtype::kVideo)}), (RESULT_PAIR{0, 0x10001}));
  }
  auto manager = MakeManager();
  // The database holds a signal and the start is told to keep matrices, so the signal is replayed
  // but falls outside the kept types.
  manager->KeepStartRecordsOf({restype::kMatrix});
  // A weak pointer watches the record without owning it. A shared one would keep it alive and the
  // check for expiry could not succeed.
  std::weak_ptr<LORQ_RESOURCE> replayed;
  manager->AddAddObserver(restype::kSignal, std::make_unique<FunctionObserver>([&](const LORQ_RESOURCE_LIST& signals) {
    replayed = signals.at(0);
  }));
  manager->ReplayStoredResources();
  EXPECT_TRUE(replayed.expired()) << "a signal record nobody holds is not kept";
  LORQ_RESOURCE_LIST all;
  EXPECT_TRUE(manager->EnumAllResources(restype::kSignal, false, all).Succeeded());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->name, "cam");
}

// The main thread changes resources while the plan worker reads them through private connections.
TEST_F(ResourceMgrStore, MainThreadWritesWhileAWorkerReads) {
  auto manager = MakeManager();
  constexpr int kSignals = 40;
  std::atomic<int> added{0}, deleted{0};
  manager->AddAddObserver(restype::kSignal, std::make_unique<FunctionObserver>(
                                                [&](const LORQ_RESOURCE_LIST& list) { added += static_cast<int>(list.size()); }));
  manager->AddDeleteObserver(restype::kSignal, std::make_unique<FunctionObserver>(
                                                   [&](const LORQ_RESOURCE_LIST& list) { deleted += static_cast<int>(list.size()); }));
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::thread planWorker([&] {
    while (!done) {
      // The index runs through s0 to s39 again and again. A signal may not be added yet or may be
      // deleted already, so null is a valid answer and only a found record is checked.
      const auto signal = manager->GetResource(restype::kSignal, "ZEMB_SIGNAL.s" + std::to_string(reads % kSignals));
      if (signal) {
        EXPECT_EQ(signal->type, restype::kSignal);
      }
      LORQ_RESOURCE_LIST found;
      RESOURCE_OPRESULT_LIST results;
      // Asks by name with an empty OID. The result is not checked, since s1 may not be stored yet
      // when the worker asks.
      manager->QueryResources({std::make_shared<LORQ_RESOURCE>("", restype::kSignal, "s1")}, restype::kSignal, false,
                              found, results);
      LORQ_RESOURCE_LIST all;
      manager->EnumAllResources(restype::kSignal, true, all);
      ++reads;
    }
  });
  for (int i = 0; i < kSignals; ++i) {
    const auto signal = MakeSignal("s" + std::to_string(i), sigtype::kVideo);
    EXPECT_TRUE(AddSignals(*manager, {signal}).Succeeded());
    // The record is the one just added, without a difference: storing unchanged values still has
    // to succeed.
    EXPECT_TRUE(manager->ModifyResource(signal, false).Succeeded());
    // Deletes s0, s2 up to s38, which is 20 of 40. The odd ones stay, so the final listing must
    // have 20 records too.
    if (i % 2 == 0) {
      RESOURCE_OPRESULT_LIST results;
      VMSG_LIST messages;
      EXPECT_TRUE(manager->DeleteResources(kLocalAdminOid, {signal}, results, messages).Succeeded());
    }
  }
  // The worker leaves its loop only on this flag, so it has to be set before the join or the join
  // would wait forever.
  done = true;
  planWorker.join();
  EXPECT_EQ(added, kSignals);
  EXPECT_EQ(deleted, kSignals / 2);
  LORQ_RESOURCE_LIST all;
  manager->EnumAllResources(restype::kSignal, false, all);
  EXPECT_EQ(static_cast<int>(all.size()), kSignals / 2);
}

}  // namespace

namespace {
// A look-up says why it found nothing: the store does not hold the record, or no provider serves it (before
// the start, after the shut-down).
TEST_F(ResourceMgrStore, LookUpSaysWhyItFoundNothing) {
  auto manager = MakeManager();
  ASSERT_TRUE(AddSignals(*manager, {MakeSignal("cam1", sigtype::kVideo)}).Succeeded());
  LORQ_RESOURCE_PTR found;
  EXPECT_EQ(manager->LookUpResource(restype::kSignal, "ZEMB_SIGNAL.cam1", found), (RESULT_PAIR{0, 0x10001}));
  EXPECT_TRUE(RecordCast<SIGNAL_RESOURCE>(found));
  // The variable still holds cam1 from the look-up before, so the null check after this also shows
  // that a miss clears the caller's pointer.
  EXPECT_EQ(manager->LookUpResource(restype::kSignal, "ZEMB_SIGNAL.gone", found), (RESULT_PAIR{0x2006, 0x10001}));
  EXPECT_FALSE(found);
  manager->UnloadProviders();
  // The same OID was found above, so the change from 0 to 0x1000 comes from the unloading alone.
  // The code differs from the 0x2006 of a missing record, while the module is the same.
  EXPECT_EQ(manager->LookUpResource(restype::kSignal, "ZEMB_SIGNAL.cam1", found), (RESULT_PAIR{0x1000, 0x10001}));
  EXPECT_FALSE(found);
}
}  // namespace

namespace {
// A device notice names its wall or matrix as the screen does, and repeats while a matrix keeps refusing its
// connection: the look-up reads that one name up to what is shown, not the record with its model and ports.
TEST_F(ResourceMgrStore, ShownNameReadsOnlyTheShownPartOfOneName) {
  auto manager = MakeManager();
  const std::string longName = std::string(1 << 20, 'n') + "end";
  auto wall = MakeWall("w");
  wall->name = longName;
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = "ZEMB_MATRIX.m";
  matrix->type = restype::kMatrix;
  // The two leading characters take three bytes each in UTF-8, so the look-up and ShownName must
  // also agree on text that is not one byte per character.
  matrix->name = "矩阵" + longName;
  // A model of 1 MiB makes the read of a whole record show up in the allocation check, even if its
  // name were cut.
  matrix->model = std::string(1 << 20, 'M');
  RESOURCE_OPRESULT_LIST results;
  VMSG_LIST messages;
  ASSERT_TRUE(manager->AddResources(kLocalAdminOid, kWallRoot, {wall}, results, messages).Succeeded());
  ASSERT_TRUE(manager->AddResources(kLocalAdminOid, "ZEMB_MATRIX.ROOT.ID", {matrix}, results, messages).Succeeded());

  // Made after the additions, so that the rows counted are those of the look-ups.
  test_support::StatementRows reads;
  sqlite3_int64 used = 0, largest = 0;
  // The last argument 1 resets the high-water mark, so that the large values written above do not
  // count. The later call passes 0 and reads the largest single request made since then.
  sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &used, &largest, 1);
  EXPECT_EQ(manager->ShownResourceName(restype::kWall, wall->oid), ShownName(longName));
  // OIDs match without case, as every other look-up's do.
  EXPECT_EQ(manager->ShownResourceName(restype::kMatrix, "zemb_matrix.M"), ShownName(matrix->name));
  EXPECT_EQ(manager->ShownResourceName(restype::kMatrix, "ZEMB_MATRIX.gone"), "");
  sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &used, &largest, 0);
  // The limit is 262144 bytes, a quarter of one name, so a single buffer for a full name or model
  // would exceed it.
  EXPECT_LT(largest, 1 << 18) << "SQLite held a whole name";  // the names are of 1 MiB
  auto tables = reads.ByTable();
  tables.erase("");  // a connection's own settings
  EXPECT_EQ(tables.size(), 2u) << reads.Report();
  EXPECT_EQ(reads.RowsOf("ZEMB_VWALL"), 1) << reads.Report();
  // ZEMB_MATRIX was asked twice, but the OID that is not stored yields no row, so the count stays
  // at one.
  EXPECT_EQ(reads.RowsOf("ZEMB_MATRIX"), 1) << reads.Report();

  // A short name is shown whole.
  EXPECT_EQ(manager->ShownResourceName(restype::kWall, MakeWall("short")->oid), "");
  // The look-up just before gave an empty text for this OID because the wall was not stored. The
  // same OID gives its name once it is added.
  auto shortWall = MakeWall("short");
  ASSERT_TRUE(manager->AddResources(kLocalAdminOid, kWallRoot, {shortWall}, results, messages).Succeeded());
  EXPECT_EQ(manager->ShownResourceName(restype::kWall, shortWall->oid), "short");
}

// A set of changes is one transaction: a failure keeps nothing and announces nothing, and the results say
// which record failed; a set that is stored is announced change by change, in order.
TEST_F(ResourceMgrStore, ChangesAreStoredTogetherAndAnnouncedAfterTheCommit) {
  auto manager = MakeManager();
  ASSERT_TRUE(AddSignals(*manager, {MakeSignal("old", sigtype::kVideo), MakeSignal("taken", sigtype::kVideo)}).Succeeded());
  std::vector<std::string> heard;
  manager->AddAddObserver(restype::kSignal, std::make_unique<FunctionObserver>([&](const LORQ_RESOURCE_LIST& added) {
    // The suffix " old" would appear if the deletion of the second change were not yet stored when
    // the addition is announced.
    heard.push_back("add " + added.at(0)->oid + (manager->GetResource(restype::kSignal, "ZEMB_SIGNAL.old") ? " old" : ""));
  }));
  manager->AddDeleteObserver(restype::kSignal, std::make_unique<FunctionObserver>([&](const LORQ_RESOURCE_LIST& deleted) {
    heard.push_back("delete " + deleted.at(0)->oid);
  }));
  const int posts = poster.posts;
  auto clash = MakeSignal("clash", sigtype::kVideo);
  clash->name = "taken";  // a name in use: the store refuses it
  // Three changes with 1, 1 and 2 records. The clash comes third, after two changes that could be
  // written, and is followed by one more record, so the results show each position relative to the
  // failure.
  const RESOURCE_CHANGE_LIST failing = {{ResourceChange::kAdd, kSignalRoot, {MakeSignal("new", sigtype::kVideo)}},
                                        {ResourceChange::kDelete, "", {MakeSignal("old", sigtype::kVideo)}},
                                        {ResourceChange::kAdd, kSignalRoot, {clash, MakeSignal("after", sigtype::kVideo)}}};
  RESOURCE_OPRESULT_LIST results;
  const RESULT_PAIR failure = manager->StoreChanges(kLocalAdminOid, failing, results);
  ASSERT_TRUE(failure.Failed());
  EXPECT_EQ(failure.module, 0x40001u);
  // One result for each record and not for each change, in the order given: new, old, clash,
  // after.
  ASSERT_EQ(results.size(), 4u);
  // The first two records were not at fault but carry the same failure, because their changes were
  // undone with the rest.
  EXPECT_EQ(results[0].result, failure);
  EXPECT_EQ(results[1].result, failure);
  EXPECT_EQ(results[2].result, failure);
  EXPECT_EQ(results[3].result, (RESULT_PAIR{kResultAllBits, 0x10001})) << "not written";
  EXPECT_FALSE(manager->GetResource(restype::kSignal, "ZEMB_SIGNAL.new"));
  EXPECT_TRUE(manager->GetResource(restype::kSignal, "ZEMB_SIGNAL.old"));
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(poster.posts, posts);

  results.clear();
  // The same addition and deletion as in the failed set, without the clash. They succeed only if
  // that set left neither the new record stored nor the old one deleted.
  const RESOURCE_CHANGE_LIST stored = {{ResourceChange::kAdd, kSignalRoot, {MakeSignal("new", sigtype::kVideo)}},
                                       {ResourceChange::kDelete, "", {MakeSignal("old", sigtype::kVideo)}}};
  EXPECT_EQ(manager->StoreChanges(kLocalAdminOid, stored, results), (RESULT_PAIR{0, 0x10001}));
  // The addition is heard when the deletion is already stored: both were committed before either was told.
  EXPECT_EQ(heard, (std::vector<std::string>{"add ZEMB_SIGNAL.new", "delete ZEMB_SIGNAL.old"}));
  EXPECT_EQ(poster.Codes().back(), 0x10103);
  EXPECT_FALSE(manager->GetResource(restype::kSignal, "ZEMB_SIGNAL.old"));
}
}  // namespace
