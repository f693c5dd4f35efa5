#pragma once
// The work folder: the executable's folder ($ZEMB_WORK_DIR when set), with a trailing "/". Computed on the
// first call and kept for the life of the process.
#include <string>

const std::string& GetWorkFolder();
