// JsonDocument against nlohmann::json: parse a 1 MiB app-store answer, then read the list count and three
// texts of every entry, as the store pages do.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "net/json_document.h"

namespace {

std::string StoreAnswer(size_t target_bytes, int* entries) {
  std::string text = R"({"code":200,"msg":"ok","data":{"page":1,"list":[)";
  int n = 0;
  while (text.size() < target_bytes) {
    if (n > 0) text += ",";
    std::string id = std::to_string(10000 + n);
    text +=
        R"({"appid":")" + id + R"(","name":"\u5de5\u5177 )" + id + R"(","package":"com.example.app)" + id +
        R"(","version":"2.)" + std::to_string(n % 17) + R"(.0","versioncode":)" + std::to_string(200 + n) +
        R"(,"size":"12.5MB","downloads":)" + std::to_string(n * 37) +
        R"(,"rating":4.5,"free":true,"icon":"https:\/\/store.example\/icons\/)" + id +
        R"(.png","tags":["\u5de5\u5177","\u6548\u7387"],"desc":"A handy tool for everyday work, number )" +
        id + R"(.","updated":"2024-05-01 12:00:00"})";
    ++n;
  }
  text += "]}}";
  *entries = n;
  return text;
}

// Function-local statics build the 1 MiB answer once, outside any timed loop, so both benchmarks
// parse the same text.
const std::string& Answer(int* entries) {
  static int count = 0;
  static const std::string text = StoreAnswer(1 << 20, &count);
  *entries = count;
  return text;
}

void BM_JsonDocument(benchmark::State& state) {
  int entries = 0;
  const std::string& text = Answer(&entries);
  size_t checksum = 0;
  for (auto _ : state) {
    // A fresh document each iteration puts the whole parse inside the timing.
    bw::net::JsonDocument doc;
    doc.Reset();
    doc.Parse(text);
    int count = doc.GetCount("data.list");
    for (int i = 0; i < count; ++i) {
      // Every lookup builds its own path string, such as "data.list[3].name", and that cost is
      // measured too.
      std::string base = "data.list[" + std::to_string(i) + "].";
      checksum += doc.GetText(base + "appid", true).size();
      checksum += doc.GetText(base + "name", true).size();
      checksum += doc.GetText(base + "icon", true).size();
    }
    benchmark::DoNotOptimize(checksum);
  }
  // Each iteration counts the whole answer, so the reported rate is parse plus reads over the
  // text's size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["entries"] = entries;
}
BENCHMARK(BM_JsonDocument)->Unit(benchmark::kMillisecond);

void BM_NlohmannJson(benchmark::State& state) {
  int entries = 0;
  const std::string& text = Answer(&entries);
  size_t checksum = 0;
  for (auto _ : state) {
    // With no callback and exceptions off, bad input yields a discarded value instead of a throw.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    const nlohmann::json& list = doc["data"]["list"];
    size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
      const nlohmann::json& entry = list[i];
      // get<std::string> returns a string per field, like GetText; summing lengths into checksum,
      // kept by DoNotOptimize, stops the reads being dropped.
      checksum += entry["appid"].get<std::string>().size();
      checksum += entry["name"].get<std::string>().size();
      checksum += entry["icon"].get<std::string>().size();
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["entries"] = entries;
}
BENCHMARK(BM_NlohmannJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
