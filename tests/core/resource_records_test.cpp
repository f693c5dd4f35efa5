/*
 * Checks the records that describe devices, walls, scenes, users and rights: their default values,
 * how RecordCast tells their classes apart, and what copies share. Records are passed as shared
 * pointers to a common base, and RecordCast narrows them, giving an empty pointer when the class
 * does not fit. Copying a list or a rights change copies those pointers, so an edit made through
 * one side shows on the other. The last test sends a list through the delegate interface to a
 * member function of an ordinary object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/resource_delegate.h"
#include "core/resource_lists.h"
#include "core/resource_records.h"
#include "core/type_codes.h"

namespace {

TEST(ResourceRecords, FreshRecordsHoldTheirDefaults) {
  BASE_CUBE_RESOURCE cube;
  EXPECT_EQ(cube.index, (GRID_POINT{-1, -1}));
  EXPECT_EQ(cube.row, 0);
  EXPECT_EQ(cube.column, 0);
  EXPECT_EQ(cube.unitwidth, 0);
  EXPECT_EQ(cube.unitheight, 0);

  WALL_RESOURCE wall;
  EXPECT_EQ(wall.syncStartIndex, (GRID_POINT{255, 255}));
  EXPECT_TRUE(wall.lsp.empty());
  EXPECT_TRUE(wall.pro.empty());

  BASE_SIGNAL_RESOURCE signal;
  EXPECT_EQ(signal.SoundChannels, 1);
  EXPECT_FALSE(signal.AttachAudo);
  EXPECT_EQ(signal.output, sigtype::kUnknown);

  SIGNALPOOL_RESOURCE pool;
  EXPECT_EQ(pool.milliseconds, 0);

  INNER_ONLINE_USER_RESOURCE online(42);
  EXPECT_EQ(online.level, -1);
  EXPECT_EQ(online.clienthandle, 42u);
  EXPECT_TRUE(online.address.empty());

  // Derived records start with an empty OID, type 0 and an empty name; the producer sets them.
  MATRIX_RESOURCE matrix;
  EXPECT_TRUE(matrix.oid.empty());
  EXPECT_EQ(matrix.type, 0);
  EXPECT_TRUE(matrix.name.empty());

  // The type is compared with the literal 2 below, so renumbering restype::kUser fails here.
  LORQ_RESOURCE base("ZEMB_CLIENT.admin", restype::kUser, "admin");
  EXPECT_EQ(base.oid, "ZEMB_CLIENT.admin");
  EXPECT_EQ(base.type, 2);
  EXPECT_EQ(base.name, "admin");
}

TEST(ResourceRecords, MatrixFamilyCarriesTheMatrixFieldsAndIsToldApartByClass) {
  auto dvs = std::make_shared<DVS_RESOURCE>();
  // Different sizes, 2 and 3, make a mix-up of the two port lists visible.
  dvs->outport.resize(2);
  dvs->inport.resize(3);
  LORQ_RESOURCE_PTR record = dvs;

  auto asMatrix = RecordCast<MATRIX_RESOURCE>(record);
  ASSERT_TRUE(asMatrix);
  EXPECT_EQ(asMatrix->outport.size(), 2u);
  EXPECT_EQ(asMatrix->inport.size(), 3u);
  // The object is a DVS_RESOURCE and the cast goes by its real class, so these types give nothing
  // although MATRIX_RESOURCE, one of its bases, was accepted.
  EXPECT_FALSE(RecordCast<DISTRIBUTOR_RESOURCE>(record));
  EXPECT_FALSE(RecordCast<MARK_BOX_RESOURCE>(record));
  EXPECT_FALSE(RecordCast<NDECOLLATOR_RESOURCE>(record));
  EXPECT_FALSE(RecordCast<PROCESSOR_RESOURCE>(record));
  EXPECT_FALSE(RecordCast<MATRIX_RESOURCE>(LORQ_RESOURCE_PTR{}));  // no record, no cast

  const LORQ_RESOURCE* raw = record.get();
  EXPECT_NE(RecordCast<LORQ_DEVICE_RESOURCE>(raw), nullptr);
  EXPECT_EQ(RecordCast<CUBE_RESOURCE>(raw), nullptr);
}

TEST(ResourceRecords, SceneHoldsItsWindowDataAndFurtherWalls) {
  MODE_RESOURCE scene;
  // The window data is a base of the scene, so filling it through this reference fills the scene
  // itself.
  MODE_WND_DATA& own = scene;
  // Entered as 2, 1 but read back below with 1 first: the container sorts its entries and does not
  // keep the order of insertion.
  own.closedwndtype = {2, 1};
  own.window.emplace_back();
  MODE_SUBWALL_ITEM slave;
  slave.wallid = "ZEMB_VWALL.second";
  slave.cleararea.push_back({1, 2, 3, 4});
  scene.slavemode.push_back(slave);

  MODE_RESOURCE copy = scene;
  EXPECT_EQ(copy.window.size(), 1u);
  EXPECT_EQ(*copy.closedwndtype.begin(), 1);
  ASSERT_EQ(copy.slavemode.size(), 1u);
  EXPECT_EQ(copy.slavemode[0].cleararea[0], (WND_RECT{1, 2, 3, 4}));
}

TEST(ResourceRecords, RightsChangeCopiesShareTheirEntries) {
  USER_RIGHT_CHANGE change;
  change.type = restype::kWall;
  auto right = std::make_shared<WALL_RIGHT>();
  right->type = restype::kWall;
  change.add.push_back(right);

  USER_RIGHT_CHANGE copy = change;
  // Added after the copy was taken; the copy still sees the entry, since both hold a pointer to
  // the same WALL_RIGHT.
  right->list.push_back({"ZEMB_VWALL.a", 0, 0, 1, 1});
  ASSERT_EQ(copy.add.size(), 1u);
  auto shared = RecordCast<WALL_RIGHT>(copy.add[0]);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->list.size(), 1u);
  EXPECT_FALSE(RecordCast<RESOURCE_RIGHT>(copy.add[0]));  // never read as the other class
}

TEST(ResourceRecords, GroupedListCopiesShareTheRecords) {
  TRESOURCE_LIST_WITH_GROUP<LORQ_RESOURCE_PTR> list;
  list.type = restype::kSignal;
  list.groupid = "ZEMB_GROUP.g";
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  list.resources.push_back(signal);
  list.groups.push_back(std::make_shared<GROUP_RESOURCE>());

  auto copy = list;
  signal->name = "changed";
  EXPECT_EQ(copy.groupid, "ZEMB_GROUP.g");
  EXPECT_FALSE(copy.detail);
  ASSERT_EQ(copy.resources.size(), 1u);
  EXPECT_EQ(copy.resources[0]->name, "changed");
  EXPECT_EQ(copy.groups.size(), 1u);
}

struct Observer {
  int calls = 0;
  std::size_t lastCount = 0;
  void OnChanged(const LORQ_RESOURCE_LIST& resources) {
    ++calls;
    lastCount = resources.size();
  }
};

TEST(ResourceRecords, DelegateForwardsTheListToItsTarget) {
  // Declared before the delegate, which is given its address, so the observer is still alive
  // whenever the delegate can call it.
  Observer observer;
  std::unique_ptr<IRESOURCEDELEGATE> delegate =
      std::make_unique<RESOURCEDELEGATE<Observer>>(&observer, &Observer::OnChanged);
  LORQ_RESOURCE_LIST changed{std::make_shared<GROUP_RESOURCE>(), std::make_shared<GROUP_RESOURCE>()};
  delegate->Invoke(changed);
  EXPECT_EQ(observer.calls, 1);
  EXPECT_EQ(observer.lastCount, 2u);
}

}  // namespace
