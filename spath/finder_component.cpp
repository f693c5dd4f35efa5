/*
 * Forwards the server's start and stop to the finder, by default using the objects their Instance
 * calls give.
 */
#include "spath/finder_component.h"

#include "server/resource_mgr.h"
#include "spath/spath_finder.h"

CSPathFinderComponent::CSPathFinderComponent()
    : CSPathFinderComponent(CSPathFinder::Instance(), CLORQResourceMgr::Instance()) {}

RESULT_PAIR CSPathFinderComponent::Init() { return finder_.Init(manager_); }

void CSPathFinderComponent::Uninit() {
  if (finder_.IsEnabled()) finder_.Uninit();
}
