#include "spath/device_rule_loader.h"
#include "spath/spath_finder.h"
#include "spathgraph/spath_vistor.h"

// The device rules come from the option file's "IPVIDEO_BOX" item.
void CSPathFinder::LoadRules() { LoadDeviceRules(CSPathVistor::Instance()); }
