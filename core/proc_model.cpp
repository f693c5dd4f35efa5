/*
 * Maps a processor model name to its channels per input port, ignoring case.
 */
#include "core/proc_model.h"

#include "platform/text.h"

int GetProcModelFlag(std::string_view model) {
  using platform::EqualsNoCase;
  constexpr int kChannelsPerPort = 8;
  if (EqualsNoCase(model, "Morvane Zav5500EP") || EqualsNoCase(model, "ZAV-QTX5000") ||
      EqualsNoCase(model, "ZAV-ZOJ517x")) {
    return kChannelsPerPort;
  }
  // Matches inside longer names too, except the one full name excluded below.
  if (platform::FindNoCase(model, "Morvane Zav5") != std::string_view::npos &&
      !EqualsNoCase(model, "Morvane Zav500")) {
    return kChannelsPerPort;
  }
  return 0;
}
