// A store kept on another disk and linked into the work folder: while the link's target is missing (the disk not
// mounted yet), the file it would be is named, and no store is made, neither in the link's place nor at its
// target; a link whose target is there is the store, as any.
#include "resdb/store_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "resdb/schema.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;

// The names in folder, a link's own name for a link.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class StoreLink : public ::testing::Test {
 protected:
  test_support::TempFolder temp;
  // Without links of its own, as the file a link names is given.
  const fs::path root = fs::canonical(temp.Path());
  const fs::path work = root / "work";
  const fs::path store = work / "Resource.db";
  void SetUp() override { fs::create_directory(work); }
};

TEST_F(StoreLink, AMissingTargetIsNamedWhereverTheLinksLead) {
  const struct {
    const char* what;
    std::function<void(const fs::path& root, const fs::path& store)> make;
    std::optional<fs::path> missing;  // relative to root
  } cases[] = {
      {"no store yet", [](const fs::path&, const fs::path&) {}, std::nullopt},
      {"a store of its own", [](const fs::path&, const fs::path& s) { test_support::WriteBytes(s, "a store"); },
       std::nullopt},
      {"a link to a store that is there",
       [](const fs::path& r, const fs::path& s) {
         fs::create_directory(r / "disk");
         test_support::WriteBytes(r / "disk" / "Resource.db", "a store");
         fs::create_symlink(r / "disk" / "Resource.db", s);
       },
       std::nullopt},
      {"a link into a folder that is not there",
       [](const fs::path& r, const fs::path& s) { fs::create_symlink(r / "disk" / "zemb" / "Resource.db", s); },
       fs::path("disk/zemb/Resource.db")},
      {"a link to a missing file in an empty folder (a mount point without its disk)",
       [](const fs::path& r, const fs::path& s) {
         fs::create_directory(r / "mnt");
         fs::create_symlink(r / "mnt" / "Resource.db", s);
       },
       fs::path("mnt/Resource.db")},
      {"a relative link",
       [](const fs::path&, const fs::path& s) { fs::create_symlink("../disk/Resource.db", s); },
       fs::path("disk/Resource.db")},
      {"a link to a link whose target is missing",
       [](const fs::path& r, const fs::path& s) {
         fs::create_symlink(r / "disk" / "Resource.db", r / "hop");
         fs::create_symlink(r / "hop", s);
       },
       fs::path("disk/Resource.db")},
      {"a link to itself, which the store's open tells",
       [](const fs::path&, const fs::path& s) { fs::create_symlink(s, s); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work);
    fs::remove_all(root / "disk");
    fs::remove_all(root / "mnt");
    fs::remove(root / "hop");
    fs::create_directory(work);
    c.make(root, store);
    const std::optional<fs::path> missing = resdb::MissingLinkTarget(store);
    EXPECT_EQ(missing, c.missing ? std::optional<fs::path>(root / *c.missing) : std::nullopt);
  }
}

TEST_F(StoreLink, TheRefusalNamesTheLinkItsTargetAndWhatToDo) {
  const fs::path link = root / "Bob's wall" / "Resource.db";
  const platform::WORDS words = resdb::MissingLinkTargetWords(link, "/mnt/data/Resource.db");
  const std::string remove = "rm '" + root.string() + "/Bob'\\''s wall/Resource.db'";
  EXPECT_EQ(words.en, "the store " + link.string() + " is a symbolic link to /mnt/data/Resource.db, which is not "
                      "there: this start goes no further; mount the disk that holds it, or remove the link to make a "
                      "new store in the work folder: " + remove);
  EXPECT_EQ(words.zh, "存储 " + link.string() + " 是指向 /mnt/data/Resource.db 的符号链接，而该文件不存在，本次启动不再继续；"
                      "请挂载存放它的磁盘，或删除该链接以在工作文件夹中新建存储：" + remove);
}

// The store's creation through a link whose target is missing makes nothing: the link stays as it is, and
// neither its target nor the target's folder is made.
TEST_F(StoreLink, NoStoreIsMadeThroughALinkWhoseTargetIsMissing) {
  const struct {
    const char* what;
    fs::path target;
    bool folderThere;
  } cases[] = {{"into a folder that is not there", root / "disk" / "zemb" / "Resource.db", false},
               {"to a missing file in an empty folder", root / "mnt" / "Resource.db", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work);
    fs::remove_all(root / "disk");
    fs::remove_all(root / "mnt");
    fs::create_directory(work);
    if (c.folderThere) fs::create_directories(c.target.parent_path());
    fs::create_symlink(c.target, store);
    const resdb::SchemaCreationResult created = resdb::CreateResourceDatabase(store, "583920");
    EXPECT_EQ(created.outcome, resdb::SchemaCreation::kFailed);
    EXPECT_EQ(created.error, "no store is made: " + store.string() + " is a symbolic link to " + c.target.string() +
                                 ", which is not there");
    EXPECT_TRUE(fs::is_symlink(store));
    EXPECT_EQ(fs::read_symlink(store), c.target) << "the link is the same";
    EXPECT_EQ(Names(work), std::vector<std::string>{"Resource.db"}) << "nothing beside it";
    EXPECT_FALSE(fs::exists(c.target));
    EXPECT_EQ(fs::exists(c.target.parent_path()), c.folderThere);
    if (c.folderThere) {
      EXPECT_TRUE(fs::is_empty(c.target.parent_path()));
    }
  }
}

// Through a link whose target is there, that store is the one: nothing is made, and the link stays.
TEST_F(StoreLink, ALinkToAStoreThatIsThereIsThatStore) {
  fs::create_directory(root / "disk");
  const fs::path target = root / "disk" / "Resource.db";
  ASSERT_EQ(resdb::CreateResourceDatabase(target, "583920").outcome, resdb::SchemaCreation::kCreated);
  const std::string before = test_support::ReadBytes(target);
  fs::create_symlink(target, store);
  EXPECT_EQ(resdb::CreateResourceDatabase(store, "583920").outcome, resdb::SchemaCreation::kAlreadyPresent);
  EXPECT_EQ(fs::read_symlink(store), target);
  EXPECT_TRUE(test_support::ReadBytes(target) == before);
  EXPECT_EQ(Names(work), std::vector<std::string>{"Resource.db"});
}

}  // namespace
