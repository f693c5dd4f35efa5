#pragma once
// The rule maker the program's finder hands to its description builders.
#include "spath/build_context.h"

SPathInportRuleMaker ProgramInportRuleMaker();
