#pragma once
// The headwater of one route element (a hop or a route's source end), and the generators that find, on a
// list of routes being occupied or released, the element that feeds a given input.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/window_records.h"
#include "spathgraph/headwater.h"
#include "spathgraph/road_refs.h"

class CSPathDevice;

class CInportHeadwater : public ISPathHeadwater {
 public:
  // name refers into the route element, which must outlive the headwater.
  CInportHeadwater(const std::string& name, std::int32_t type, std::int32_t inPort, std::int32_t outPort,
                   std::int32_t inPortSignalType, std::int32_t outPortSignalType, IGenSPathHeadwater* generator);
  // From a hop: its type, ports and kinds.
  CInportHeadwater(const SPATH_ROUTING& hop, IGenSPathHeadwater* generator);
  // From a route's source end: input -1, kind entering 0.
  CInportHeadwater(const SPATH_ROAD_END& source, IGenSPathHeadwater* generator);

  const std::string& GetName() const override { return name_; }
  const std::string* GetModel() override;
  std::int32_t GetType() const override { return type_; }
  std::int32_t GetOutPort() const override { return outPort_; }
  std::int32_t GetInPort() const override { return inPort_; }
  std::int32_t GetInPortSignalType() const override { return inPortSignalType_; }
  std::int32_t GetOutPortSignalType() override;
  ISPathHeadwater* Next() override;
  // The element's node, looked up by name on first use and kept.
  std::shared_ptr<CSPathDevice> GetNode();

 private:
  std::shared_ptr<CSPathDevice> node_;
  const std::string& name_;
  const std::string* model_ = nullptr;
  std::int32_t type_;
  std::int32_t outPort_;
  std::int32_t inPort_;
  std::int32_t outPortSignalType_;
  std::int32_t inPortSignalType_;
  SharedText ownText_;  // a signal's model, looked up here
  IGenSPathHeadwater* generator_;
};

// Searches its route list for the element that feeds (name, port): on the first route whose destination
// is that input, the route's last hop (its source end when it has none); else on the first route that
// has a hop entering that input, the hop before it (the source end for the first hop). Each question is
// answered for its own name and port; every headwater built stays valid until the generator dies.
template <typename RouteList>
class CGenSPathHeadwater : public IGenSPathHeadwater {
 public:
  explicit CGenSPathHeadwater(const RouteList* routes) : routes_(routes) {}
  ISPathHeadwater* GetHeadwater(const std::string& name, std::int32_t port) override;

 private:
  std::unique_ptr<CInportHeadwater> Search(const std::string& name, std::int32_t port);

  const RouteList* routes_;
  std::map<std::pair<std::string, std::int32_t>, std::unique_ptr<CInportHeadwater>> built_;
};

// Roads by value (a window's roads, a search's result).
using CGenSPathHeadwater1 = CGenSPathHeadwater<SPATH_ROAD_LIST>;
// Roads by reference into a window's roads (per-output routes).
using CGenSPathHeadwater2 = CGenSPathHeadwater<SPATH_ROAD_REF_LIST>;
// Pointers to roads held elsewhere.
using CGenSPathHeadwater3 = CGenSPathHeadwater<SPATH_ROAD_PTR_LIST>;

extern template class CGenSPathHeadwater<SPATH_ROAD_LIST>;
extern template class CGenSPathHeadwater<SPATH_ROAD_REF_LIST>;
extern template class CGenSPathHeadwater<SPATH_ROAD_PTR_LIST>;
