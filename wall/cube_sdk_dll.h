#pragma once
// The display-unit library as the wall engine calls it, through the device layer's binding of its function
// table. The binding is plugged in at start-up (WallServices); tests put a recorder in its place.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/result_item.h"
#include "core/result_pair.h"

// A unit cell as the library takes it: one byte each.
struct CUBE_CELL {
  std::uint8_t row = 0;
  std::uint8_t column = 0;

  friend bool operator==(const CUBE_CELL&, const CUBE_CELL&) = default;
};

using CUBE_RECORD_LIST = std::vector<std::shared_ptr<const CUBE_RESOURCE>>;

class ICubeSDKDll {
 public:
  virtual ~ICubeSDKDll() = default;
  // Binds the library's table and starts the library with the service addresses of the options "KELTO"
  // and "HESTRA". A code other than 0 stops the wall manager's initialisation.
  virtual RESULT_PAIR Open() = 0;
  // The library's uninitialisation entry, when the table is bound.
  virtual void Uninit() = 0;
  // (Re)creates the library's record of a wall with its units; sync is the synchronisation start cell.
  virtual RESULT_PAIR AddCubeWall(const CUBE_RECORD_LIST& units, const std::string& wallOid, std::int32_t rows,
                                  std::int32_t columns, CUBE_CELL sync) = 0;
  virtual RESULT_PAIR RemoveCubeWall(const std::string& wallOid) = 0;
  // Closes every window the units of the wall show (not batched); the item is tagged "CloseLspWnd".
  virtual RESULT_PAIR CloseAllLspWnd(RESULT_ITEM& item, const std::string& wallOid) = 0;
};
