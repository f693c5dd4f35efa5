/*
 * Draws identifiers from NewSequentialUuid and checks their 36-character lower-case layout, then
 * that 10,000 drawn in one loop all differ.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/uuid.h"

namespace {

TEST(Uuid, HasTheLowerCaseTextFormOfATimeBasedUuid) {
  const std::string id = platform::NewSequentialUuid();
  ASSERT_EQ(id.size(), 36u) << id;
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-') << id;
    } else {
      EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
    }
  }
  EXPECT_EQ(id[14], '1') << "version digit of a time-based UUID: " << id;
}

TEST(Uuid, EveryCallGivesANewValue) {
  std::set<std::string> seen;
  // The set drops duplicates, so a single repeated value would leave 9,999 entries.
  for (int i = 0; i < 10000; ++i) seen.insert(platform::NewSequentialUuid());
  EXPECT_EQ(seen.size(), 10000u);
}

}  // namespace
