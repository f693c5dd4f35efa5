#pragma once
// A synthetic installation of route searches. At scale k: 4k source matrices of 64 x 64 (inputs 1-48 from
// named signals, 49-64 from IP decoders fed by the IP-video node), 8k wall matrices of 64 x 64 (inputs 1-32
// from the source matrices, 33-64 straight from named signals, outputs 1-48 to display units), 384k display
// units in walls of 24 x 16, and 200k IP signals. Scale 1 is 12 matrices, 384 units and 200 IP sources. The
// devices are resource records turned into descriptions by the finder's builders, in the graph's instance.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "spath/description_builders.h"
#include "spathgraph/search_passes.h"
#include "spathgraph/spath_vistor.h"

namespace bench {

constexpr std::int32_t kColumns = 24;
constexpr std::int32_t kRows = 16;
constexpr std::int32_t kWallUnits = kColumns * kRows;

inline SPATH_INPUT_DYNAMIC Input(std::int32_t number, std::int32_t kind, std::vector<SPATH_HEADWATER> cables = {}) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = number;
  input.support = {kind};
  input.headwater = std::move(cables);
  return input;
}
inline SPATH_OUTPUT_STATIC Output(std::int32_t number, std::int32_t kind, NumberSet available = {}) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = number;
  output.support = {kind};
  output.availableinput = std::move(available);
  return output;
}

inline std::string SignalName(std::int32_t i) { return "ZEMB_SIGNAL.s" + std::to_string(i); }
inline std::string IpSignalName(std::int32_t i) { return "ZEMB_SIGNAL.ip" + std::to_string(i); }
inline std::string SourceMatrix(std::int32_t i) { return "ZEMB_MATRIX.a" + std::to_string(i); }
inline std::string WallMatrix(std::int32_t i) { return "ZEMB_MATRIX.b" + std::to_string(i); }
inline std::string Decoder(std::int32_t i) { return "ZEMB_MATRIX.dec" + std::to_string(i); }
inline std::string Unit(std::int32_t wall, std::int32_t x, std::int32_t y) {
  return "ZEMB_UNIT.w" + std::to_string(wall) + "_" + std::to_string(x) + "_" + std::to_string(y);
}

class Installation {
 public:
  static Installation& At(std::int32_t scale) {
    static std::unique_ptr<Installation> current;
    if (!current || current->scale_ != scale) {
      current.reset();
      current.reset(new Installation(scale));
    }
    return *current;
  }
  std::int32_t Nodes() const { return static_cast<std::int32_t>(CSPathVistor::Instance().Devices().size()); }

 private:
  explicit Installation(std::int32_t scale) : scale_(scale) {
    CSPathVistor& graph = CSPathVistor::Instance();
    graph.ClearGraph();
    graph.Init([this](std::int32_t type, const std::string& oid, std::int32_t, LORQ_RESOURCE_PTR& out) {
      const auto found = signals_.find(oid);
      if (type != restype::kSignal || found == signals_.end()) return RESULT_PAIR{0x2006, result_module::kServer};
      out = found->second;
      return RESULT_PAIR{0, result_module::kServer};
    });
    const std::int32_t sourceMatrices = 4 * scale;
    const std::int32_t wallMatrices = 8 * scale;
    const std::int32_t namedSignals = sourceMatrices * 48;
    for (std::int32_t i = 0; i < namedSignals; ++i) AddSignal(SignalName(i), sigtype::kHdmi);
    AddSignal("ZEMB_SIGNAL.nowhere", sigtype::kHdmi);
    for (std::int32_t i = 0; i < 200 * scale; ++i) AddSignal(IpSignalName(i), sigtype::kIpVideo);

    for (std::int32_t a = 0; a < sourceMatrices; ++a) {
      auto& matrix = Matrix(SourceMatrix(a));
      for (std::int32_t i = 1; i <= 48; ++i) {
        matrix.inport.push_back(Input(i, sigtype::kHdmi, {{SignalName(a * 48 + i - 1), restype::kSignal, -1}}));
      }
      for (std::int32_t i = 49; i <= 64; ++i) {
        const std::int32_t d = a * 16 + i - 49;
        auto& decoder = Matrix(Decoder(d));
        decoder.inport.push_back(Input(1, sigtype::kIpVideo));
        decoder.outport.push_back(Output(1, sigtype::kHdmi));
        matrix.inport.push_back(Input(i, sigtype::kHdmi, {{Decoder(d), restype::kMatrix, 1}}));
      }
      for (std::int32_t o = 1; o <= 64; ++o) matrix.outport.push_back(Output(o, sigtype::kHdmi));
    }
    for (std::int32_t b = 0; b < wallMatrices; ++b) {
      auto& matrix = Matrix(WallMatrix(b));
      for (std::int32_t i = 1; i <= 32; ++i) {
        const std::int32_t g = b * 32 + i - 1;
        matrix.inport.push_back(
            Input(i, sigtype::kHdmi, {{SourceMatrix(g % sourceMatrices), restype::kMatrix, g / sourceMatrices + 1}}));
      }
      for (std::int32_t i = 33; i <= 64; ++i) {
        const std::int32_t s = (b * 32 + i - 33) % namedSignals;
        matrix.inport.push_back(Input(i, sigtype::kHdmi, {{SignalName(s), restype::kSignal, -1}}));
      }
      for (std::int32_t o = 1; o <= 64; ++o) matrix.outport.push_back(Output(o, sigtype::kHdmi));
      for (std::int32_t o = 1; o <= 48; ++o) {
        const std::int32_t unit = b * 48 + o - 1;
        AddUnit(unit / kWallUnits, unit % kWallUnits % kColumns, unit % kWallUnits / kColumns, WallMatrix(b), o);
      }
    }
    // The descriptions as the finder's builders make them from the records.
    SPATH_DESCRIPTION_LIST batch;
    const SPathBuildContext context;
    for (const auto& record : records_) DescriptionBuilders().at(record->type).build(record, batch, context);
    graph.AddMissingDevices(batch);
    graph.AddDevices(batch);
  }

  MATRIX_RESOURCE& Matrix(const std::string& oid) {
    auto matrix = std::make_shared<MATRIX_RESOURCE>();
    matrix->oid = oid;
    matrix->type = restype::kMatrix;
    matrix->model = "MX-64";
    records_.push_back(matrix);
    return *matrix;
  }

  // A display unit with one HDMI input, one signal channel, a loop-out channel and one window channel.
  void AddUnit(std::int32_t wall, std::int32_t x, std::int32_t y, const std::string& matrix, std::int32_t output) {
    auto unit = std::make_shared<CUBE_RESOURCE>();
    unit->oid = Unit(wall, x, y);
    unit->type = restype::kUnit;
    unit->model = "T-707";
    unit->index = {x, y};
    unit->inport.push_back(Input(1, sigtype::kHdmi, {{matrix, restype::kMatrix, output}}));
    unit->signalchannel.push_back(Output(1, sigtype::kHdmi, {1}));
    unit->outport.push_back(Output(0, sigtype::kHdmi, {1}));
    unit->wndchannel.push_back(Output(1, sigtype::kHdmi, {1}));
    records_.push_back(unit);
  }

  void AddSignal(const std::string& oid, std::int32_t kind) {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->oid = oid;
    signal->type = restype::kSignal;
    signal->output = kind;
    signals_[oid] = signal;
  }

  std::int32_t scale_;
  std::map<std::string, LORQ_RESOURCE_PTR, std::less<>> signals_;
  LORQ_RESOURCE_LIST records_;  // the descriptions point into them
};

// The sinks of a block of units of wall 0 (all 384 for the whole wall).
inline SPATH_PORT_KEY_SET Block(std::int32_t columns, std::int32_t rows) {
  SPATH_PORT_KEY_SET sinks;
  for (std::int32_t y = 0; y < rows; ++y) {
    for (std::int32_t x = 0; x < columns; ++x) sinks.insert({Unit(0, x, y), 0, 0});
  }
  return sinks;
}
}  // namespace bench
