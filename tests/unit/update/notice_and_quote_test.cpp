/*
 * Tests the risk notice and the daily quote, both read from web services through CurlWebClient.
 * ParseRiskNotice accepts only the exact key "Status" with the exact values "disable" or
 * "warning", and takes the text member that matches. FetchRiskNotice treats a 404, a refused
 * connection or an answer that outlasts its deadline as no notice. LoadDailyQuote picks a quote
 * service from the ninth startup line and falls back to that service's own line when the answer is
 * empty or the service is unreachable.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "fixtures/reference_server.h"
#include "update/daily_quote.h"
#include "update/risk_notice.h"

namespace bw::update {
namespace {

TEST(ParseRiskNotice, OnlyExactStatusesGiveANotice) {
  struct Case {
    const char* body;
    RiskNotice notice;
  };
  // Case, spelling, a trailing space or a lower-case key each turn the body into an empty notice,
  // as do non-JSON and empty bodies.
  const Case cases[] = {
      {R"({"Status":"disable","disableText":"停用","warningText":"w"})", {RiskLevel::kDisable, "停用"}},
      {R"({"Status":"warning","disableText":"d","warningText":"注意"})", {RiskLevel::kWarning, "注意"}},
      {R"({"Status":"Disable","disableText":"停用"})", {}},
      {R"({"Status":"WARNING","warningText":"w"})", {}},
      {R"({"Status":"normal"})", {}},
      {R"({"status":"disable"})", {}},
      {R"({"Status":"disable "})", {}},
      {"not json", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(ParseRiskNotice(c.body), c.notice);
  }
}

TEST(FetchRiskNotice, ReadsTheServerAndTreatsFailuresAsNoNotice) {
  testing::ReferenceServer server;
  net::CurlWebClient web;
  // Nothing has been Put yet, so the server answers 404.
  EXPECT_EQ(FetchRiskNotice(server.Url(), web), RiskNotice{});  // 404
  server.Put("riskcontrol.json", R"({"Status":"warning","warningText":"请尽快升级"})");
  EXPECT_EQ(FetchRiskNotice(server.Url(), web), (RiskNotice{RiskLevel::kWarning, "请尽快升级"}));
  EXPECT_EQ(FetchRiskNotice("http://127.0.0.1:1", web), RiskNotice{});  // nobody listening
}

// Device work waits on the notice: a server that trickles its answer a byte at a time (no step ever
// stalls) still gives no notice once the whole fetch's deadline has passed.
TEST(FetchRiskNotice, ATricklingAnswerIsNoNoticeOnceItsDeadlinePasses) {
  // Each chunk waits up to 100 ms for release, then sends data: first the 36-byte start of a JSON
  // object, then one space at a time. The body never completes, yet no read ever stalls for long.
  std::mutex mutex;
  std::condition_variable wake;
  bool released = false;
  httplib::Server server;
  server.Get("/riskcontrol.json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [&](size_t offset, httplib::DataSink& sink) {
      std::unique_lock lock(mutex);
      if (wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return released; })) {
        sink.done();
        return true;
      }
      return offset == 0 ? sink.write(R"({"Status":"disable","disableText":")", 36) : sink.write(" ", 1);
    });
  });
  // The port is chosen at bind time, so the request URL is built from the returned number.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  net::CurlWebClient web;
  auto fetch = std::async(std::launch::async,
                          [&] { return FetchRiskNotice("http://127.0.0.1:" + std::to_string(port), web); });
  // The 60-second wait only catches a fetch that never returns; the notice itself must end sooner.
  const bool ended = fetch.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  wake.notify_all();
  server.stop();
  serving.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(fetch.get(), RiskNotice{});
}

// Ten "x=y" lines, with the ninth (index 8) holding the aWord setting.
std::vector<std::string> StartupLines(const std::string& a_word_line) {
  std::vector<std::string> lines(10, "x=y");
  lines[8] = a_word_line;
  return lines;
}

TEST(LoadDailyQuote, ReadsTheChosenServiceOrItsFallbackLine) {
  testing::ReferenceServer server;
  const UpdateEndpoints endpoints{"", "", server.Url("/hitokoto.json"), server.Url("/rechrd.json")};
  net::CurlWebClient web;
  struct Case {
    const char* a_word_line;
    const char* empty_answer;
    const char* real_answer;
  };
  // Hitokoto reads the "hitokoto" member and Rechrd reads "value", each with its own fallback
  // line. An unknown or empty setting uses the Hitokoto endpoint but a third fallback line.
  const Case cases[] = {
      {"aWord=Hitokoto", "刷机千万条，备份第一条。新机不备份，你流两行泪。", "一言的句子"},
      {"aWord=Rechrd", "将军，我想你了", "a value line"},
      {"aWord=Other", "人生的道路虽然漫长，但紧要处往往只有几步。", "一言的句子"},
      {"aWord=", "人生的道路虽然漫长，但紧要处往往只有几步。", "一言的句子"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a_word_line);
    server.Put("hitokoto.json", "");
    server.Put("rechrd.json", "");
    EXPECT_EQ(LoadDailyQuote(StartupLines(c.a_word_line), endpoints, web), c.empty_answer);
    server.Put("hitokoto.json", R"({"hitokoto":"一言的句子","value":"wrong member"})");
    server.Put("rechrd.json", R"({"value":"a value line","hitokoto":"wrong member"})");
    EXPECT_EQ(LoadDailyQuote(StartupLines(c.a_word_line), endpoints, web), c.real_answer);
  }
}

// Only an empty answer gives the fallback. A non-empty answer lacking the member, or not JSON at
// all, gives an empty quote.
TEST(QuoteFromAnswer, AnAnswerWithoutTheMemberShowsNothing) {
  const QuoteService service{"", "hitokoto", "fallback"};
  EXPECT_EQ(QuoteFromAnswer(service, R"({"other":"x"})"), "");
  EXPECT_EQ(QuoteFromAnswer(service, "<html>"), "");
  EXPECT_EQ(QuoteFromAnswer(service, ""), "fallback");
}

// Port 1 refuses the connection, and the Rechrd fallback line is returned.
TEST(LoadDailyQuote, AServiceThatCannotBeReachedGivesTheFallbackLine) {
  const UpdateEndpoints endpoints{"", "", "http://127.0.0.1:1/", "http://127.0.0.1:1/"};
  net::CurlWebClient web;
  EXPECT_EQ(LoadDailyQuote(StartupLines("aWord=Rechrd"), endpoints, web), "将军，我想你了");
}

}  // namespace
}  // namespace bw::update
