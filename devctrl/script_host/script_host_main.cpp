// The matrix-script process, zemb_script_host: the program starts a few (about one per processor) and one for
// each test of the script dialog, with its own pid as the only argument and the link on descriptor 3, and
// ends them. Here the script engines compile the scripts of the models the program sends, one engine for
// each model, and run them on each switch; whatever a script does to the process (a crash of the compiler, a
// run that never ends) ends no more than this process. It ends by itself when the link closes, and is
// killed when the program's thread that started it ends. A fault signal another process sends it ends it in a
// way the program tells from a fault of the script's (platform/outside_signal.h).
#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "devctrl/matrix_script_messages.h"
#include "devctrl/script_host/script_session.h"
#include "platform/outside_signal.h"
#include "platform/parent_link.h"

namespace {

// Address space enough for the engine within its memory budget, the compiler's deep stack and the libraries.
constexpr std::size_t kAddressSpaceBytes = std::size_t{1} << 30;

enum HOST_EXIT { kLinkClosed = 0, kBadArguments = 2, kParentGone = 3, kBadRequest = 4 };

bool Send(const std::vector<std::uint8_t>& frame) { return platform::WriteToParent(frame); }

// The next request; false at the end of the link or for bytes that are no request.
bool ReceiveRequest(SCRIPT_FRAME& kind, std::vector<std::uint8_t>& payload, bool& malformed) {
  std::uint8_t header[kScriptFrameHeaderBytes];
  if (!platform::ReadFromParent(header)) return false;
  const auto decoded = DecodeScriptFrameHeader(std::span<const std::uint8_t, kScriptFrameHeaderBytes>(header),
                                               kMaxScriptRequestBytes);
  if (!decoded) {
    malformed = true;
    return false;
  }
  kind = decoded->kind;
  payload.resize(decoded->length);
  return platform::ReadFromParent(payload);
}

}  // namespace

int main(int argc, char** argv) {
  const platform::AlternateSignalStack signalStack;
  platform::SortFaultSignalsBySender();
  if (argc != 2) return kBadArguments;
  const std::string_view parentText = argv[1];
  pid_t parent = 0;
  if (std::from_chars(parentText.data(), parentText.data() + parentText.size(), parent).ec != std::errc{}) {
    return kBadArguments;
  }
  if (!platform::TieToParent(parent)) return kParentGone;
  platform::CloseDescriptorsFrom(platform::kParentLinkFd + 1);
  platform::LimitHelperResources(kAddressSpaceBytes);
  if (!Send(EncodeHello())) return kLinkClosed;

  // The engine of each model whose last build worked: the program knows which it sent and which built.
  std::map<SCRIPT_MODEL, std::unique_ptr<CScriptSession>> sessions;
  SCRIPT_FRAME kind{};
  std::vector<std::uint8_t> payload;
  bool malformed = false;
  while (ReceiveRequest(kind, payload, malformed)) {
    if (kind == SCRIPT_FRAME::kBuild) {
      SCRIPT_BUILD_REQUEST request;
      if (!Decode(payload, request)) return kBadRequest;
      std::unique_ptr<CScriptSession>& session = sessions[request.model];
      if (!session) session = std::make_unique<CScriptSession>();
      SCRIPT_BUILD_REPLY reply =
          session->Build(request, [sequence = request.sequence] { Send(EncodeCompiled(sequence)); });
      reply.sequence = request.sequence;
      if (reply.outcome != MATRIX_SCRIPT_OUTCOME::kDone) sessions.erase(request.model);
      if (!Send(Encode(reply))) return kLinkClosed;
    } else if (kind == SCRIPT_FRAME::kRun) {
      SCRIPT_RUN_REQUEST request;
      if (!Decode(payload, request)) return kBadRequest;
      const auto found = sessions.find(request.model);
      SCRIPT_RUN_REPLY reply = found == sessions.end() ? CScriptSession::NotBuilt() : found->second->Run(request);
      reply.sequence = request.sequence;
      if (!Send(Encode(reply))) return kLinkClosed;
    } else if (kind == SCRIPT_FRAME::kForget) {
      SCRIPT_FORGET_REQUEST request;
      if (!Decode(payload, request)) return kBadRequest;
      sessions.erase(request.model);
    } else {
      return kBadRequest;
    }
  }
  return malformed ? kBadRequest : kLinkClosed;
}
