// Store answers within their bounds: a 60 MB deeply nested answer is refused by its length at once, a
// deeply nested one within the length at the depth limit; a real list of 999 apps for comparison.
#include "fixtures/store_answers.h"

#include <benchmark/benchmark.h>

#include <string>

#include "store/store_api.h"

namespace {

void Parse(benchmark::State& state, const std::string& answer) {
  bw::store::AnswerRefusal refusal = bw::store::AnswerRefusal::kNone;
  size_t entries = 0;
  for (auto _ : state) {
    entries = bw::store::ParseStoreList(answer, bw::store::kAllAppsCapacity, &refusal).size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["refusal"] = static_cast<double>(refusal);
  state.counters["answer_bytes"] = static_cast<double>(answer.size());
}

void BM_SixtyMegabytesDeep(benchmark::State& state) {
  static const std::string answer(60u << 20, '[');
  Parse(state, answer);
}
BENCHMARK(BM_SixtyMegabytesDeep)->Unit(benchmark::kMicrosecond);

void BM_FourMegabytesDeep(benchmark::State& state) {
  static const std::string answer(4u << 20, '[');
  Parse(state, answer);
}
BENCHMARK(BM_FourMegabytesDeep)->Unit(benchmark::kMicrosecond);

void BM_RealListOf999(benchmark::State& state) {
  static const std::string answer = bw::testing::StoreListAnswer(999);
  Parse(state, answer);
}
BENCHMARK(BM_RealListOf999)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
