/*
 * Stores the window requests of "MODE_DATA" commands as one file per wall, and opens windows for
 * pending requests. SendData first does the file step and then calls the link module's entry, or
 * answers kNoLinkModule; a failed file step shows only in the debug output, not in the result.
 * OnEvent empties pending_ under the lock and gives each wall's requests to SubmitResourceRequest,
 * which runs them through the request dispatcher as linkUser_.
 */
#include "server/redund_interface.h"

#include <algorithm>

#include "core/window_xml.h"
#include "core/work_folder.h"
#include "core/xml_archive.h"
#include "platform/atomic_file.h"
#include "platform/debug_output.h"
#include "platform/private_folder.h"
#include "platform/text.h"
#include "server/req_dispatcher.h"
#include "server/req_xml.h"

namespace {
// Used for the stored files and for the requests run by the dispatcher; the field name "record" is
// the one KeepModeData reads, so the two must change together.
std::string RequestDocument(const std::vector<WALL_WND_REQUEST>& requests) {
  XML_ARCHIVE document("VResource");
  XmlWriteWindowRefList(document, MakeXmlField("record", requests));
  return XmlArchiveToText(document);
}

// A wall id names one file of the folder: a plain name that is neither hidden (the folder's temporary
// files are) nor holds control characters.
bool IsUsableWallId(std::string_view wallId) {
  if (wallId.empty() || wallId.front() == '.' || wallId.find('/') != std::string_view::npos) return false;
  // The cast matters where char is signed: byte 0xC3 of a UTF-8 name would be -61 there and count
  // as a control character, while as unsigned it is 195 and passes.
  return std::none_of(wallId.begin(), wallId.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

void KeepModeData(const std::filesystem::path& folder, const std::string& xml) {
  XML_ARCHIVE archive;
  ReadXmlVersionAttr(archive, xml);
  std::string command, wallId;
  ReadXmlChildText(archive, "command", command);
  ReadXmlChildText(archive, "wallid", wallId);
  if (wallId.empty()) return;
  if (!IsUsableWallId(wallId)) {
    platform::DebugOutput("MODE_DATA of wall \"" + wallId + "\" not kept: the id names no file of its folder\n");
    return;
  }
  std::vector<WALL_WND_REQUEST> requests;
  XmlReadWindowRefList(archive, MakeXmlField("record", requests));
  // The files are written and removed inside their folder only, never through a link.
  std::string error;
  const std::string name = wallId + ".xml";
  bool kept = true;
  if (requests.empty()) {
    kept = platform::RemoveFileInFolder(folder, name, &error);
  } else {
    // The walls' window requests are the installation's own: the folder is its owner's alone.
    platform::WORDS folderError;
    // The folder has to exist before the file is written. If creating it fails, the write is
    // skipped and error stays empty, so the folder's message is used below.
    kept = platform::CreatePrivateFolder(folder, &folderError) &&
           platform::ReplaceFileInFolder(folder, name, RequestDocument(requests), &error);
    if (!folderError.empty()) error = folderError.en;
  }
  if (!kept) platform::DebugOutput("MODE_DATA of wall \"" + wallId + "\" not kept: " + error + "\n");
}
}  // namespace

CRedundinterfaceAPI::CRedundinterfaceAPI(std::filesystem::path fileFolder)
    : fileFolder_(std::move(fileFolder)), linkUser_(std::make_shared<INNER_ONLINE_USER_RESOURCE>(~std::uint64_t{0})) {}

// Finish is called while the members that OnEvent uses still exist; by the time a base destructor
// runs they are gone.
CRedundinterfaceAPI::~CRedundinterfaceAPI() { Finish(); }

std::filesystem::path CRedundinterfaceAPI::DefaultFileFolder() {
  return std::filesystem::path(GetWorkFolder()) / kModeDataFolderName;
}

RESULT_PAIR CRedundinterfaceAPI::SendData(const char* command, const std::string& xml) {
  // The null test comes first because a string_view must not be built from a null pointer.
  if (command && std::string_view(command) == kModeDataCommand) KeepModeData(fileFolder_, xml);
  if (module_ && module_->SendData) return module_->SendData(command, xml);
  return kNoLinkModule;
}

RESULT_PAIR CRedundinterfaceAPI::RegisterRecvFunc(void* function, void* context) {
  if (module_ && module_->RegisterRecv) return module_->RegisterRecv(function, context);
  return kNoLinkModule;
}

RESULT_PAIR CRedundinterfaceAPI::RegisterSendFunc(void* function, void* context) {
  if (module_ && module_->RegisterSend) return module_->RegisterSend(function, context);
  return kNoLinkModule;
}

bool CRedundinterfaceAPI::IsNormal() const { return linkState_[0] && linkState_[1] && linkState_[2]; }

void CRedundinterfaceAPI::OnEvent() {
  std::map<std::string, std::vector<WALL_WND_REQUEST>> pending;
  {
    std::lock_guard lock(lock_);
    // Swapping keeps the lock short: the requests run after it is released, and any added
    // meanwhile wait for the next event.
    pending.swap(pending_);
  }
  for (const auto& [wallId, requests] : pending) SubmitResourceRequest(wallId, requests);
}

void CRedundinterfaceAPI::SubmitResourceRequest(const std::string&, const std::vector<WALL_WND_REQUEST>& requests) {
  linkUser_->oid = kLinkUserOid;
  const std::string text = RequestDocument(requests);
  std::unique_ptr<CMD_RESULT> result;
  std::unique_ptr<INNER_USERLOG> userLog;
  // The length is counted in UTF-16 units, not bytes: "é" is two bytes in text but one unit. The
  // result and the log record are dropped on return.
  CLORQReqDispatcher::Instance().ExecWndRequest(linkUser_.get(), text, platform::Utf8ToUtf16(text).size(), result,
                                                userLog);
}
