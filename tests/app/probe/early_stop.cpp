// A plug-in preloaded into zemb that raises the signal ZEMB_EARLY_SIGNAL names (its number) from its initialiser,
// which runs while the shared libraries initialise, after the executable's earliest initialisation and before
// its main: a service manager's stop that lands in that gap.
#include <signal.h>

#include <cstdlib>

namespace {

[[gnu::constructor]] void StopWhileLibrariesInitialise() {
  const char* number = std::getenv("ZEMB_EARLY_SIGNAL");
  if (number && *number) ::raise(std::atoi(number));
}

}  // namespace
