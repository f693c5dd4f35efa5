/*
 * Tries JoinInside on one name that climbs out and one that stays.
 */
#include <gtest/gtest.h>

#include "platform/paths.h"

TEST(Paths, JoinInsideRefusesEscapes) {
  EXPECT_FALSE(platform::JoinInside("/w", "../x"));
  EXPECT_TRUE(platform::JoinInside("/w", "a/b"));
}
