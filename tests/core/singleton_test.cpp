/*
 * Checks the CSingleton base: Instance builds one object on first use and returns the same one
 * afterwards, a constructor that throws leaves room for a new try, and objects are destroyed at
 * exit in the reverse of the order in which they were completed. The exit order is watched from a
 * child process, whose stderr shows each destructor as it runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/singleton.h"

namespace {

class Counted : public CSingleton<Counted> {
 public:
  Counted() { ++constructions; }
  static inline int constructions = 0;
};

TEST(Singleton, InstanceIsBuiltOnceAndAlwaysTheSame) {
  Counted& first = Counted::Instance();
  Counted& second = Counted::Instance();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(Counted::constructions, 1);
}

class FailsFirst : public CSingleton<FailsFirst> {
 public:
  FailsFirst() {
    ++attempts;
    if (attempts == 1) throw std::runtime_error("not yet");
  }
  static inline int attempts = 0;
};

TEST(Singleton, ThrowingConstructorLeavesNothingBuiltAndTheNextCallRetries) {
  EXPECT_THROW(FailsFirst::Instance(), std::runtime_error);
  EXPECT_EQ(FailsFirst::attempts, 1);
  FailsFirst& built = FailsFirst::Instance();
  EXPECT_EQ(FailsFirst::attempts, 2);
  EXPECT_EQ(&built, &FailsFirst::Instance());
  EXPECT_EQ(FailsFirst::attempts, 2);
}

class HeapMade : public CSingleton<HeapMade> {
 public:
  explicit HeapMade(bool* destroyed) : destroyed_(destroyed) {}
  ~HeapMade() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

TEST(Singleton, HeapMadeObjectIsDestroyedThroughTheBase) {
  bool destroyed = false;
  CSingleton<HeapMade>* object = new HeapMade(&destroyed);
  // Deleting through the base pointer reaches ~HeapMade only because the base destructor is
  // virtual.
  delete object;
  EXPECT_TRUE(destroyed);
}

// Destructors report to stderr, which the exit test matches after the child process has exited.
template <char Name>
class Noisy : public CSingleton<Noisy<Name>> {
 public:
  ~Noisy() override { std::fprintf(stderr, "~%c", Name); }
};

class BuildsInner : public CSingleton<BuildsInner> {
 public:
  // The inner singleton is finished while the outer one is still being built, so it is destroyed
  // later and still exists while the outer destructor runs.
  BuildsInner() { Noisy<'I'>::Instance(); }
  ~BuildsInner() override { std::fprintf(stderr, "~O"); }
};

struct GlobalTable {
  ~GlobalTable() { std::fprintf(stderr, "~G\n"); }
} globalTable;

void UseSingletonsAndExit() {
  Noisy<'A'>::Instance();
  Noisy<'B'>::Instance();
  BuildsInner::Instance();  // completes after its inner singleton
  if (std::getenv("ZEMB_TEST_NEVER_SET")) Noisy<'N'>::Instance();  // never used: never built or destroyed
  std::exit(0);
}

TEST(Singleton, ExitDestroysInReverseOrderOfCompletionBeforeGlobals) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no singleton built yet
  EXPECT_EXIT(UseSingletonsAndExit(), ::testing::ExitedWithCode(0), "^~O~I~B~A~G\n$");
}

}  // namespace
