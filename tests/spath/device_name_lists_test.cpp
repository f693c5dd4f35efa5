/*
 * Checks the device-name lists kept under a key in the option file: how one is read, how a name is
 * matched against it, and how long a result that was read stays in force. The fixture tests write
 * the option file and then query it, so the order of writing and reading decides what they see.
 * Each test uses keys of its own, because a cached key ignores later writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "spath/device_name_lists.h"
#include "spath/disable_ipvideo_rules.h"
#include "spath/rule_options.h"

namespace {

class DeviceNameLists : public RuleOptionsFixture {};

TEST_F(DeviceNameLists, ReadsTheNamesOfAnItemInDocumentOrder) {
  WriteOptions(NameList("Names-1", Name("B") + "<item/>" + Name("a") + "<other value=\"c\"/>") +
               NameList("Names-1", Name("second item is not read")));
  // The element without "value" yields an empty string, and the tag of an element does not matter:
  // "c" comes from <other>.
  EXPECT_EQ(ReadDeviceNameList("Names-1"), (std::vector<std::string>{"B", "", "a", "c"}));
  EXPECT_TRUE(ReadDeviceNameList("Names-missing").empty());
  // Rewriting the same key shows at once here, as this function reads without a cache, unlike the
  // getters below.
  WriteOptions(NameList("Names-1", ""));
  EXPECT_TRUE(ReadDeviceNameList("Names-1").empty());
}

TEST_F(DeviceNameLists, SetsIgnoreCaseAndLeadingDollars) {
  WriteOptions(NameList("Names-2", Name("Zav Box") + Name("ZAV BOX") + Name("Ｗide＋Box") + "<item/>"));
  DEVICE_NAME_SET_PTR names;
  GetIpVideoDeviceNames("Names-2", names);
  ASSERT_TRUE(names);
  // The two spellings of "Zav Box" collapse, so four elements give three names.
  EXPECT_EQ(*names, (DEVICE_NAME_SET{"", "Zav Box", "Ｗide＋Box"}));
  EXPECT_TRUE(IsDeviceNameListed(names, "zav box"));
  EXPECT_TRUE(IsDeviceNameListed(names, "$$ZAV box"));
  EXPECT_TRUE(IsDeviceNameListed(names, "Ｗide＋box"));  // letters beyond ASCII compare as they are
  EXPECT_FALSE(IsDeviceNameListed(names, "ｗide＋Box"));
  EXPECT_TRUE(IsDeviceNameListed(names, "$"));  // the item without "value" lists the empty name
  EXPECT_FALSE(IsDeviceNameListed(names, "Zav Box 2"));
  EXPECT_FALSE(IsDeviceNameListed(nullptr, "Zav Box"));
}

TEST_F(DeviceNameLists, EachCacheReadsAKeyOnce) {
  WriteOptions(NameList("Names-3", Name("First")));
  DEVICE_NAME_SET_PTR first, again;
  GetDisableDeviceNames("Names-3", first);
  WriteOptions(NameList("Names-3", Name("Second")) + NameList("Names-3-late", Name("Late")));
  GetDisableDeviceNames("Names-3", again);
  // This compares pointers, so a second set with equal names would fail.
  EXPECT_EQ(first, again);  // the same set, read once
  EXPECT_EQ(*again, DEVICE_NAME_SET{"First"});
  // The other cache reads the key for itself.
  DEVICE_NAME_SET_PTR ipVideo;
  GetIpVideoDeviceNames("Names-3", ipVideo);
  EXPECT_EQ(*ipVideo, DEVICE_NAME_SET{"Second"});
  // A missing item is cached as empty too.
  DEVICE_NAME_SET_PTR missing;
  GetDisableDeviceNames("Names-3-missing", missing);
  WriteOptions(NameList("Names-3-missing", Name("Added later")));
  GetDisableDeviceNames("Names-3-missing", missing);
  EXPECT_TRUE(missing->empty());
}

TEST_F(DeviceNameLists, IpChannelRulesOfEveryModelShareTheApList) {
  // The options hold no list, so the refusals below do not come from this file.
  WriteOptions("");
  CIPChannelRule tovin, zav7;
  tovin.LoadConfig("Morvane Tovin");
  zav7.LoadConfig("Morvane Zav7");
  EXPECT_FALSE(tovin.AcceptsName(kApBannedModel));
  EXPECT_FALSE(zav7.AcceptsName(kApBannedModel));
  DEVICE_NAME_SET_PTR a, b;
  GetDisableDeviceNames("Morvane AP", a);
  GetDisableDeviceNames("Morvane AP", b);
  EXPECT_EQ(a, b);
}

TEST(DeviceNameCache, ManyThreadsReadAKeyOnce) {
  CDeviceNameCache cache;
  std::vector<DEVICE_NAME_SET_PTR> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes its own element of a vector sized beforehand, so the vector needs no lock.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = cache.Get("Names-4"); });
  for (auto& thread : threads) thread.join();
  for (const auto& names : seen) EXPECT_EQ(names, seen.front());
}

}  // namespace
