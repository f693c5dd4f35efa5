#include "server/default_options.h"

RESULT_PAIR SetDefaultOptions() { return {0, 0x10001}; }
void ReleaseDefaultOptions() {}
bool IsOffLineDebugEnabled() { return false; }
