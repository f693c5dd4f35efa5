#pragma once
// The device layer as the signal path needs it: the processor manager and the display-unit library,
// reached through interfaces that the device layer registers at start-up. Until it does, the answers are
// those of a manager without processors and a library without units.
#include <cstdint>
#include <string>

#include "core/result_pair.h"

class ISPathProcessorMgr {
 public:
  virtual ~ISPathProcessorMgr() = default;
  // Binds the processor (its OID) to the plug-in of its model and connects it with the control text.
  virtual RESULT_PAIR AddProcessor(const std::string& model, const std::string& name, const std::string& control) = 0;
  virtual void RemoveProcessor(const std::string& name) = 0;
  // Channels the processor's plug-in reports for a port; 1 when no plug-in serves the name.
  virtual std::int32_t GetChannelCounts(const std::string& name, std::int32_t port) = 0;
};

class ISPathCubeLibrary {
 public:
  virtual ~ISPathCubeLibrary() = default;
  // The second word of the unit's resolution information for one channel (flag 1: an interface input,
  // 0: a loop output); 1 when the library fills nothing.
  virtual std::int32_t GetCubeResolutionInfo(const std::string& unit, std::int32_t flag, std::uint8_t channel) = 0;
};

// Registration (null restores the default answers). Safe from any thread; the objects must outlive their
// registration.
void SetSPathProcessorMgr(ISPathProcessorMgr* manager);
void SetSPathCubeLibrary(ISPathCubeLibrary* library);
// The registered services, or defaults that answer as described above.
ISPathProcessorMgr& SPathProcessorMgr();
ISPathCubeLibrary& SPathCubeLibrary();
