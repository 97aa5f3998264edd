// One WebRequest on loopback against a bare libcurl easy transfer of the same URL. Both open a fresh
// connection per call, as WebRequest keeps nothing between calls.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "net/web_client.h"
#include "unit/net/loopback_server.h"

namespace {

// The server is built on the first call and its pointer is never deleted, so it stays up across
// both benchmarks and until exit. It answers /answer with 2048 'x' bytes, the length each
// benchmark checks.
bw::net::testing::LoopbackServer& Server() {
  static auto* server = [] {
    auto* s = new bw::net::testing::LoopbackServer;
    s->server().Get("/answer", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(2048, 'x'), "application/json");
    });
    s->Start();
    return s;
  }();
  return *server;
}

// libcurl write callback: appends each received piece to the std::string given as
// CURLOPT_WRITEDATA and returns the full size, since a smaller return makes libcurl abort the
// transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_WebRequest(benchmark::State& state) {
  const std::string url = Server().Url("/answer");
  for (auto _ : state) {
    bw::net::WebResponse response = bw::net::WebRequest(url);
    if (response.bytes.size() != 2048) state.SkipWithError("unexpected answer");
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_WebRequest)->Unit(benchmark::kMicrosecond);

void BM_BareCurlEasyPerform(benchmark::State& state) {
  const std::string url = Server().Url("/answer");
  // Global init runs once, outside the timed loop.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto _ : state) {
    std::string body;
    // A new easy handle per iteration, cleaned up at its end, so no connection is reused, matching
    // WebRequest.
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy) != CURLE_OK || body.size() != 2048) state.SkipWithError("unexpected answer");
    curl_easy_cleanup(easy);
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_BareCurlEasyPerform)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
