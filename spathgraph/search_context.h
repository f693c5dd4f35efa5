#pragma once
// The temporary source of a search that starts from a device output: an unnamed signal node, held only
// here, attached to that output for the time of the search. The walk that comes up to the output enters
// the device at that very port, as any hop, and ends at the temporary source, so the device is the first
// hop of every route found (entered and left at the port) and the route's source end is the temporary
// source: type SIGNAL, no name, channel -1, the output's kind.
#include <cstdint>
#include <memory>
#include <set>

#include "spathgraph/links.h"
#include "spathgraph/search_target.h"

class CSPathDevice;

class SearchContext : public SPathSearchTarget {
 public:
  SearchContext(std::shared_ptr<CSPathDevice> device, std::int32_t port);
  // Detaches the temporary source from the output.
  ~SearchContext() override;
  SearchContext(const SearchContext&) = delete;
  SearchContext& operator=(const SearchContext&) = delete;

  // The route ends at the temporary source. The device is reached at no other output: from there the
  // walk could never come back to it.
  Hit Test(spath_port& port, CSPathDevice* node) const override;
  // The device whose output is searched from is never remembered as dead.
  bool IsTargetNode(const CSPathDevice* node) const override { return node && node == device_.get(); }

 private:
  std::shared_ptr<CSPathDevice> device_;
  std::int32_t port_;
  std::shared_ptr<CSPathDevice> source_;
  SPathPortSet endpoints_;
};
