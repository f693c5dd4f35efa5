#pragma once
// The services of the window engine while no device layer and no signal-path finder are built into the
// program: the library binding starts (so that walls are still built and shown) but every device call
// fails with the code the real layer gives for a device it does not know, and the finder is switched off,
// so no window is ever reported open on devices that nothing drives.
#include "wall/wall_services.h"

// Over the process's resource manager, broadcaster and option manager.
WallServices UnboundWallServices();
