#pragma once
// The hop of a route search: the output port through which the search entered a node, the route step it
// becomes, and the tentative mark of use it keeps on that output. A stamped hop counts one route on its
// output (owned by the hop's input) for as long as it lives; destroying it, or Unstamp, takes the count
// off again. Hops move from level to level and from search to request; they are never copied.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/window_records.h"
#include "spathgraph/links.h"

class CSPathDevice;

class SPATH_HOP {
 public:
  // The hop of the node behind port: oid, type and model of the node, outport = the port, outportoutput =
  // the port's kind, inport -1.
  explicit SPATH_HOP(const spath_port& port);
  // The hop of node at output port.
  SPATH_HOP(const std::shared_ptr<CSPathDevice>& node, std::int32_t port);
  ~SPATH_HOP() { Unstamp(); }
  SPATH_HOP(SPATH_HOP&& other) noexcept;
  SPATH_HOP& operator=(SPATH_HOP&& other) noexcept;
  SPATH_HOP(const SPATH_HOP&) = delete;
  SPATH_HOP& operator=(const SPATH_HOP&) = delete;

  // Marks the output in use, fed from input (taking back an earlier mark first); the hop's inport
  // becomes input.
  void Stamp(std::int32_t input);
  void Unstamp();
  bool IsStamped() const { return stamped_; }

  const spath_port& Port() const { return port_; }
  SPATH_ROUTING routing;

 private:
  spath_port port_;
  bool stamped_ = false;
};

// A list of hops, in the order of the route from the source side; destroying or clearing it takes every
// mark back.
using SPATH_HOP_LIST = std::vector<SPATH_HOP>;

// Moves every hop of from to the end of to.
inline void MoveHops(SPATH_HOP_LIST& from, SPATH_HOP_LIST& to) {
  if (to.empty()) {
    to.swap(from);
    return;
  }
  // Room grows by doubling: a request appends each sink's hops in turn, and room for exactly the hops of
  // each append would move every hop gathered so far once per sink.
  if (to.capacity() < to.size() + from.size()) to.reserve(std::max(to.size() + from.size(), 2 * to.capacity()));
  for (SPATH_HOP& hop : from) to.push_back(std::move(hop));
  from.clear();
}
