#pragma once
// Devices: the matrix family, multi-devices and previews, processors, display units and external
// resource servers.
#include <cstdint>
#include <string>
#include <vector>

#include "core/channel_records.h"
#include "core/geometry.h"
#include "core/lorq_resource.h"
#include "core/resource_items.h"

struct BASE_DEVICE_RESOURCE : LORQ_RESOURCE {
  std::string model;
  std::string ctrlstring;  // control address: serial port or network URL
};

struct LORQ_DEVICE_RESOURCE : BASE_DEVICE_RESOURCE {
  std::int32_t output = 0;  // signal-type code
  std::int32_t inportcount = 0;
  std::int32_t outportcount = 0;
  TEXT_MAP extra;
};

// Multi-devices (0x1002) and previews (0x1008); base of the matrix family.
struct MDEVICE_RESOURCE : LORQ_DEVICE_RESOURCE {
  SPATH_INPUT_LIST inport;
};

struct MATRIX_RESOURCE : MDEVICE_RESOURCE {
  SPATH_OUTPUT_LIST outport;
};

// These carry exactly the matrix's fields; only their class and type code differ.
struct DVS_RESOURCE : MATRIX_RESOURCE {};
struct DISTRIBUTOR_RESOURCE : MATRIX_RESOURCE {};
struct MARK_BOX_RESOURCE : MATRIX_RESOURCE {};

struct NDECOLLATOR_RESOURCE : MATRIX_RESOURCE {
  std::vector<DECOLLATOR_ITEM> decollator;
};

// A display unit.
struct BASE_CUBE_RESOURCE : BASE_DEVICE_RESOURCE {
  std::int32_t row = 0;
  std::int32_t column = 0;
  std::int32_t unitwidth = 0;
  std::int32_t unitheight = 0;
  GRID_POINT index{-1, -1};  // the unit's position on its wall
  std::string engine;  // engine model
  std::string mcu;     // firmware versions
  std::string fpga;
  std::string flash;
  TEXT_MAP extra;
};

struct CUBE_RESOURCE : BASE_CUBE_RESOURCE {
  SPATH_INPUT_LIST inport;
  SPATH_OUTPUT_LIST signalchannel;
  SPATH_OUTPUT_LIST outport;
  SPATH_OUTPUT_LIST wndchannel;
};

struct BASE_PROCESSOR_RESOURCE : BASE_DEVICE_RESOURCE {
  std::int32_t row = 0;
  std::int32_t column = 0;
  std::int32_t unitwidth = 0;  // one display cell
  std::int32_t unitheight = 0;
  GRID_POINT beginindex;  // first and last unit position the processor drives
  GRID_POINT endindex;
  std::string softversion;
  std::string commversion;
  std::vector<PRO_DISPLAY_ITEM> display;
  std::vector<PRO_DISPLAY_ITEM> displaybackup;
  std::vector<std::string> collect;  // addresses ("ip") of collection sources
};

struct PROCESSOR_RESOURCE : BASE_PROCESSOR_RESOURCE {
  SPATH_INPUT_LIST inport;
  SPATH_OUTPUT_LIST outport;
};

// An external resource server (video platform).
struct BASE_3RD_RESOURCE_SERVER : LORQ_RESOURCE {
  std::string model;
};

struct Z3RD_RESOURCE_SERVER : BASE_3RD_RESOURCE_SERVER {
  TEXT_MAP extra;  // "HostIp" holds the server's host address
};
