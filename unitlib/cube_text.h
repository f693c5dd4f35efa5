#pragma once
// Moved to the protocol library, which the library's units share; kept so that older includes still build.
#include "unitproto/cube_text.h"
