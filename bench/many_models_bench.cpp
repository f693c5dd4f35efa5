// Many matrix models: how long their scripts take to build on the script processes' lanes, as a start with
// that many models builds them beside the window (each model's own script, one build each, at most about one
// process per processor).
//
// With --fill_store=PATH --models=N [--link=udp|tcp] the program makes a store for the start-up benchmark
// instead (bench/many_models_startup.sh): a chain of N matrices, each of a model of its own, on UDP (or TCP),
// in front of a one-unit wall (tests/app/many_models_store.h); N = 0 is the same store without them.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devctrl/matrix_model_script.h"
#include "many_models_store.h"

namespace {

std::string ModelScript(std::int64_t number) {
  return "void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, string &out code) {"
         " code = '" + std::to_string(number) + ";'; }";
}

void BM_BuildModels(benchmark::State& state) {
  const std::int64_t models = state.range(0);
  for (auto _ : state) {
    CMatrixModelScripts scripts;
    std::vector<std::shared_ptr<CMatrixModelScript>> built;
    for (std::int64_t i = 0; i < models; ++i) {
      built.push_back(scripts.For("Model " + std::to_string(i), MATRIX_SCRIPT_LIMITS{}));
      built.back()->StartBuild(ModelScript(i));
    }
    for (const auto& script : built) {
      if (!script->Built().ok) state.SkipWithError("a script did not build");
    }
  }
  state.SetItemsProcessed(state.iterations() * models);
}
BENCHMARK(BM_BuildModels)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The number after prefix in text, or -1.
int NumberAfter(std::string_view text, std::string_view prefix) {
  int number = -1;
  if (!text.starts_with(prefix)) return -1;
  const auto [end, ec] = std::from_chars(text.data() + prefix.size(), text.data() + text.size(), number);
  return ec == std::errc() && end == text.data() + text.size() ? number : -1;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kFill = "--fill_store=";
  if ((argc == 3 || argc == 4) && std::string_view(argv[1]).starts_with(kFill)) {
    const int models = NumberAfter(argv[2], "--models=");
    if (models < 0) {
      std::fprintf(stderr, "--models takes a number of models\n");
      return 1;
    }
    // The matrices on UDP, or on TCP to a port where nothing listens: a start connects no matrix either way.
    const std::string_view link = argc == 4 ? std::string_view(argv[3]) : "--link=udp";
    if (link != "--link=udp" && link != "--link=tcp") {
      std::fprintf(stderr, "--link takes udp or tcp\n");
      return 1;
    }
    const std::string failure = many_models::MakeStore(std::string(argv[1] + kFill.size()), models,
                                                       link == "--link=tcp" ? "TCP://127.0.0.1:9" : "UDP://127.0.0.1:9", 62);
    if (failure.empty()) return 0;
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
