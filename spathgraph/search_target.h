#pragma once
// Where a route search ends. The recursive step is one and the same for every search; what differs is how
// it recognises the end of a route (a signal, a device port, a free label-box output, a device that takes
// several signals, a node entered at a given input) and which node a failure must never mark as dead.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/shared_text.h"
#include "spathgraph/search_sets.h"

class CSPathDevice;
class spath_port;

class SPathSearchTarget {
 public:
  enum class Outcome {
    kMiss,    // not here: the search goes on upstream
    kSource,  // the route begins at this port: the source end
    kInside,  // the route begins inside this node, entered at input (it gets a hop, no source end)
    kStop,    // no route through here
  };
  struct Hit {
    Outcome outcome = Outcome::kMiss;
    std::int32_t input = -1;
    std::int32_t kind = 0;
  };

  virtual ~SPathSearchTarget() = default;
  // Tests the output port (or signal) the search has come to; node is the port's node, null for a signal.
  virtual Hit Test(spath_port& port, CSPathDevice* node) const = 0;
  // The node the search looks for is never remembered as dead when a branch through it fails.
  virtual bool IsTargetNode(const CSPathDevice* node) const = 0;
};

// A signal (the source of a window): the given node, or a port that takes the signal's name by its match
// mode; in both cases at the given port, compared as 32-bit patterns (a signal's end is port -1).
class SPathSignalTarget : public SPathSearchTarget {
 public:
  SPathSignalTarget(std::shared_ptr<CSPathDevice> node, std::string signal, std::uint32_t port);
  Hit Test(spath_port& port, CSPathDevice* node) const override;
  bool IsTargetNode(const CSPathDevice* node) const override { return node && node == node_.get(); }

 private:
  std::shared_ptr<CSPathDevice> node_;
  std::string signal_;
  std::uint32_t port_;
  // The signal's record, looked up once per search for the ports that match by kind.
  struct Facts {
    bool found = false;
    std::int32_t kind = 0;
    SharedText model;
  };
  mutable std::optional<Facts> facts_;
};

// One output port of one node (a search from a device output, a fan-out's sibling output).
class SPathPortTarget : public SPathSearchTarget {
 public:
  SPathPortTarget(std::shared_ptr<CSPathDevice> node, std::int32_t port) : node_(std::move(node)), port_(port) {}
  Hit Test(spath_port& port, CSPathDevice* node) const override;
  bool IsTargetNode(const CSPathDevice* node) const override { return node && node == node_.get(); }

 private:
  std::shared_ptr<CSPathDevice> node_;
  std::int32_t port_;
};

// Any label-box output that is not busy (the label-box searches' meeting points).
class SPathLabelBoxTarget : public SPathSearchTarget {
 public:
  explicit SPathLabelBoxTarget(const SPathNodePortSet& busy) : busy_(busy) {}
  Hit Test(spath_port& port, CSPathDevice* node) const override;
  bool IsTargetNode(const CSPathDevice*) const override { return false; }

 private:
  const SPathNodePortSet& busy_;
};

// A device that takes several signals, at an output that is not busy (the multi-source searches'
// meeting points): a decollator is the route's source end; another device is entered at its first input
// that takes several signals and is not in singleInputs (inputs that take one are added there).
class SPathMultiInputTarget : public SPathSearchTarget {
 public:
  SPathMultiInputTarget(const SPathNodePortSet& busy, SPathNodePortSet& singleInputs)
      : busy_(busy), singleInputs_(singleInputs) {}
  Hit Test(spath_port& port, CSPathDevice* node) const override;
  bool IsTargetNode(const CSPathDevice*) const override { return false; }

 private:
  const SPathNodePortSet& busy_;
  SPathNodePortSet& singleInputs_;
};

// A node entered at a given input, through any output that input may feed: the routes from a processor's
// input to its further outputs.
class SPathEnteredNodeTarget : public SPathSearchTarget {
 public:
  SPathEnteredNodeTarget(std::shared_ptr<CSPathDevice> node, std::int32_t input) : node_(std::move(node)), input_(input) {}
  Hit Test(spath_port& port, CSPathDevice* node) const override;
  bool IsTargetNode(const CSPathDevice* node) const override { return node && node == node_.get(); }

 private:
  std::shared_ptr<CSPathDevice> node_;
  std::int32_t input_;
};
