/*
 * Drives additions, modifications, deletions and the start through the resource manager over the
 * fake store, and checks the returned codes, the stored records, the observer calls and the
 * messages against each other. A stored change reaches the observers of its kind and type after
 * the commit, and its messages go out after them; a failed record reaches neither. Tests register
 * their observers before making the change, and fill the store directly with Put where a record
 * has to exist beforehand, which notifies nobody. The later tests check that all observer calls of
 * one change share one operator action.
 */
#include <gtest/gtest.h>

#include <functional>

#include "resource_mgr_fixture.h"
#include "server/resource_mgr_step.h"

namespace {

class ResourceMgrChanges : public ResourceMgrFixture {
 protected:
  // Adds as the local administrator and leaves the result of each record in the results member.
  // The message list has to come back empty because an addition posts its own messages; they are
  // looked up in the poster instead.
  RESULT_PAIR Add(const std::string& group, const LORQ_RESOURCE_LIST& resources) {
    VMSG_LIST messages;
    const RESULT_PAIR summary = manager.AddResources(kLocalAdminOid, group, resources, results, messages);
    EXPECT_TRUE(messages.empty());
    return summary;
  }
  // Both at() and the cast to a reference throw when message i is absent or of another type, so a
  // wrong count or type fails the test instead of reading a bad object.
  const MSG_RESOURCE& Message(std::size_t i) { return dynamic_cast<const MSG_RESOURCE&>(*poster.taken.at(i)); }

  RESOURCE_OPRESULT_LIST results;
};

// A null hostIp leaves the HostIp entry out altogether, which is how the case of a server without
// an address is built.
std::shared_ptr<Z3RD_RESOURCE_SERVER> MakeServer(const std::string& oid, const char* hostIp) {
  auto server = std::make_shared<Z3RD_RESOURCE_SERVER>();
  server->oid = oid;
  server->name = oid;
  server->type = restype::kResourceServer;
  if (hostIp) server->extra["HostIp"] = hostIp;
  return server;
}

// One row of the addition table. The record comes from a function so that it is built only when
// its row runs. The code is that of the single result, and stored and announced are separate
// because a record can succeed with code 0 and still be neither.
struct AddCase {
  const char* what;
  std::function<LORQ_RESOURCE_PTR()> make;
  const char* group;
  std::uint32_t code;
  bool stored;
  bool announced;  // a message went out
};

TEST_F(ResourceMgrChanges, AdditionChecks) {
  LoadIncompatibleApps({"badapp.exe"});
  Fake().groupLeaf["ZEMB_GROUP.servers"] = restype::kResourceServer;
  // The listed name is badapp.exe, while this command has a quoted path with a space, other letter
  // case and an argument. The expected 0x2017 therefore needs the bare file name to be taken out
  // and compared without regard to case.
  const std::string incompatible = "\"/opt/bad tools/BadApp.exe\" --kiosk";
  const AddCase cases[] = {
      {"APP signal without command", [] { return MakeSignal("a1", sigtype::kApp); }, kSignalRoot, 0x2018, false, false},
      {"APP signal with empty command", [] { return MakeSignal("a2", sigtype::kApp, ""); }, kSignalRoot, 0x2018, false,
       false},
      {"APP signal of an incompatible application",
       [&] { return MakeSignal("a3", sigtype::kApp, incompatible.c_str()); }, kSignalRoot, 0x2017, false, false},
      {"QUNDA signal with the same command", [&] { return MakeSignal("q1", sigtype::kQunda, incompatible.c_str()); },
       kSignalRoot, 0, true, true},
      {"QUNDA signal without command", [] { return MakeSignal("q2", sigtype::kQunda); }, kSignalRoot, 0x2018, false,
       false},
      {"video signal needs no command", [] { return MakeSignal("v1", sigtype::kVideo); }, kSignalRoot, 0, true, true},
      {"scene under a signal group",
       [] { return std::make_shared<LORQ_RESOURCE>("ZEMB_SCENE.s", restype::kScene, "s"); }, kSignalRoot, 0x2009, false,
       false},
      {"type 0", [] { return std::make_shared<LORQ_RESOURCE>("X.x", 0, "x"); }, kSignalRoot, 0x2008, false, false},
      {"internal server on this host", [] { return MakeServer("ZEMB_3RD.InterLorq.one", "127.0.0.1"); },
       "ZEMB_GROUP.servers", 0, false, false},
      {"internal server on another host", [] { return MakeServer("ZEMB_3RD.INTERLORQ.two", "203.0.113.7"); },
       "ZEMB_GROUP.servers", 0x2015, false, false},
      {"internal server without address", [] { return MakeServer("ZEMB_3RD.INTERLORQ.three", nullptr); },
       "ZEMB_GROUP.servers", 0, false, false},
      {"external server is stored", [] { return MakeServer("ZEMB_3RD.platform", "203.0.113.7"); },
       "ZEMB_GROUP.servers", 0, true, true},
      {"server record without the server's fields",
       [] { return std::make_shared<LORQ_RESOURCE>("ZEMB_3RD.bare", restype::kResourceServer, "bare"); },
       "ZEMB_GROUP.servers", 0x2008, false, false},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.what);
    results.clear();
    // The store and the poster carry over from row to row, so a message is detected by the count
    // rising during this row and not by its absolute value.
    const int postsBefore = poster.posts;
    const LORQ_RESOURCE_PTR resource = c.make();
    Add(c.group, {resource});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result.code, c.code);
    // Rows share one store, so each needs an OID of its own; a record left by an earlier row would
    // otherwise satisfy this check.
    EXPECT_EQ(Fake().Has(resource->type, resource->oid), c.stored);
    EXPECT_EQ(poster.posts > postsBefore, c.announced);
  }
}

// An internal server on this host is accepted and handed to the add observers, yet it is neither
// written to the store nor announced. The OID prefix decides this, and the addition table shows
// that its letter case does not matter.
TEST_F(ResourceMgrChanges, InternalServersReachTheirObserversOnly) {
  Fake().groupLeaf["ZEMB_GROUP.servers"] = restype::kResourceServer;
  RecordingObserver& servers = Observe(ResourceChange::kAdd, restype::kResourceServer, "servers");
  EXPECT_EQ(Add("ZEMB_GROUP.servers", {MakeServer("ZEMB_3RD.INTERLORQ.one", "127.0.0.1")}), (RESULT_PAIR{0, 0x10001}));
  ASSERT_EQ(servers.received.size(), 1u);
  EXPECT_EQ(servers.received[0]->oid, "ZEMB_3RD.INTERLORQ.one");
  EXPECT_EQ(poster.posts, 0);
  EXPECT_FALSE(Fake().Has(restype::kResourceServer, "ZEMB_3RD.INTERLORQ.one"));
}

TEST_F(ResourceMgrChanges, PlainGroupRecordIsStoredAsAGroupOfTheParentsType) {
  RecordingObserver& groups = Observe(ResourceChange::kAdd, restype::kGroup, "groups");
  // The record is of the base class and has no leaf. The signal root's leaf type is kSignal, so
  // the manager has to build a GROUP_RESOURCE with that leaf before storing.
  Add(kSignalRoot, {std::make_shared<LORQ_RESOURCE>("ZEMB_GROUP.lobby", restype::kGroup, "lobby")});
  const auto stored = RecordCast<GROUP_RESOURCE>(Fake().Get(restype::kGroup, "ZEMB_GROUP.lobby"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->leaf, restype::kSignal);
  ASSERT_EQ(groups.received.size(), 1u);
  // These compare pointers, not contents: the observers, the result and the message have to share
  // the completed record, since the plain one passed in lacks the leaf.
  EXPECT_EQ(groups.received[0], stored);
  EXPECT_EQ(results[0].resource, stored);
  EXPECT_EQ(Message(0).resource, stored);
}

TEST_F(ResourceMgrChanges, ObserversRunInOrderAfterTheCommitAndBeforeTheMessages) {
  Observe(ResourceChange::kAdd, restype::kWall, "first");
  Observe(ResourceChange::kAdd, restype::kWall, "second");
  Observe(ResourceChange::kAdd, restype::kSignal, "signals");
  Observe(ResourceChange::kAdd, restype::kWall, "third");
  Observe(ResourceChange::kModify, restype::kWall, "modify");
  EXPECT_EQ(Add(kWallRoot, {MakeWall("w1"), MakeWall("w2")}), (RESULT_PAIR{0, 0x10001}));
  Add(kSignalRoot, {MakeSignal("s1", sigtype::kVideo)});

  // Each observer gets the whole batch before the next one is called, in order of registration.
  // Two walls and three wall observers give six calls, and the signal of the second addition gives
  // the seventh. The modify observer stays silent.
  EXPECT_EQ(log.Sequence(), (std::vector<std::string>{"first:ZEMB_VWALL.w1", "first:ZEMB_VWALL.w2",
                                                      "second:ZEMB_VWALL.w1", "second:ZEMB_VWALL.w2",
                                                      "third:ZEMB_VWALL.w1", "third:ZEMB_VWALL.w2",
                                                      "signals:ZEMB_SIGNAL.s1"}));
  const auto calls = log.Calls();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i].observer + " " + calls[i].oid);
    EXPECT_TRUE(calls[i].inStore);                       // the write was committed
    // Calls 0 to 5 belong to the walls and see no post. Call 6 belongs to the signal and sees one,
    // because both wall messages went out in a single post.
    EXPECT_EQ(calls[i].postsBefore, i < 6 ? 0 : 1);      // and its message not posted yet
  }
  // Messages are counted one by one here, unlike posts: two walls and one signal make three.
  ASSERT_EQ(poster.taken.size(), 3u);
  EXPECT_EQ(Message(0).code, 0x10101);
  EXPECT_EQ(Message(0).resource->oid, "ZEMB_VWALL.w1");
  EXPECT_EQ(Message(0).group, kWallRoot);
  EXPECT_EQ(Message(0).user, kLocalAdminOid);
}

TEST_F(ResourceMgrChanges, PartlyFailedBatchAnnouncesOnlyWhatWasStored) {
  RecordingObserver& signals = Observe(ResourceChange::kAdd, restype::kSignal, "signals");
  Fake().failingKeys = {"ZEMB_SIGNAL.bad"};
  // Code 1 with the success module 0x10001 means that part of the batch was stored. Only the
  // result of each record tells which part, here 0 for the first and 0x1003 for the second.
  EXPECT_EQ(Add(kSignalRoot, {MakeSignal("good", sigtype::kVideo), MakeSignal("bad", sigtype::kVideo)}),
            (RESULT_PAIR{1, 0x10001}));
  EXPECT_EQ(Codes(results), (std::vector<std::uint32_t>{0, 0x1003}));
  EXPECT_EQ(results[1].result.module, 0x40001u);
  ASSERT_EQ(signals.received.size(), 1u);
  EXPECT_EQ(signals.received[0]->oid, "ZEMB_SIGNAL.good");
  ASSERT_EQ(poster.taken.size(), 1u);
  EXPECT_EQ(Message(0).resource->oid, "ZEMB_SIGNAL.good");
}

TEST_F(ResourceMgrChanges, FailedWritesNotifyNobodyAndPostNothing) {
  Observe(ResourceChange::kAdd, restype::kSignal, "add");
  Observe(ResourceChange::kModify, restype::kSignal, "modify");
  Observe(ResourceChange::kDelete, restype::kSignal, "delete");
  // Put writes straight into the fake store, so the add observer registered above hears nothing of
  // it and the log has to stay empty to the end.
  Fake().Put(MakeSignal("kept", sigtype::kVideo), kSignalRoot);
  Fake().failingKeys = {"ZEMB_SIGNAL.x", "ZEMB_SIGNAL.kept"};

  // When no record of the batch is stored, the summary carries the record's own failure code and
  // the failure module 0x40001, not the partial code 1.
  EXPECT_EQ(Add(kSignalRoot, {MakeSignal("x", sigtype::kVideo)}), (RESULT_PAIR{0x1003, 0x40001}));
  VMSG_LIST messages;
  EXPECT_EQ(manager.ModifyResources(results, restype::kSignal, {MakeSignal("kept", sigtype::kSdi)}, messages, true),
            (RESULT_PAIR{0x1003, 0x40001}));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(manager.DeleteResources(kLocalAdminOid, {MakeSignal("kept", sigtype::kVideo)}, results, messages),
            (RESULT_PAIR{0x1003, 0x40001}));

  // A commit that fails takes the whole batch with it.
  Fake().failingKeys.clear();
  // With the failing keys cleared, the single writes succeed and the commit alone fails, which is
  // reported as 0xFFFFFFFF.
  Fake().failCommit = true;
  EXPECT_EQ(Add(kSignalRoot, {MakeSignal("y", sigtype::kVideo)}), (RESULT_PAIR{0xFFFFFFFF, 0x40001}));
  EXPECT_EQ(manager.ModifyResource(MakeSignal("kept", sigtype::kSdi), true), (RESULT_PAIR{0xFFFFFFFF, 0x40001}));
  EXPECT_EQ(manager.DeleteResources(kLocalAdminOid, {MakeSignal("kept", sigtype::kVideo)}, results, messages),
            (RESULT_PAIR{0xFFFFFFFF, 0x40001}));

  EXPECT_FALSE(Fake().Has(restype::kSignal, "ZEMB_SIGNAL.y"));
  // Both modifications tried to turn the output into kSdi and both deletions tried to remove the
  // record, so finding it with kVideo shows that none of the four left a trace.
  EXPECT_EQ(RecordCast<SIGNAL_RESOURCE>(Fake().Get(restype::kSignal, "ZEMB_SIGNAL.kept"))->output, sigtype::kVideo);
  EXPECT_TRUE(log.Calls().empty());
  EXPECT_EQ(poster.posts, 0);
}

TEST_F(ResourceMgrChanges, ChangesNotifyWhenAskedAndAlwaysForMatrices) {
  RecordingObserver& walls = Observe(ResourceChange::kModify, restype::kWall, "walls");
  RecordingObserver& matrices = Observe(ResourceChange::kModify, restype::kMatrix, "matrices");
  Fake().Put(MakeWall("w"), kWallRoot);
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = "ZEMB_MATRIX.m";
  matrix->type = restype::kMatrix;
  Fake().Put(matrix, "ZEMB_MATRIX.ROOT.ID");

  VMSG_LIST messages;
  // The last argument asks for notification. With false the wall observer is passed over, but the
  // message is still made and put into the caller's list.
  EXPECT_EQ(manager.ModifyResources(results, restype::kWall, {MakeWall("w")}, messages, false), (RESULT_PAIR{0, 0x10001}));
  EXPECT_TRUE(walls.received.empty());
  ASSERT_EQ(messages.size(), 1u);  // left to the caller
  const auto& message = dynamic_cast<const MSG_RESOURCE&>(*messages.front());
  EXPECT_EQ(message.code, 0x10102);
  // The caller named neither group nor user: the group is the one the wall was stored under, and
  // the user stays empty.
  EXPECT_EQ(message.group, kWallRoot);
  EXPECT_EQ(message.user, "");
  EXPECT_EQ(poster.posts, 0);

  // A matrix change reaches its observers even though false is passed.
  EXPECT_TRUE(manager.ModifyResources(results, restype::kMatrix, {matrix}, messages, false).Succeeded());
  EXPECT_EQ(matrices.received.size(), 1u);
  // This call takes no message list, so its message is posted directly; it is the only one the
  // poster has taken.
  EXPECT_TRUE(manager.ModifyResource(MakeWall("w"), true).Succeeded());
  EXPECT_EQ(walls.received.size(), 1u);
  EXPECT_EQ(poster.taken.size(), 1u);

  // Something the store does not hold is a failure, not a change.
  EXPECT_EQ(manager.ModifyResource(MakeWall("none"), true), (RESULT_PAIR{0x1001, 0x40001}));
  EXPECT_EQ(walls.received.size(), 1u);
}

TEST_F(ResourceMgrChanges, DeletionCarriesGroupsAndWhatWentWithThem) {
  RecordingObserver& groups = Observe(ResourceChange::kDelete, restype::kGroup, "groups");
  RecordingObserver& signals = Observe(ResourceChange::kDelete, restype::kSignal, "signals");
  Fake().Put(MakeGroup("ZEMB_GROUP.lobby", restype::kSignal), kSignalRoot);
  auto member = MakeSignal("inside", sigtype::kVideo);
  Fake().Put(member, "ZEMB_GROUP.lobby");
  // The fake does not work out membership itself; it is told here which records disappear along
  // with the next deletion.
  Fake().removedWithNextDelete = {member};

  VMSG_LIST messages;
  // The caller passes a base record without a leaf. The observers and the message still have to
  // get the stored group's leaf, which can no longer be looked up once the deletion is committed.
  auto plain = std::make_shared<LORQ_RESOURCE>("ZEMB_GROUP.lobby", restype::kGroup, "lobby");
  EXPECT_EQ(manager.DeleteResources(kLocalAdminOid, {plain}, results, messages), (RESULT_PAIR{0, 0x10001}));
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(groups.received.size(), 1u);
  const auto group = RecordCast<GROUP_RESOURCE>(groups.received[0]);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->leaf, restype::kSignal);
  EXPECT_EQ(log.Sequence(), (std::vector<std::string>{"groups:ZEMB_GROUP.lobby", "signals:ZEMB_SIGNAL.inside"}));
  // Delete observers run after the commit, so they can rely on the record they are handed but not
  // on finding it in the store.
  EXPECT_FALSE(log.Calls()[0].inStore);
  ASSERT_EQ(signals.received.size(), 1u);
  ASSERT_EQ(poster.taken.size(), 1u);  // the resources taken along get no message of their own
  EXPECT_EQ(Message(0).code, 0x10103);
  EXPECT_NE(dynamic_cast<const MSG_RESOURCE_DELETE*>(poster.taken[0].get()), nullptr);
  EXPECT_EQ(Message(0).resource, group);
  EXPECT_EQ(Message(0).group, kSignalRoot);
  EXPECT_FALSE(Fake().Has(restype::kSignal, "ZEMB_SIGNAL.inside"));
}

// A change is one operator action whatever the types of its records and however many observers hear them (a
// processor's deletion has those of every wall engine), so that a device that went away is waited for once in
// it; changes stored together are one action too. Each change made on its own is an action of its own.
TEST_F(ResourceMgrChanges, AChangeIsOneOperatorAction) {
  Observe(ResourceChange::kDelete, restype::kUnit, "units");
  Observe(ResourceChange::kDelete, restype::kProcessor, "walls");
  Observe(ResourceChange::kDelete, restype::kProcessor, "previews");
  Observe(ResourceChange::kAdd, restype::kSignal, "signals");
  // Stores a record and returns the same object, so that the deletions below name something the
  // store holds.
  const auto record = [](const std::string& oid, std::int32_t type) {
    auto stored = std::make_shared<LORQ_RESOURCE>(oid, type, oid);
    Fake().Put(stored);
    return stored;
  };
  const auto unitA = record("ZEMB_UNIT.a", restype::kUnit), unitB = record("ZEMB_UNIT.b", restype::kUnit);
  const auto processorP = record("ZEMB_PROCESSOR.p", restype::kProcessor);
  const auto processorQ = record("ZEMB_PROCESSOR.q", restype::kProcessor);
  // The actions the observers ran in, one per change, in order, each checked to hold every call of the change.
  std::vector<std::uint64_t> actions;
  // Runs one change and checks the observer calls it caused. The calls argument is the number
  // expected, one for each record and observer of its type. The log keeps growing, so only the
  // entries from before onwards belong to this change.
  const auto change = [&](const std::string& what, const std::function<RESULT_PAIR()>& make, std::size_t calls) {
    SCOPED_TRACE(what);
    const std::size_t before = log.Calls().size();
    EXPECT_EQ(make(), (RESULT_PAIR{0, 0x10001}));
    const auto heard = log.Calls();
    // A failed assertion leaves only this function, without adding an action; the size check after
    // the three changes then stops the test before it indexes the list.
    ASSERT_EQ(heard.size(), before + calls);
    for (std::size_t i = before; i < heard.size(); ++i) {
      EXPECT_NE(heard[i].action, 0u) << heard[i].observer << " ran outside an action";
      EXPECT_EQ(heard[i].action, heard[before].action) << heard[i].observer << " ran in an action of its own";
    }
    actions.push_back(heard[before].action);
    EXPECT_EQ(platform::DeviceAction::Current(), nullptr) << "the action ends with the change";
  };
  VMSG_LIST messages;
  // The unit has one observer and the processor two, hence three calls across two types in a
  // single action.
  change("units and a processor deleted together", [&] {
    return manager.DeleteResources(kLocalAdminOid, {unitA, processorP}, results, messages);
  }, 3);
  change("a unit deleted alone", [&] {
    return manager.DeleteResources(kLocalAdminOid, {unitB}, results, messages);
  }, 1);
  // One call for the added signal and two for the deleted processor: an addition and a deletion
  // stored together still share the action.
  change("a signal added and a processor deleted, stored together", [&] {
    return manager.StoreChanges(kLocalAdminOid,
                                {{ResourceChange::kAdd, kSignalRoot, {MakeSignal("s", sigtype::kVideo)}},
                                 {ResourceChange::kDelete, "", {processorQ}}},
                                results);
  }, 3);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_NE(actions[1], actions[0]);
  EXPECT_NE(actions[2], actions[1]);
}

TEST_F(ResourceMgrChanges, EmptyBatchesTouchNothing) {
  VMSG_LIST messages;
  EXPECT_EQ(manager.AddResources(kLocalAdminOid, kSignalRoot, {}, results, messages), (RESULT_PAIR{0, 0x10001}));
  EXPECT_EQ(manager.ModifyResources(results, restype::kSignal, {}, messages, true), (RESULT_PAIR{0, 0x10001}));
  EXPECT_EQ(manager.DeleteResources(kLocalAdminOid, {}, results, messages), (RESULT_PAIR{0, 0x10001}));
  // A null record counts as an empty batch and succeeds.
  EXPECT_EQ(manager.ModifyResource(nullptr, true), (RESULT_PAIR{0, 0x10001}));
  // Not even a connection may be opened when there is nothing to change.
  EXPECT_TRUE(Fake().Calls().empty());
  EXPECT_TRUE(results.empty());
}

TEST_F(ResourceMgrChanges, StartReplaysEveryStoredResourceOfObservedTypes) {
  Fake().Put(MakeSignal("app", sigtype::kApp, "x"), kSignalRoot);
  Fake().Put(MakeSignal("qunda", sigtype::kQunda, "x"), kSignalRoot);
  Fake().Put(MakeSignal("video", sigtype::kVideo), kSignalRoot);
  Fake().Put(MakeWall("w"), kWallRoot);
  Fake().Put(MakeGroup("ZEMB_GROUP.g", restype::kWall), kWallRoot);
  Observe(ResourceChange::kAdd, restype::kWall, "walls");
  Observe(ResourceChange::kAdd, restype::kSignal, "signals");
  Observe(ResourceChange::kAdd, restype::kProcessor, "processors");
  // Only add observers take part in the replay, so the stored group is not handed to this modify
  // observer.
  Observe(ResourceChange::kModify, restype::kGroup, "groups-modified");

  CResourceManagerStep step(manager);
  EXPECT_EQ(step.Init(), (RESULT_PAIR{0, 0x10001}));
  // The signals come before the walls although the wall observer was registered first, so
  // registration order does not decide the order of types. The processor observer has nothing
  // stored to hear.
  EXPECT_EQ(log.Sequence(), (std::vector<std::string>{"signals:ZEMB_SIGNAL.app", "signals:ZEMB_SIGNAL.qunda",
                                                      "signals:ZEMB_SIGNAL.video", "walls:ZEMB_VWALL.w"}));
  EXPECT_EQ(poster.posts, 0);
  // Each observed type is listed once, every output kind included; every connection is given back.
  const auto calls = Fake().Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "list-output 3 0"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "open"), std::count(calls.begin(), calls.end(), "close"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "list-output 1 0"), 0);
  step.Uninit();
  // Uninit has to release the main provider, which Init needed for reading the store.
  EXPECT_FALSE(manager.HasMainProvider());
}

// The start hands each type out as one action to all its observers (every wall engine adds the stored walls),
// so that a controller service that does not answer is waited for once at the start.
TEST_F(ResourceMgrChanges, TheStartHandsEachTypeOutInOneAction) {
  Fake().Put(MakeWall("w1"), kWallRoot);
  Fake().Put(MakeWall("w2"), kWallRoot);
  Observe(ResourceChange::kAdd, restype::kWall, "walls");
  Observe(ResourceChange::kAdd, restype::kWall, "previews");
  CResourceManagerStep step(manager);
  ASSERT_EQ(step.Init(), (RESULT_PAIR{0, 0x10001}));
  const auto calls = log.Calls();
  // Two walls for each of two observers make four calls; the assertion also keeps front() below
  // from running on an empty list.
  ASSERT_EQ(calls.size(), 4u);
  for (const ObservedCall& call : calls) {
    EXPECT_NE(call.action, 0u) << call.observer;
    EXPECT_EQ(call.action, calls.front().action) << call.observer;
  }
  EXPECT_EQ(platform::DeviceAction::Current(), nullptr);
  step.Uninit();
}

}  // namespace
