#pragma once
// Headwaters: how the rules learn which upstream element feeds an input on a route. A headwater describes
// one element of a route (a hop, or the route's source end) and yields, through Next, the element one hop
// further upstream. The device rules and the input-port rules receive headwaters as arguments that are
// valid only during the call.
#include <cstdint>
#include <string>

class ISPathHeadwater {
 public:
  virtual ~ISPathHeadwater() = default;
  // The element's node name (for a route's source signal, the signal's OID).
  virtual const std::string& GetName() const = 0;
  // The element's model: for a signal its record's model, otherwise its node's model; null when the node
  // or record cannot be found.
  virtual const std::string* GetModel() = 0;
  virtual std::int32_t GetType() const = 0;
  // The output port by which the element feeds the asked input (for a route's source, its channel).
  virtual std::int32_t GetOutPort() const = 0;
  // The element's own input port on the route; -1 at the route's source.
  virtual std::int32_t GetInPort() const = 0;
  // The signal kind entering the element; 0 when not given (and at the route's source).
  virtual std::int32_t GetInPortSignalType() const = 0;
  // The signal kind leaving the element; looked up when not given (0 when nothing is known).
  virtual std::int32_t GetOutPortSignalType() = 0;
  // The element one hop further upstream, or null (always null for a headwater without a generator).
  virtual ISPathHeadwater* Next() = 0;
};

// Finds the headwater that feeds input (name, port) on the routes being occupied or released. The
// generator owns what it hands out; it lives for one occupancy call.
class IGenSPathHeadwater {
 public:
  virtual ~IGenSPathHeadwater() = default;
  virtual ISPathHeadwater* GetHeadwater(const std::string& name, std::int32_t port) = 0;
};
