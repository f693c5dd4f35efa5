#pragma once
// The link to the client platform: a link module outside this system would be called through a table of
// entry points. In this system no module is ever loaded and the link is never up: the registrations and
// SendData answer {0x1001, 0}, and only the "MODE_DATA" file step of SendData takes effect.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/my_thread.h"
#include "core/result_pair.h"
#include "core/singleton.h"
#include "core/user_records.h"
#include "core/window_requests.h"

// The link module's entry points, in slot order, and its handle.
struct KIR_MODULE_FUNCS {
  using RegisterFunc = RESULT_PAIR (*)(void* function, void* context);
  using SendDataFunc = RESULT_PAIR (*)(const char* command, const std::string& xml);
  void* Entry0 = nullptr;  // not called
  RegisterFunc RegisterRecv = nullptr;
  RegisterFunc RegisterSend = nullptr;
  SendDataFunc SendData = nullptr;
  void* Entry4 = nullptr;  // not called
  std::shared_ptr<void> module;
};

inline constexpr RESULT_PAIR kNoLinkModule{0x1001, 0};
inline constexpr const char* kModeDataCommand = "MODE_DATA";
// The folder of the "MODE_DATA" files in the work folder: theirs alone, so that no wall id can name a file
// of the program.
inline constexpr const char* kModeDataFolderName = "MODE_DATA";
// The online user on whose behalf the link's pending requests open windows.
inline constexpr const char* kLinkUserOid = "ZEMB_CLIENT.KIR";

class CRedundinterfaceAPI : public CSingleton<CRedundinterfaceAPI>, public CMyThread {
 public:
  // The process uses Instance(), whose "MODE_DATA" files go into their folder in the work folder; tests
  // give a folder.
  explicit CRedundinterfaceAPI(std::filesystem::path fileFolder = DefaultFileFolder());
  ~CRedundinterfaceAPI() override;

  // A "MODE_DATA" command keeps the wall's window requests in the file <wall id>.xml of the file folder,
  // which it creates when missing (an empty request list deletes the file). A wall id that is no plain
  // file name, or a hidden one, is refused; no symbolic link is followed, neither the folder nor a file.
  // Every command then goes to the link module, {0x1001, 0} without one.
  RESULT_PAIR SendData(const char* command, const std::string& xml);
  RESULT_PAIR RegisterRecvFunc(void* function, void* context);
  RESULT_PAIR RegisterSendFunc(void* function, void* context);
  // The link is up when its three state flags are set.
  bool IsNormal() const;

  // Opens the windows of one wall's pending requests on behalf of the link's user.
  void SubmitResourceRequest(const std::string& wallId, const std::vector<WALL_WND_REQUEST>& requests);

  static std::filesystem::path DefaultFileFolder();

 protected:
  // Submits every pending request, in wall-id order.
  void OnEvent() override;

 private:
  std::mutex lock_;  // guards pending_
  std::map<std::string, std::vector<WALL_WND_REQUEST>> pending_;
  std::unique_ptr<KIR_MODULE_FUNCS> module_;  // none in this system
  std::atomic<bool> linkState_[3] = {false, false, false};
  const std::filesystem::path fileFolder_;
  const std::shared_ptr<INNER_ONLINE_USER_RESOURCE> linkUser_;  // connection value -1
};
