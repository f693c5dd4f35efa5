#include "server/redund_interface.h"

#include "core/window_xml.h"
#include "core/work_folder.h"
#include "core/xml_archive.h"
#include "platform/atomic_file.h"
#include "platform/debug_output.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "server/req_dispatcher.h"
#include "server/req_xml.h"

namespace {
std::string RequestDocument(const std::vector<WALL_WND_REQUEST>& requests) {
  XML_ARCHIVE document("VResource");
  XmlWriteWindowRefList(document, MakeXmlField("record", requests));
  return XmlArchiveToText(document);
}

void KeepModeData(const std::filesystem::path& folder, const std::string& xml) {
  XML_ARCHIVE archive;
  ReadXmlVersionAttr(archive, xml);
  std::string command, wallId;
  ReadXmlChildText(archive, "command", command);
  ReadXmlChildText(archive, "wallid", wallId);
  if (wallId.empty()) return;
  const auto path = platform::JoinInside(folder, wallId + ".xml");
  if (!path) {
    platform::DebugOutput("MODE_DATA of wall \"" + wallId + "\" not kept: the id names no file of its folder\n");
    return;
  }
  std::vector<WALL_WND_REQUEST> requests;
  XmlReadWindowRefList(archive, MakeXmlField("record", requests));
  if (requests.empty()) {
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
    return;
  }
  std::string error;
  if (!platform::ReplaceFileAtomically(*path, RequestDocument(requests), &error)) {
    platform::DebugOutput("MODE_DATA of wall \"" + wallId + "\" not kept: " + error + "\n");
  }
}
}  // namespace

CRedundinterfaceAPI::CRedundinterfaceAPI(std::filesystem::path fileFolder)
    : fileFolder_(std::move(fileFolder)), linkUser_(std::make_shared<INNER_ONLINE_USER_RESOURCE>(~std::uint64_t{0})) {}

CRedundinterfaceAPI::~CRedundinterfaceAPI() { Finish(); }

std::filesystem::path CRedundinterfaceAPI::DefaultFileFolder() { return GetWorkFolder(); }

RESULT_PAIR CRedundinterfaceAPI::SendData(const char* command, const std::string& xml) {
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
    pending.swap(pending_);
  }
  for (const auto& [wallId, requests] : pending) SubmitResourceRequest(wallId, requests);
}

void CRedundinterfaceAPI::SubmitResourceRequest(const std::string&, const std::vector<WALL_WND_REQUEST>& requests) {
  linkUser_->oid = kLinkUserOid;
  const std::string text = RequestDocument(requests);
  std::unique_ptr<CMD_RESULT> result;
  std::unique_ptr<INNER_USERLOG> userLog;
  CLORQReqDispatcher::Instance().ExecWndRequest(linkUser_.get(), text, platform::Utf8ToUtf16(text).size(), result,
                                                userLog);
}
