// A script process that misbehaves as the script it is sent asks: it crashes, hangs, ignores SIGTERM, answers
// garbage, a frame too long or half a frame, closes its link and lives on, or writes on standard output
// before it answers. "ok:" builds, and what follows says how the runs go. Started as the real one is.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "devctrl/matrix_script_messages.h"
#include "platform/parent_link.h"
#include "tests/helper_program.h"

namespace {

bool Send(const std::vector<std::uint8_t>& bytes) { return platform::WriteToParent(bytes); }

// Misbehaves when the mode asks for it; returns when it asks for nothing.
void Misbehave(std::string_view mode) {
  if (mode == "crash") __builtin_trap();  // SIGILL, which the sanitizers leave alone
  if (mode == "hang") helper_program::Hang();
  if (mode == "ignore-term") {
    signal(SIGTERM, SIG_IGN);
    helper_program::Hang();
  }
  if (mode == "exit") _exit(7);
  if (mode == "garbage") {
    Send(std::vector<std::uint8_t>(64, 0xFF));
    helper_program::Hang();
  }
  if (mode == "huge") {
    // kBuilt and kRan alike: a frame of almost 4 GiB.
    Send({0xF0, 0xFF, 0xFF, 0xFF, static_cast<std::uint8_t>(SCRIPT_FRAME::kBuilt), 1, 2, 3});
    helper_program::Hang();
  }
  if (mode == "half") {
    Send({100, 0, 0, 0, static_cast<std::uint8_t>(SCRIPT_FRAME::kRan), 1, 2, 3});
    _exit(0);
  }
  if (mode == "close") {
    close(platform::kParentLinkFd);
    helper_program::Hang();
  }
  if (mode == "wrong") {
    Send(EncodeHello());
    helper_program::Hang();
  }
  if (mode == "print") {
    std::fputs("chatter on standard output\n", stdout);
    std::fflush(stdout);
    std::fputs("chatter on standard error\n", stderr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  pid_t parent = 0;
  std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), parent);
  if (!platform::TieToParent(parent)) return 3;
  platform::CloseDescriptorsFrom(platform::kParentLinkFd + 1);
  Send(EncodeHello());
  std::string runMode;
  for (;;) {
    std::uint8_t header[kScriptFrameHeaderBytes];
    if (!platform::ReadFromParent(header)) return 0;
    const auto frame = DecodeScriptFrameHeader(std::span<const std::uint8_t, kScriptFrameHeaderBytes>(header),
                                               kMaxScriptRequestBytes);
    if (!frame) return 4;
    std::vector<std::uint8_t> payload(frame->length);
    if (!platform::ReadFromParent(payload)) return 0;
    if (frame->kind == SCRIPT_FRAME::kBuild) {
      SCRIPT_BUILD_REQUEST request;
      if (!Decode(payload, request)) return 4;
      const std::string_view script = request.script;
      SCRIPT_BUILD_REPLY reply;
      if (script.starts_with("ok:")) {
        runMode = script.substr(3);
        reply.outcome = MATRIX_SCRIPT_OUTCOME::kDone;
        reply.globals.sp = "|";
      } else {
        Misbehave(script);
        reply.failure = "not built";
      }
      Send(EncodeCompiled());
      Send(Encode(reply));
    } else if (frame->kind == SCRIPT_FRAME::kRun) {
      Misbehave(runMode);
      SCRIPT_RUN_REPLY reply;
      reply.outcome = MATRIX_SCRIPT_OUTCOME::kDone;
      reply.code = "A|B";
      Send(Encode(reply));
    } else {
      return 4;
    }
  }
}
