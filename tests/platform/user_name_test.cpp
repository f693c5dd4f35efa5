// A user is named as the system names it; one the system has no name for (a container's user, a uid given to a
// service by number) by its number, which commands such as chown and install -o take as well.
#include "platform/user_name.h"

#include <gtest/gtest.h>
#include <pwd.h>

TEST(UserName, IsTheSystemsNameOrElseTheNumber) {
  EXPECT_EQ(platform::UserName(0), "root");
  constexpr uid_t kNameless = 54321;
  ASSERT_EQ(::getpwuid(kNameless), nullptr) << "this machine names uid 54321";
  EXPECT_EQ(platform::UserName(kNameless), "54321");
}
