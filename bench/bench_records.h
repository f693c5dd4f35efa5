#pragma once
// The records the benchmarks store, print and parse: signals with two extra values, and display units with
// four inputs (the first fed by two sources) and two outputs in each of their three output lists.
#include <memory>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"

namespace bench {
inline std::shared_ptr<SIGNAL_RESOURCE> MakeSignal(int i) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = "ZEMB_SIGNAL." + std::to_string(i);
  signal->type = restype::kSignal;
  signal->name = "Signal" + std::to_string(i);
  signal->output = 7;
  signal->model = "model";
  signal->extra = {{"AudioChannels", "2"}, {"url", "rtsp://10.0.0.1/stream" + std::to_string(i)}};
  return signal;
}

inline SPATH_INPUT_DYNAMIC MakeInput(int channel, std::vector<SPATH_HEADWATER> sources) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = channel;
  input.support = {sigtype::kVideo, sigtype::kHdmi};
  input.headwater = std::move(sources);
  input.desc = "input " + std::to_string(channel);
  return input;
}

inline SPATH_OUTPUT_STATIC MakeOutput(int channel) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = channel;
  output.support = {sigtype::kHdmi};
  output.availableinput = {1, 2, 3, 4};
  return output;
}

inline std::shared_ptr<CUBE_RESOURCE> MakeUnit(int i) {
  auto unit = std::make_shared<CUBE_RESOURCE>();
  unit->type = restype::kUnit;
  unit->oid = "ZEMB_UNIT." + std::to_string(i);
  unit->name = "Unit" + std::to_string(i);
  unit->model = "cube-model";
  unit->ctrlstring = "COM3";
  unit->index = {i % 10, i / 10};
  unit->extra = {{"ip", "10.0.1." + std::to_string(i)}};
  unit->inport = {MakeInput(1, {{"ZEMB_MATRIX.m", restype::kMatrix, i}, {"ZEMB_SIGNAL.s", restype::kSignal, -1}}),
                  MakeInput(2, {}), MakeInput(3, {}), MakeInput(4, {})};
  unit->outport = {MakeOutput(1), MakeOutput(2)};
  unit->signalchannel = {MakeOutput(1), MakeOutput(2)};
  unit->wndchannel = {MakeOutput(1), MakeOutput(2)};
  return unit;
}
}  // namespace bench
