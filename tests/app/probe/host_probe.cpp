// A plug-in that looks up the host interface in the program it is loaded into, as modules do, and writes
// what it found into the file named by ZEMB_HOST_PROBE_OUT.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "server/host_interface.h"

namespace {

__attribute__((constructor)) void ProbeHostInterface() {
  const char* outPath = std::getenv("ZEMB_HOST_PROBE_OUT");
  if (!outPath) return;
  std::FILE* out = std::fopen(outPath, "w");
  if (!out) return;
  for (const char* name : kHostInterfaceNames) {
    std::fprintf(out, "%s %s\n", name, dlsym(RTLD_DEFAULT, name) ? "found" : "missing");
  }
  // Two calls that need nothing of the running server.
  if (auto convert = reinterpret_cast<void (*)(std::int32_t*)>(dlsym(RTLD_DEFAULT, "LORQConvertAPSignalOut"))) {
    std::int32_t code = 6;
    convert(&code);
    std::fprintf(out, "LORQConvertAPSignalOut(6) %d\n", code);
  }
  if (auto offline = reinterpret_cast<bool (*)()>(dlsym(RTLD_DEFAULT, "IsOffLineDebug"))) {
    std::fprintf(out, "IsOffLineDebug %d\n", offline() ? 1 : 0);
  }
  std::fclose(out);
}

}  // namespace
