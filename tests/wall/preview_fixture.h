#pragma once
// The preview wall over the recording devices, with a preview module the test builds copied into a work
// folder of its own.
#include <dlfcn.h>

#include <filesystem>

#include "open_close_fixture.h"
#include "wall/preview_wall.h"
#include "wall/wall_codes.h"

inline constexpr const char* kPreviewDevice = "ZEMB_PREVIEW.pv";

// The module copied into a work folder of its own, and a handle of the test's on it, so that its counters
// can be read while and after the wall uses it.
class PreviewModuleCopy {
 public:
  explicit PreviewModuleCopy(const char* built) {
    std::filesystem::copy_file(built, folder_.Path() / kPreviewModuleFile);
    handle_ = dlopen((folder_.Path() / kPreviewModuleFile).c_str(), RTLD_NOW);
    count_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "OstrawelStubCount"));
  }
  ~PreviewModuleCopy() {
    if (handle_) dlclose(handle_);
  }
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  int Count(const char* call) const { return count_ ? count_(call) : -1; }

 private:
  test_support::TempFolder folder_;
  void* handle_ = nullptr;
  int (*count_)(const char*) = nullptr;
};

class PreviewWallTest : public OpenCloseTest {
 protected:
  // Signals 41.. reach the preview root through the matrix, each on a preview input of its own.
  void PreviewGraph() {
    for (int n = 41; n <= 43; ++n) {
      PutSignal(n, sigtype::kIpVideo);
      SPATH_ROAD road;
      road.src = {Signal(n), restype::kSignal, -1, sigtype::kIpVideo, ""};
      road.routing.push_back({kMatrix, restype::kMatrix, n, sigtype::kIpVideo, 60 + n, sigtype::kIpVideo, ""});
      road.dest = {kPreviewDevice, restype::kPreview, n, sigtype::kIpVideo, ""};
      graph.AddRoad(Signal(n), kPreviewRootDevice, road);
    }
  }
  static INNER_CREATE_WND_PARAM PreviewRequest(int signal, std::int32_t replaces = -1) {
    INNER_CREATE_WND_PARAM request;
    request.type = wndtype::kPreview;
    request.handle = replaces;
    SPATH_ROAD road;
    road.src = {Signal(signal), restype::kSignal, -1, 0, ""};
    request.spathroad.push_back(road);
    return request;
  }
  CPreviewWall& Preview() { return Manager().PreviewWall(); }
  RESULT_PAIR Request(std::vector<INNER_CREATE_WND_PARAM> requests, const INNER_ONLINE_USER_RESOURCE* user = nullptr) {
    results.clear();
    poster.taken.clear();
    return Preview().ExecWndRequest(user ? user : &admin, requests, results);
  }
  INNER_LORQ_WINDOW* PreviewWindow(std::int32_t id) {
    for (const auto& window : Preview().WndMgr().Windows()) {
      if (window->handle == id) return window.get();
    }
    return nullptr;
  }
};
