// A script process that misbehaves as the script it is sent asks: it crashes, aborts, hangs, spins, stops
// itself, ignores SIGTERM, answers garbage, a frame too long or half a frame, an answer out of turn (in either
// frame of a build), an answer twice, values beyond the limits, closes its link and lives on, or writes on
// standard output before it answers. "ok:" builds, and what follows says how that model's runs go
// ("forget-hang": it hangs once told to let the model go); "hang-once:" and a file's path hangs when it makes
// the file and builds when the file is there. Started as the real one is, its fault signals sorted alike;
// started under a name that ends in "_silent" it never says hello.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "devctrl/matrix_script_messages.h"
#include "platform/outside_signal.h"
#include "platform/parent_link.h"
#include "tests/helper_program.h"

namespace {

bool Send(const std::vector<std::uint8_t>& bytes) { return platform::WriteToParent(bytes); }

// Misbehaves when the mode asks for it; returns when it asks for nothing.
void Misbehave(std::string_view mode) {
  if (mode == "crash") __builtin_trap();  // SIGILL, which the sanitizers leave alone
  if (mode == "abort") std::abort();
  if (mode == "hang") helper_program::Hang();
  if (mode == "spin") {
    for (;;) asm volatile("" ::: "memory");
  }
  if (mode == "stop") raise(SIGSTOP);
  if (mode == "killed") raise(SIGKILL);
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

// A build that worked, with one of its globals beyond the limits when the mode names it.
SCRIPT_BUILD_REPLY Built(std::string_view beyond) {
  SCRIPT_BUILD_REPLY reply;
  reply.outcome = MATRIX_SCRIPT_OUTCOME::kDone;
  reply.globals.sp = "|";
  if (beyond == "repeat") reply.globals.repeat = std::numeric_limits<std::int32_t>::max();
  if (beyond == "pause") reply.globals.cmdDelayMs = std::numeric_limits<std::uint32_t>::max();
  if (beyond == "delay") reply.globals.switchDelayMs = 10001;
  if (beyond == "separator") reply.globals.sp = std::string(2 << 20, '|');
  if (beyond == "failure") reply.failure = "built, and yet not";
  return reply;
}

SCRIPT_RUN_REPLY Ran(std::uint32_t sequence, std::string_view mode) {
  SCRIPT_RUN_REPLY reply;
  reply.sequence = sequence;
  reply.outcome = MATRIX_SCRIPT_OUTCOME::kDone;
  reply.code = "A|B";
  if (mode == "long-code") reply.code = std::string((1 << 20) + 1, 'L');
  if (mode == "ended") reply.outcome = MATRIX_SCRIPT_OUTCOME::kEnded;
  if (mode == "failed-code") {
    reply.outcome = MATRIX_SCRIPT_OUTCOME::kException;
    reply.report = "The script ended with an exception.\n";
  }
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::AlternateSignalStack signalStack;
  platform::SortFaultSignalsBySender();
  if (argc != 2) return 2;
  pid_t parent = 0;
  std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), parent);
  if (!platform::TieToParent(parent)) return 3;
  platform::CloseDescriptorsFrom(platform::kParentLinkFd + 1);
  if (std::string_view(argv[0]).ends_with("_silent")) helper_program::Hang();
  Send(EncodeHello());
  std::map<SCRIPT_MODEL, std::string> runModes;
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
      // The requests its two frames answer.
      std::uint32_t compiledFor = request.sequence;
      std::uint32_t builtFor = request.sequence;
      if (script.starts_with("ok:")) {
        runModes[request.model] = script.substr(3);
        reply = Built({});
      } else if (script.starts_with("hang-once:")) {
        const std::string file(script.substr(10));
        const int made = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0) helper_program::Hang();
        reply = Built({});
      } else if (script == "stale-compiled" || script == "stale-built") {
        // A build that worked, one of whose frames answers the request before.
        reply = Built({});
        (script == "stale-compiled" ? compiledFor : builtFor) = request.sequence - 1;
      } else if (script.starts_with("beyond:")) {
        reply = Built(script.substr(7));
      } else {
        Misbehave(script);
        reply.failure = "not built";
      }
      reply.sequence = builtFor;
      Send(EncodeCompiled(compiledFor));
      Send(Encode(reply));
    } else if (frame->kind == SCRIPT_FRAME::kRun) {
      SCRIPT_RUN_REQUEST request;
      if (!Decode(payload, request)) return 4;
      const std::string& mode = runModes[request.model];
      Misbehave(mode);
      std::vector<std::uint8_t> answer = Encode(Ran(request.sequence, mode));
      // An answer to an earlier request first; or the answer twice, in one write so that both are there at once.
      if (mode == "stale") answer = Encode(Ran(request.sequence - 1, mode));
      if (mode == "twice" || mode == "stale") {
        const std::vector<std::uint8_t> again = Encode(Ran(request.sequence, mode));
        answer.insert(answer.end(), again.begin(), again.end());
      }
      Send(answer);
    } else if (frame->kind == SCRIPT_FRAME::kForget) {
      SCRIPT_FORGET_REQUEST request;
      if (!Decode(payload, request)) return 4;
      if (runModes[request.model] == "forget-hang") helper_program::Hang();
      runModes.erase(request.model);
    } else {
      return 4;
    }
  }
}
