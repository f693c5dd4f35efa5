#pragma once
// The real pointer of a test's virtual display, made as the tests that drive the built zemb with it begin.
#include <gtest/gtest.h>

#include <memory>

#include "virtual_display.h"
#include "x_pointer.h"

namespace zemb_process {

// Makes pointer on the display once the display is up; a fatal failure that says why when either is not there.
inline void ConnectPointer(const VirtualDisplay& display, std::unique_ptr<XTestPointer>& pointer) {
  ASSERT_FALSE(display.Display().empty()) << "the virtual display (Xvfb) did not start; scripts/install-deps.sh "
                                             "installs it\n"
                                          << display.Log();
  pointer = std::make_unique<XTestPointer>(display.Display(), display.Authority().string());
  ASSERT_TRUE(pointer->Ok()) << pointer->Problem();
}

}  // namespace zemb_process
