#pragma once
// Records in which the display-unit library binding hands the library's answers to the window engine and the
// operator interface.
#include <cstdint>
#include <string>
#include <vector>

#include "core/channel_records.h"
#include "core/result_pair.h"

// One unit a window covers as the window engine lists it: the unit's column and row, the input its signal
// arrives on, and the engine's per-unit flag.
struct CUBE_UNIT_INPUT_ITEM {
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::int32_t input = 0;
  std::int32_t flag = 0;
};

// One row of the library's model table as the operator interface lists it.
struct CUBE_MODEL_RECORD {
  std::int32_t kind = 255;  // always 255 from the library
  std::string model;
  std::string type;
  std::string link;
  std::string flag;
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
  std::int32_t width = 0;  // pixels
  std::int32_t height = 0;

  friend bool operator==(const CUBE_MODEL_RECORD&, const CUBE_MODEL_RECORD&) = default;
};

// The hardware description of a device.
struct HARDWAREINFO {
  RESULT_PAIR result;
  std::vector<SPATH_INPUT_STATIC> inport;  // input channels: number, signal types, name
  SPATH_OUTPUT_LIST outport;               // output channels: number, signal types, inputs it may take
  std::int32_t x = 0;                      // the unit's grid position
  std::int32_t y = 0;

  virtual ~HARDWAREINFO() = default;
  HARDWAREINFO() = default;
  HARDWAREINFO(const HARDWAREINFO&) = default;
  HARDWAREINFO& operator=(const HARDWAREINFO&) = default;
};

// A display unit's: its versions and its signal and window channels as well.
struct CUBE_HARDWAREINFO : HARDWAREINFO {
  std::string engine;
  std::string mcu;
  std::string fpga;
  std::string flash;
  SPATH_OUTPUT_LIST signalchannel;
  SPATH_OUTPUT_LIST wndchannel;
};
