// The process in the way, told alike for a work folder, a store and a serial port: a copy of the program or another
// program by its name cleaned of control characters, with the others that hold the lock with it, its user when
// another's with the stop that works for the user asking, and one whose process cannot be seen without a number.
#include "platform/holder_words.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using platform::LOCK_HOLDER;
using platform::WORDS;

TEST(HolderWords, NameTheProcessItsProgramAndTheStop) {
  const uid_t me = ::geteuid();
  const struct {
    LOCK_HOLDER holder;
    WORDS words;
    std::string stop;
  } cases[] = {
      {{4242, true, "zemb", me, {}}, {"another copy of this program, zemb (pid 4242)", "本程序的另一个进程 zemb（进程号 4242）"},
       "kill -TERM 4242"},
      {{4242, false, "minicom", std::nullopt, {}}, {"another program, minicom (pid 4242)", "另一个程序 minicom（进程号 4242）"},
       "kill -TERM 4242"},
      {{4242, false, "bad\x1b]0;x\x07\x7f", me, {}},
       {"another program, bad?]0;x?? (pid 4242)", "另一个程序 bad?]0;x??（进程号 4242）"}, "kill -TERM 4242"},
      {{4242, true, "", me, {}}, {"another copy of this program (pid 4242)", "本程序的另一个进程（进程号 4242）"},
       "kill -TERM 4242"},
      {{4242, false, "backup.sh", me, {}, {4250}},
       {"another program, backup.sh (pids 4242 and 4250)", "另一个程序 backup.sh（进程号 4242、4250）"},
       "kill -TERM 4242 4250"},
      {{4242, false, "backup.sh", std::nullopt, {}, {4250, 4251}},
       {"another program, backup.sh (pids 4242, 4250 and 4251)", "另一个程序 backup.sh（进程号 4242、4250、4251）"},
       "kill -TERM 4242 4250 4251"},
      {{0, true, "", std::nullopt, {}},
       {"another copy of this program, whose process cannot be seen from here", "本程序的另一个进程（此处看不到它的进程号）"}, ""},
      {{0, false, "", std::nullopt, {}},
       {"another program, whose process cannot be seen from here", "另一个程序（此处看不到它的进程）"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.en);
    EXPECT_EQ(platform::HolderWords(c.holder), c.words);
    EXPECT_EQ(platform::StopCommand(c.holder), c.stop);
  }
}

// Another user's process takes a stop request only from that user or root: asked by another user, sudo.
TEST(HolderWords, TellAnotherUsersHolderWithItsUserAndTheStopThatWorksForTheUserAsking) {
  if (::geteuid() != 0) GTEST_SKIP() << "the words are asked as two users, which needs root";
  const struct {
    const char* what;
    uid_t owner, asker;
    std::vector<pid_t> others;
    std::string en, zh, stop;
  } cases[] = {
      {"root's program, asked by another user", 0, 65534, {}, "another program, cu (pid 4242, user root)",
       "另一个程序 cu（进程号 4242，用户 root）", "sudo kill -TERM 4242"},
      {"another user's program, asked by root", 65534, 0, {}, "another program, cu (pid 4242, user nobody)",
       "另一个程序 cu（进程号 4242，用户 nobody）", "kill -TERM 4242"},
      {"root's program and the command it started, asked by another user", 0, 65534, {4250},
       "another program, cu (pids 4242 and 4250, user root)", "另一个程序 cu（进程号 4242、4250，用户 root）",
       "sudo kill -TERM 4242 4250"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int words[2];
    ASSERT_EQ(::pipe(words), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setuid(c.asker) != 0) ::_exit(1);
      const LOCK_HOLDER holder{4242, false, "cu", c.owner, {}, c.others};
      const WORDS said = platform::HolderWords(holder);
      const std::string all = said.en + "\n" + said.zh + "\n" + platform::StopCommand(holder);
      (void)!::write(words[1], all.data(), all.size());
      ::_exit(0);
    }
    ::close(words[1]);
    std::string all;
    char buffer[512];
    for (ssize_t got; (got = ::read(words[0], buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(got));
    ::close(words[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(all, c.en + "\n" + c.zh + "\n" + c.stop);
  }
}

}  // namespace
