/*
 * Checks the client link while it has no module behind it: its calls answer that the module is
 * missing, yet MODE_DATA is still kept in one file per wall, named after the wall id. The fixture
 * puts that folder inside a temporary root, so files placed beside it show whether an id or a
 * symbolic link led outside. Resource requests take another path, through the shared dispatcher to
 * a window engine, which a recording engine stands in for.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/work_folder.h"
#include "test_support.h"
#include "server/redund_interface.h"
#include "server/req_dispatcher.h"
#include "server/req_wnd_request.h"

namespace {

namespace fs = std::filesystem;

// The wall id arrives as a whole XML element, so a test can leave it out or send it empty. With
// items at 0 the record is empty, which asks the link to remove the wall's file.
std::string ModeData(const std::string& wallIdElement, int items) {
  std::string record;
  for (int i = 0; i < items; ++i) {
    record += "<item oid=\"ZEMB_VWALL.w\"><window><item type=\"WT_DSP\" index=\"" + std::to_string(i) + "\"/></window></item>";
  }
  return "<VResource version=\"1\"><command>MODE_DATA</command>" + wallIdElement + "<record>" + record + "</record></VResource>";
}

class ClientLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder_);
    link_ = std::make_unique<CRedundinterfaceAPI>(folder_);
  }
  // The iterator throws if dir does not exist, and it does not descend into linked directories. A
  // link to a regular file does count, as is_regular_file follows it.
  std::size_t FilesUnder(const fs::path& dir) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) count += entry.is_regular_file();
    return count;
  }

  // Members are initialised in the order declared: root_ needs temp_, and folder_ needs root_.
  test_support::TempFolder temp_;
  const fs::path root_ = temp_.Path();
  const fs::path folder_ = root_ / "MODE_DATA";
  std::unique_ptr<CRedundinterfaceAPI> link_;
};

TEST_F(ClientLinkTest, ModeDataKeepsTheWallsRequestsInItsFile) {
  // The answer is kNoLinkModule even when the file was written, so success can be seen only in the
  // folder.
  EXPECT_EQ(link_->SendData("MODE_DATA", ModeData("<wallid>W1</wallid>", 2)), kNoLinkModule);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file((folder_ / "W1.xml").c_str()));
  pugi::xml_node root = document.child("VResource");
  EXPECT_STREQ(root.attribute("version").value(), "1");
  std::size_t items = 0;
  for (pugi::xml_node item : root.child("record").children("item")) {
    EXPECT_STREQ(item.attribute("oid").value(), "ZEMB_VWALL.w");
    ++items;
  }
  EXPECT_EQ(items, 2u);

  // An empty request list removes the file.
  EXPECT_EQ(link_->SendData("MODE_DATA", ModeData("<wallid>W1</wallid>", 0)), kNoLinkModule);
  EXPECT_FALSE(fs::exists(folder_ / "W1.xml"));
}

TEST_F(ClientLinkTest, ModeDataWithoutWallIdKeepsNothing) {
  for (const std::string& wallId : std::vector<std::string>{"", "<wallid/>", "<wallid></wallid>"}) {
    EXPECT_EQ(link_->SendData("MODE_DATA", ModeData(wallId, 1)), kNoLinkModule);
  }
  // Counted from root_ rather than folder_, so a nameless file put beside the folder would be
  // noticed too.
  EXPECT_EQ(FilesUnder(root_), 0u);
}

TEST_F(ClientLinkTest, WallIdCannotNameAFileOutsideItsFolder) {
  std::ofstream(root_ / "victim.xml") << "keep";
  // Each id is sent with one item and then with none, because an escaping id could overwrite a
  // file in the first case and delete one in the second. Here "../victim" would reach victim.xml,
  // and "a/../../x" would reach x.xml in the root.
  for (const std::string& wallId : std::vector<std::string>{"../victim", "../x", "/tmp/zemb-link-abs", "a/../../x", "..", ""}) {
    EXPECT_EQ(link_->SendData("MODE_DATA", ModeData("<wallid>" + wallId + "</wallid>", 1)), kNoLinkModule);
    EXPECT_EQ(link_->SendData("MODE_DATA", ModeData("<wallid>" + wallId + "</wallid>", 0)), kNoLinkModule);
  }
  EXPECT_FALSE(fs::exists("/tmp/zemb-link-abs.xml"));
  EXPECT_FALSE(fs::exists(root_ / "x.xml"));
  std::ifstream victim(root_ / "victim.xml");
  std::string content;
  victim >> content;
  EXPECT_EQ(content, "keep");
  EXPECT_EQ(FilesUnder(folder_), 0u);
}

TEST_F(ClientLinkTest, FilesLiveInAFolderOfTheirOwnAndFollowNoLink) {
  EXPECT_EQ(CRedundinterfaceAPI::DefaultFileFolder(), fs::path(GetWorkFolder()) / "MODE_DATA");
  // The program's own files beside the folder (as in the work folder) are out of reach.
  const std::vector<fs::path> programFiles = {root_ / "SERVERCONFIG.xml", root_ / "processor.xml",
                                              root_ / "CubeSDK_XML" / "x.xml", root_ / "victim.xml"};
  fs::create_directory(root_ / "CubeSDK_XML");
  for (const auto& file : programFiles) test_support::WriteBytes(file, "keep");
  for (const char* wallId : {"SERVERCONFIG", "processor", "CubeSDK_XML/x", "../processor", ".tmp-1-2"}) {
    for (int items : {1, 0}) link_->SendData("MODE_DATA", ModeData(std::string("<wallid>") + wallId + "</wallid>", items));
  }
  // The empty list sent last also clears any file that a plain id such as processor had inside the
  // folder, so the count is zero for the whole set.
  EXPECT_EQ(FilesUnder(folder_), 0u);

  // A link planted in the folder is replaced, or removed, itself.
  fs::create_symlink(root_ / "victim.xml", folder_ / "W1.xml");
  // Writing through the link would change victim.xml, which the loop over programFiles further
  // down compares.
  link_->SendData("MODE_DATA", ModeData("<wallid>W1</wallid>", 1));
  EXPECT_FALSE(fs::is_symlink(folder_ / "W1.xml"));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "W1.xml"));
  fs::create_symlink(root_ / "victim.xml", folder_ / "W2.xml");
  link_->SendData("MODE_DATA", ModeData("<wallid>W2</wallid>", 0));
  // symlink_status looks at the link itself. A plain exists follows it, and would also report
  // false for a link left dangling because its target had been deleted.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "W2.xml")));

  // A link in the folder's place leads nowhere.
  fs::remove_all(folder_);
  // Now folder_ resolves to root_, so following it would overwrite victim.xml with the first call
  // and remove processor.xml with the second.
  fs::create_directory_symlink(root_, folder_);
  link_->SendData("MODE_DATA", ModeData("<wallid>victim</wallid>", 1));
  link_->SendData("MODE_DATA", ModeData("<wallid>processor</wallid>", 0));
  for (const auto& file : programFiles) EXPECT_EQ(test_support::ReadBytes(file), "keep") << file;

  // A missing folder is made.
  fs::remove(folder_);
  link_->SendData("MODE_DATA", ModeData("<wallid>W3</wallid>", 1));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "W3.xml"));
}

TEST_F(ClientLinkTest, WithoutModuleTheLinkIsDownAndAnswers4097) {
  EXPECT_FALSE(link_->IsNormal());
  EXPECT_EQ(link_->RegisterRecvFunc(nullptr, nullptr).Value(), 4097u);
  EXPECT_EQ(link_->RegisterSendFunc(nullptr, nullptr).Value(), 4097u);
  EXPECT_EQ(link_->SendData("RES_DATA", "<x/>").Value(), 4097u);
  EXPECT_EQ(link_->SendData(nullptr, "<x/>").Value(), 4097u);
  // The command name is matched by case: in lower case it keeps no file, as the count below shows.
  EXPECT_EQ(link_->SendData("mode_data", ModeData("<wallid>W2</wallid>", 1)).Value(), 4097u);
  EXPECT_EQ(FilesUnder(folder_), 0u);
}

class RecordingEngine : public IWndRequestEngine {
 public:
  RESULT_PAIR ExecMDeviceWndRequest(INNER_ONLINE_USER_RESOURCE*, std::vector<INNER_CREATE_WND_PARAM>&,
                                    std::vector<WND_OPRESULT_WINDOW_STATUSTREE>&) override {
    return {0, 0x10001};
  }
  bool IsPreviewModuleLoaded() override { return false; }
  RESULT_PAIR ExecPreviewWndRequest(INNER_ONLINE_USER_RESOURCE*, std::vector<INNER_CREATE_WND_PARAM>&,
                                    std::vector<WND_OPRESULT_WINDOW_STATUSTREE>&) override {
    return {0, 0x10001};
  }
  std::optional<RESULT_PAIR> OpenWallWnds(const std::string& wallId, INNER_ONLINE_USER_RESOURCE* user,
                                          std::vector<INNER_CREATE_WND_PARAM>& windows,
                                          std::vector<WND_OPRESULT_WINDOW_STATUSTREE>&) override {
    // One line per call with the wall's oid, the user's oid and the number of windows, so a single
    // comparison covers all three.
    seen.push_back(wallId + " " + user->oid + " " + std::to_string(windows.size()));
    return RESULT_PAIR{0, 0x10001};
  }
  std::vector<std::string> seen;
};

TEST_F(ClientLinkTest, PendingRequestsOpenWindowsOnBehalfOfTheLinkUser) {
  auto engine = std::make_shared<RecordingEngine>();
  // The dispatcher is one instance for the whole process, so the engine is taken out again after
  // the call; otherwise later tests would reach it. The local shared_ptr keeps it alive for the
  // check of seen.
  CLORQReqDispatcher::Instance().SetWndRequestEngine(engine);
  WALL_WND_REQUEST request;
  request.oid = "ZEMB_VWALL.w";
  request.window.resize(2);
  link_->SubmitResourceRequest("ZEMB_VWALL.w", {request});
  CLORQReqDispatcher::Instance().SetWndRequestEngine(nullptr);
  EXPECT_EQ(engine->seen, std::vector<std::string>{"ZEMB_VWALL.w ZEMB_CLIENT.KIR 2"});
}

// The folder of the walls' requests is its owner's alone, whatever the umask says.
TEST_F(ClientLinkTest, TheModeDataFolderIsMadeOwnerOnlyWhateverTheUmask) {
  int n = 0;
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    // A new name for each mask, since a folder that already exists would not show how one is
    // created.
    const fs::path folder = root_ / ("fresh" + std::to_string(n++));
    CRedundinterfaceAPI link(folder);
    // The mask belongs to the whole process, so it is put back before any check can leave the
    // test. With 0277 a plain mkdir of mode 0700 would give 0500, a folder its owner has no write
    // permission for.
    const mode_t previous = ::umask(mask);
    link.SendData("MODE_DATA", ModeData("<wallid>W1</wallid>", 1));
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::exists(folder / "W1.xml"));
  }
}

}  // namespace
