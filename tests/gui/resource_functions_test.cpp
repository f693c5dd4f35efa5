/*
 * Checks the free functions that turn a resource type into an OID, a caption or an icon number.
 * They are called directly with plain records, so no view or store is involved. Types without an
 * entry of their own are included, to pin down the fallback values.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/group_record.h"
#include "gui/resource_functions.h"
#include "gui_fixtures.h"

namespace {

// Fifty OIDs are gathered in a set to show that none repeats. A type without a table still gets a
// complete OID, under the prefix RT_NOTSUPPORTED.
TEST(ResourceFunctions, NewIdentifiersAreTheTableNameAndAUniqueUuid) {
  std::set<std::string> made;
  for (int i = 0; i < 50; ++i) {
    const std::string oid = MakeResourceOid(restype::kSignal);
    // 12 characters for "ZEMB_SIGNAL." and 36 for the UUID.
    ASSERT_EQ(oid.size(), 48u) << oid;
    EXPECT_EQ(oid.rfind("ZEMB_SIGNAL.", 0), 0u);
    made.insert(oid);
  }
  EXPECT_EQ(made.size(), 50u);
  EXPECT_EQ(MakeResourceOid(restype::kGroup).size(), std::string("ZEMB_GROUP.").size() + 36);
  const std::string unknown = MakeResourceOid(0x7777);
  EXPECT_EQ(unknown.rfind("RT_NOTSUPPORTED.", 0), 0u);
  EXPECT_EQ(unknown.size(), std::string("RT_NOTSUPPORTED.").size() + 36);
}

// The wall type has no caption of its own and shows the fallback, which is translated too.
TEST(ResourceFunctions, TypeCaptionsFollowTheInterfaceLanguage) {
  struct Case {
    std::int32_t type;
    const char* zh;
    const char* en;
  } cases[] = {{restype::kSignal, "信号源", "Signal"}, {restype::kScene, "场景", "Scene"},
               {restype::kScheme, "轮询", "Scheme"},  {restype::kMatrix, "矩阵", "Matrix"},
               {restype::kUnit, "单元", "Cube"},      {restype::kWall, "未知", "Unknown"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(ResourceTypeCaption(c.type, "chs"), c.zh);
    EXPECT_STREQ(ResourceTypeCaption(c.type, "en"), c.en);
    EXPECT_STREQ(ResourceTypeCaption(c.type, "CHS"), c.en);  // only "chs" exactly is Chinese
  }
}

// A signal's icon depends on its kind, that of the other records on their type; 0 is the answer
// wherever nothing matches.
TEST(ResourceFunctions, IconsByTypeAndSignalKind) {
  const std::pair<std::int32_t, int> signalIcons[] = {
      {sigtype::kVideo, 15}, {sigtype::kSVideo, 14}, {sigtype::kIpVideo, 12}, {sigtype::kYPbPr, 17},
      {sigtype::kArgb, 5},   {sigtype::kDrgb, 7},    {sigtype::kHdmi, 10},    {sigtype::kDp, 6},
      {sigtype::kDualLink, 8}, {sigtype::kSdi, 13},  {sigtype::kQunda, 16},   {sigtype::kApp, 4},
      {sigtype::kHdmi4k, 9}, {sigtype::kIpVideo4k, 11}, {sigtype::kAudio, 0}, {sigtype::kUnknown, 0}};
  for (const auto& [kind, icon] : signalIcons) {
    EXPECT_EQ(ResourceIconIndex(gui_test::MakeSignal("ZEMB_SIGNAL.s", "s", kind)), icon) << kind;
  }
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->type = restype::kGroup;
  EXPECT_EQ(ResourceIconIndex(group), 1);
  // The type says signal but the object is a plain LORQ_RESOURCE without a signal kind, so the
  // lookup must check the record's class and fall back to 0.
  EXPECT_EQ(ResourceIconIndex(std::make_shared<LORQ_RESOURCE>("o", restype::kSignal, "not a signal record")), 0);
  EXPECT_EQ(ResourceIconIndex(std::make_shared<LORQ_RESOURCE>("o", restype::kScene, "")), 3);
  EXPECT_EQ(ResourceIconIndex(std::make_shared<LORQ_RESOURCE>("o", restype::kScheme, "")), 18);
  EXPECT_EQ(ResourceIconIndex(std::make_shared<LORQ_RESOURCE>("o", restype::kMatrix, "")), 2);
  EXPECT_EQ(ResourceIconIndex(std::make_shared<LORQ_RESOURCE>("o", restype::kWall, "")), 0);
  // A null record is allowed and gets the fallback icon.
  EXPECT_EQ(ResourceIconIndex(LORQ_RESOURCE_PTR()), 0);
}

}  // namespace
