#include "spath/spath_finder.h"

// The device rules come from the option file's "IPVIDEO_BOX" item; until they are read, no device
// limits the IP-video routes it feeds.
void CSPathFinder::LoadRules() {}
