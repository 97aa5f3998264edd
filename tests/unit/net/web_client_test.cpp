/*
 * Tests the HTTP client against loopback servers: the header block it builds, numbered status
 * texts for failures, redirects and cookies, charset conversion into UTF-8, and body size limits.
 * It also covers the second entry point WebRequestCom, the UI-thread wait hook, shutdown,
 * deadlines, cancellation and refusal of an unvouched TLS certificate. The fixture's handlers
 * record each request into a shared Seen under a mutex, and LastSeen copies it out under that lock
 * after the client returns. Helper servers hold or trickle their answers, so tests can end
 * requests from outside and then release the server threads.
 */
#include "net/web_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "core/command_runner.h"
#include "core/run_control.h"
#include "loopback_server.h"
#include "net/http_headers.h"

namespace bw::net {
namespace {

using testing::LoopbackServer;

// What the server saw of the last request.
struct Seen {
  std::string method;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent

  // Matches the name exactly as sent, case and all, and the first header with that name wins.
  // <absent> marks a missing header, so an empty value stays distinguishable from none.
  std::string Header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
      if (n == name) return v;
    }
    return "<absent>";
  }
  bool HasHeaderNamed(const std::string& name) const { return Header(name) != "<absent>"; }
};

class WebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each request replaces the previous record outright, so a test must call LastSeen right after
    // the request it cares about.
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      seen_ = Seen{req.method, req.body, {}};
      for (const auto& [name, value] : req.headers) seen_.headers.emplace_back(name, value);
      res.set_content("echo", "text/plain");
    };
    auto& s = server_.server();
    s.Get("/echo", record);
    s.Post("/echo", record);
    s.Put("/echo", record);
    s.Delete("/echo", record);
    s.Options("/echo", record);
    s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/final");
      res.set_content("moved away", "text/plain");
    });
    s.Get("/final",
          [](const httplib::Request&, httplib::Response& res) { res.set_content("final", "text/plain"); });
    s.Get("/cookies", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "a=1; path=/");
      res.set_header("Set-Cookie", "b=2");
      res.set_content("c", "text/plain");
    });
    s.Get("/newcookie", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "b=3; path=/");
      res.set_header("Set-Cookie", "c=deleted; path=/");
      res.set_content("c", "text/plain");
    });
    s.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><meta charset=\"utf-8\">中\xff</html>", "text/html");
    });
    s.Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">caf\xe9",
                      "text/html");
    });
    s.Get("/json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"a\":\"\xe4\xb8\xad\xff\"}", "application/json");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    s.Get("/partial", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;  // breaks the connection after ten of the hundred bytes
        sink.write("0123456789", 10);
        return true;
      });
    });
    // Waits until TearDown sets release_, or ten seconds, so a stalled server thread does not
    // outlive the fixture for long.
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      res.set_content("slow", "text/plain");
    });
    server_.Start();
  }

  // The flag is set under the lock before notifying, so a stalled handler either sees it in its
  // predicate or is woken by the notify, and no wakeup is lost.
  void TearDown() override {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

  Seen LastSeen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  LoopbackServer server_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  Seen seen_;
};

// A port on which nothing listens (bound, then released).
int ClosedPort() {
  // Binding to port 0 lets the kernel pick a free port, and getsockname reads that port back.
  // Closing the socket leaves no listener on it, so a connection there is expected to be refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TEST_F(WebClientTest, FailuresGiveTheirNumberedTexts) {
  struct Case {
    std::string url;
    int timeout;
    std::string status;
  };
  // A URL with no scheme and one with an unsupported scheme both fail at parsing (701). A refused
  // connection fails at sending (711). /stall with a one-second timeout fails while waiting for
  // the answer (712). Every failure gives empty text and headers.
  const Case cases[] = {
      {"127.0.0.1/echo", 0, "701 解析URL地址失败!"},
      {"ftp://127.0.0.1/echo", 0, "701 解析URL地址失败!"},
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", 0, "711 发送请求失败!"},
      {server_.Url("/stall"), 1, "712 服务器未响应!"},
  };
  for (const Case& c : cases) {
    WebRequestOptions options;
    options.timeout_seconds = c.timeout;
    WebResponse r = WebRequest(c.url, options);
    EXPECT_EQ(r.status_text, c.status) << c.url;
    EXPECT_EQ(r.text, "") << c.url;
    EXPECT_EQ(r.headers, "") << c.url;
  }
}

TEST_F(WebClientTest, RequestCarriesTheBuiltHeaderBlock) {
  struct Case {
    std::string name;
    WebRequestOptions options;
    std::string method;
    std::vector<std::pair<std::string, std::string>> expected;  // header name as sent → value
  };
  // Method numbers seen here: 9 and -1 fall back to GET, 1 is POST and 3 is PUT. The other fields
  // add to the default headers or turn them off.
  WebRequestOptions get9, getm1, post, agent, cookie, keep, bare;
  get9.method = 9;
  getm1.method = -1;
  post.method = 1;
  post.post_text = "appid=7";
  agent.extra_headers = "user-agent: X";
  cookie.cookies = "a=1";
  keep.extra_headers = "connection: keep-alive\r\nx-one: 1";
  bare.add_default_headers = false;
  bare.method = 3;
  bare.post_bytes = std::string("\0\1", 2);
  const std::string ie_agent = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
  // Expect is never sent, not even on a POST. A lower-case user-agent among the extra headers
  // replaces the default one. connection: keep-alive is dropped while other extra lines pass with
  // normalised names. With add_default_headers false, no default header is sent at all.
  const Case cases[] = {
      {"method 9",
       get9,
       "GET",
       {{"User-Agent", ie_agent},
        {"Accept", "text/html, application/xhtml+xml, */*"},
        {"Accept-Encoding", "identity"},
        {"Accept-Language", "zh-cn"},
        {"Cache-Control", "no-cache"},
        {"Content-Type", "<absent>"},
        {"Cookie", "<absent>"},
        {"Expect", "<absent>"}}},
      {"method -1", getm1, "GET", {{"Content-Type", "<absent>"}}},
      {"form post",
       post,
       "POST",
       {{"Content-Type", "application/x-www-form-urlencoded"},
        {"Content-Length", "7"},
        {"Expect", "<absent>"}}},
      {"lower-case agent", agent, "GET", {{"User-Agent", "X"}}},
      {"cookie", cookie, "GET", {{"Cookie", "a=1"}}},
      {"keep-alive", keep, "GET", {{"Connection", "<absent>"}, {"X-One", "1"}}},
      {"no defaults",
       bare,
       "PUT",
       {{"User-Agent", "<absent>"}, {"Accept", "<absent>"}, {"Content-Type", "<absent>"}}},
  };
  for (const Case& c : cases) {
    WebResponse r = WebRequest(server_.Url("/echo"), c.options);
    ASSERT_EQ(r.status_text, "200 OK") << c.name;
    Seen seen = LastSeen();
    EXPECT_EQ(seen.method, c.method) << c.name;
    for (const auto& [name, value] : c.expected)
      EXPECT_EQ(seen.Header(name), value) << c.name << ": " << name;
  }
  // The last case's binary post_bytes, NUL included, reach the server intact.
  EXPECT_EQ(LastSeen().body, std::string("\0\1", 2));
  WebRequest(server_.Url("/echo"), agent);
  EXPECT_FALSE(LastSeen().HasHeaderNamed("user-agent"));  // the name went out normalised
}

TEST_F(WebClientTest, ResponsesAreReturnedAsTheRulesSay) {
  WebRequestOptions no_redirect;
  no_redirect.no_redirect = true;
  // With redirects off, the 302's own status, body and Location come back.
  WebResponse r = WebRequest(server_.Url("/redirect"), no_redirect);
  EXPECT_EQ(r.status_text, "302 Found");
  EXPECT_EQ(r.text, "moved away");
  EXPECT_EQ(r.redirect_location, "/final");

  // With redirects followed, only the final response's status, body and head are kept, and
  // redirect_location is empty.
  r = WebRequest(server_.Url("/redirect"));
  EXPECT_EQ(r.status_text, "200 OK");
  EXPECT_EQ(r.text, "final");
  EXPECT_EQ(r.redirect_location, "");
  EXPECT_TRUE(r.headers.starts_with("HTTP/1.1 200 OK\r\n")) << r.headers;
  EXPECT_TRUE(r.headers.ends_with("\r\n\r\n"));
  EXPECT_EQ(r.headers.find("302"), std::string::npos);  // only the final head

  r = WebRequest(server_.Url("/cookies"));
  EXPECT_EQ(r.cookies, "a=1");
  WebRequestOptions with_cookies;
  with_cookies.cookies = "a=1; b=2";
  r = WebRequest(server_.Url("/newcookie"), with_cookies);
  // The cookies sent and those set are merged: b=3 replaces b=2 and comes first, a=1 is carried
  // over, and c=deleted is not kept.
  EXPECT_EQ(r.cookies, "b=3; a=1");

  struct Body {
    std::string path;
    std::string text;
    std::string bytes;
  };
  // text is the body converted to UTF-8 by its declared charset, and bytes is the raw body.
  // Invalid UTF-8 in a utf-8 page becomes U+FFFD, and the Latin-1 é becomes two bytes. A JSON body
  // is left as received, invalid byte included. An error page's body is still returned.
  const Body bodies[] = {
      {"/utf8", "<html><meta charset=\"utf-8\">中\xEF\xBF\xBD</html>",
       "<html><meta charset=\"utf-8\">中\xff</html>"},
      {"/latin1", "<meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">caf\xC3\xA9",
       "<meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">caf\xe9"},
      {"/json", "{\"a\":\"\xe4\xb8\xad\xff\"}", "{\"a\":\"\xe4\xb8\xad\xff\"}"},
      {"/missing", "no such page", "no such page"},
  };
  for (const Body& b : bodies) {
    r = WebRequest(server_.Url(b.path));
    EXPECT_EQ(r.text, b.text) << b.path;
    EXPECT_EQ(r.bytes, b.bytes) << b.path;
    EXPECT_TRUE(r.complete) << b.path;
  }
  // The last body fetched was /missing, whose 404 status text comes back with its body.
  EXPECT_EQ(r.status_text, "404 Not Found");

  // The server breaks the connection after ten of a hundred announced bytes. What arrived is kept,
  // the status stays 200 and complete is false.
  r = WebRequest(server_.Url("/partial"));
  EXPECT_EQ(r.status_text, "200 OK");
  EXPECT_EQ(r.bytes, "0123456789");
  EXPECT_FALSE(r.complete);
}

// Pages in the GBK family come back as UTF-8 whatever their label's spelling; "镕" is in GBK but not in
// GB2312, which pages labelled gb2312 use all the same.
TEST(WebClientCharsetTest, DeclaredChineseCharsetsComeBackAsUtf8) {
  const std::string gbk_body = "\xD6\xD0\xCE\xC4\xE9\x46";  // 中文镕 in code page 936
  const std::string text = "中文镕";
  struct Case {
    std::string head;  // what precedes the body text
    std::string body;
  };
  const Case cases[] = {
      {"<meta charset=\"gbk\">", gbk_body},
      {"<meta charset=GB2312>", gbk_body},
      {"<meta charset=gb18030>", gbk_body},
      {"<meta charset=GBK>", gbk_body},
      {"<meta charset='x-gbk'>", gbk_body},
      {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Gb2312\">", gbk_body},
      {"<meta charset=\"utf-8\">", text},
      {"<meta charset=UTF-8>", text},
  };
  LoopbackServer server;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string page = cases[i].head + cases[i].body;
    server.server().Get("/page" + std::to_string(i), [page](const httplib::Request&, httplib::Response& res) {
      res.set_content(page, "text/html");
    });
  }
  server.Start();
  // Every label spelling in the family converts the GBK bytes, including 镕, which GB2312 lacks.
  // The utf-8 labels leave the text as it is.
  for (size_t i = 0; i < std::size(cases); ++i) {
    WebResponse r = WebRequest(server.Url("/page" + std::to_string(i)));
    EXPECT_EQ(r.text, cases[i].head + text) << cases[i].head;
    EXPECT_EQ(r.bytes, cases[i].head + cases[i].body) << cases[i].head;  // the bytes stay as received
  }
}

// A client with a small limit against bodies on both sides of it, announced by Content-Length, sent in
// chunks, or announced large and never sent (so only the announcement can be what refuses it).
TEST(WebClientLimitTest, BodiesOverTheLimitFailWhole) {
  constexpr size_t kLimit = 1024;
  const std::string fits(kLimit, 'a');
  const std::string over(kLimit + 1, 'b');
  LoopbackServer server;
  auto& s = server.server();
  s.Get("/fits",
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(fits, "text/plain"); });
  s.Get("/over",
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(over, "text/plain"); });
  s.Get("/announced", [](const httplib::Request&, httplib::Response& res) {
    // A Content-Length of 2^40 is announced but only ten bytes are written, so only the header can
    // trigger the refusal.
    res.set_content_provider(size_t{1} << 40, "text/plain",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;
                               sink.write("0123456789", 10);
                               return true;
                             });
  });
  auto chunks = [](int count) {
    return [count](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain",
                                       [count, sent = 0](size_t, httplib::DataSink& sink) mutable {
                                         // sent counts the provider's calls, and after count
                                         // chunks of 256 bytes it ends the stream, so four chunks
                                         // make exactly 1024 bytes.
                                         if (sent++ == count) {
                                           sink.done();
                                           return true;
                                         }
                                         return sink.write(std::string(256, 'c').data(), 256);
                                       });
    };
  };
  s.Get("/chunked-fits", chunks(4));   // 1024 bytes
  s.Get("/chunked-over", chunks(40));  // grows past the limit on the fifth chunk
  server.Start();

  CurlWebClient client(kLimit);
  EXPECT_EQ(client.max_body_bytes(), kLimit);
  EXPECT_EQ(CurlWebClient().max_body_bytes(), kDefaultMaxBodyBytes);
  const std::string refused = "714 响应内容超过大小上限(1024字节)!";
  struct Case {
    std::string path;
    int method;
    std::string status;  // "" = refused
    size_t size;
  };
  // HEAD (method 2) gets a 200 with no bytes even for the oversized page. A refused response keeps
  // no bytes or text and has complete false. WebRequestCom reports the same text as its error,
  // with status code 0.
  const Case cases[] = {
      {"/fits", 0, "200 OK", kLimit},
      {"/chunked-fits", 0, "200 OK", kLimit},
      {"/over", 2, "200 OK", 0},  // HEAD: the announced body is never sent
      {"/over", 0, "", 0},
      {"/announced", 0, "", 0},
      {"/chunked-over", 0, "", 0},
  };
  for (const Case& c : cases) {
    WebRequestOptions options;
    options.method = c.method;
    WebResponse r = client.WebRequest(server.Url(c.path), options);
    EXPECT_EQ(r.status_text, c.status.empty() ? refused : c.status) << c.path;
    EXPECT_EQ(r.bytes.size(), c.size) << c.path;
    EXPECT_EQ(r.text.size(), c.size) << c.path;
    EXPECT_EQ(r.complete, !c.status.empty()) << c.path;

    WebRequestComOptions com_options;
    com_options.method = c.method;
    ComResponse com = client.WebRequestCom(server.Url(c.path), com_options);
    EXPECT_EQ(com.error, c.status.empty() ? refused : "") << c.path;
    EXPECT_EQ(com.bytes.size(), c.size) << c.path;
    EXPECT_EQ(com.status_code, c.status.empty() ? 0 : 200) << c.path;
  }

  // A request may bound its own answer tighter than the client, never looser.
  WebRequestOptions tighter;
  tighter.max_body_bytes = kLimit - 1;
  WebResponse r = client.WebRequest(server.Url("/fits"), tighter);
  EXPECT_EQ(r.status_text, "714 响应内容超过大小上限(1023字节)!");
  EXPECT_TRUE(r.bytes.empty());
  r = client.WebRequest(server.Url("/chunked-fits"), tighter);
  EXPECT_EQ(r.status_text, "714 响应内容超过大小上限(1023字节)!");
  WebRequestOptions looser;
  looser.max_body_bytes = kLimit * 100;
  // A looser per-request limit is held to the client's own 1024, so the chunked body is still
  // refused with the client's text.
  r = client.WebRequest(server.Url("/chunked-over"), looser);
  EXPECT_EQ(r.status_text, refused);
  looser.max_body_bytes = kLimit;
  // A per-request limit equal to the client's lets exactly 1024 bytes through.
  r = client.WebRequest(server.Url("/fits"), looser);
  EXPECT_EQ(r.status_text, "200 OK");
  EXPECT_EQ(r.bytes.size(), kLimit);
}

TEST_F(WebClientTest, SecondClientSetsItsHeadersAndReportsStatus) {
  WebRequestComOptions options;
  options.cookies = "";
  options.method = 1;
  options.post_text = "x=1";
  options.extra_headers = "accept: a/b\r\nconnection: keep-alive\r\nx-two:  2 ";
  // WebRequestCom returns headers without the status line. Extra header values are trimmed of
  // surrounding spaces, so x-two:  2 arrives as 2. accept replaces the default, and connection:
  // keep-alive is dropped. Referer defaults to the request URL, and empty cookies send no Cookie
  // header.
  ComResponse r = WebRequestCom(server_.Url("/echo"), options);
  EXPECT_EQ(r.status_code, 200);
  EXPECT_EQ(r.bytes, "echo");
  EXPECT_FALSE(r.headers.starts_with("HTTP/"));
  EXPECT_NE(r.headers.find("Content-Type: text/plain\r\n"), std::string::npos);
  Seen seen = LastSeen();
  EXPECT_EQ(seen.Header("Accept"), "a/b");
  EXPECT_EQ(seen.Header("X-Two"), "2");
  EXPECT_EQ(seen.Header("Referer"), server_.Url("/echo"));
  EXPECT_EQ(seen.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.Header("Accept-Language"), "zh-cn");
  EXPECT_FALSE(seen.HasHeaderNamed("Cookie"));
  EXPECT_FALSE(seen.HasHeaderNamed("Connection"));

  WebRequestComOptions cookies;
  // A leading Cookie: in the cookies option is stripped before sending, and a single extra header
  // without CR LF still goes out.
  cookies.cookies = "Cookie: a=1";
  cookies.extra_headers = "Referer: r";  // one line, no CR LF
  r = WebRequestCom(server_.Url("/cookies"), cookies);
  EXPECT_EQ(r.cookies, "a=1");
  WebRequestCom(server_.Url("/echo"), cookies);
  EXPECT_EQ(LastSeen().Header("Cookie"), "a=1");
  EXPECT_EQ(LastSeen().Header("Referer"), "r");

  WebRequestComOptions no_redirect;
  no_redirect.no_redirect = true;
  r = WebRequestCom(server_.Url("/redirect"), no_redirect);
  EXPECT_EQ(r.status_code, 302);
  EXPECT_EQ(r.bytes, "moved away");
  r = WebRequestCom("no-scheme");
  EXPECT_EQ(r.bytes, "");
  EXPECT_EQ(r.error, "701 解析URL地址失败!");
}

TEST_F(WebClientTest, UiThreadWaitCallsTheHookOnlyThere) {
  std::atomic<int> calls{0};
  core::SetUiEventHook([&] { ++calls; });
  // The hook was set on this thread. A worker's 200 ms wait never calls it, while the same wait on
  // this thread calls it at least once.
  std::thread worker([&] { EXPECT_EQ(WebRequest(server_.Url("/slow")).text, "slow"); });
  worker.join();
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(WebRequest(server_.Url("/slow")).text, "slow");
  EXPECT_GT(calls.load(), 0);
  // Clearing the hook keeps it from reaching later tests, whose waits would otherwise call into
  // this test's captured counter.
  core::SetUiEventHook({});
}

// A loopback server whose "/held" answers "late" only once the test releases it.
class HeldServer {
 public:
  HeldServer() {
    // Each arrival is counted and announced before the handler blocks, so WaitArrived learns when
    // a request is being held. The handler then waits with no time limit until Release.
    server_.server().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++arrived_;
      wake_.notify_all();
      wake_.wait(lock, [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    // A byte every tenth of a second until released: no step of the exchange ever stalls.
    server_.server().Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      // Each provider call waits 100 ms for release and writes one byte if none came, so data
      // keeps flowing until the test releases it.
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return released_; })) {
          sink.done();
          return true;
        }
        return sink.write("x", 1);
      });
    });
    server_.Start();
  }
  // Releasing in the destructor lets held handlers return before server_ is stopped.
  ~HeldServer() { Release(); }

  std::string Url() const { return server_.Url("/held"); }
  std::string TrickleUrl() const { return server_.Url("/trickle"); }
  // Whether count requests in all have arrived (false when they did not within a broken test's limit).
  bool WaitArrived(int count) {
    std::unique_lock lock(mutex_);
    // arrived_ counts every request over the server's life, not per pass.
    return wake_.wait_for(lock, std::chrono::seconds(30), [&] { return arrived_ == count; });
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  int arrived_ = 0;
  bool released_ = false;
  LoopbackServer server_;  // last: stopped first, while the handler's state still exists
};

// A request whose server never answers must not hold the program's close: the close ends it, on a worker
// and on the UI thread's own wait alike.
TEST(WebClientCloseTest, CloseEndsARequestTheServerHolds) {
  HeldServer server;
  for (const bool ui_thread : {false, true}) {
    SCOPED_TRACE(ui_thread ? "UI thread" : "worker");
    CurlWebClient client;
    auto request = std::async(std::launch::async, [&] {
      if (ui_thread) core::SetUiEventHook([] {});
      WebResponse r = client.WebRequest(server.Url(), {});
      if (ui_thread) core::SetUiEventHook({});
      return r;
    });
    // The server is shared by both passes, so the UI-thread pass waits for the second arrival in
    // all.
    ASSERT_TRUE(server.WaitArrived(ui_thread ? 2 : 1));
    // ShutdownAllRuns with a zero duration has to end the held request. ResetRunsForTesting then
    // restores state so the next pass and later tests can run requests.
    core::ShutdownAllRuns(std::chrono::milliseconds(0));
    const bool ended = request.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    core::ResetRunsForTesting();
    EXPECT_TRUE(ended);
    if (!ended) server.Release();  // so the late request can return and the test end
    if (ended) {
      const WebResponse r = request.get();
      // The ended request must come back incomplete and without the body the server would have
      // sent after release.
      EXPECT_FALSE(r.complete);
      EXPECT_NE(r.text, "late");
    }
  }
}

// A server that trickles its answer never stalls a step; the whole-exchange deadline still ends the request.
TEST(WebClientDeadlineTest, DeadlineEndsAnAnswerTheServerTrickles) {
  HeldServer server;
  CurlWebClient client;
  WebRequestOptions options;
  // timeout_seconds bounds each stall at two seconds, which the trickle never reaches. deadline_ms
  // ends the whole exchange after one second.
  options.timeout_seconds = 2;
  options.deadline_ms = 1000;
  auto request =
      std::async(std::launch::async, [&] { return client.WebRequest(server.TrickleUrl(), options); });
  const bool ended = request.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  server.Release();
  ASSERT_TRUE(ended);
  const WebResponse r = request.get();
  EXPECT_FALSE(r.complete);
  // The head arrived before the deadline, so the status is 200 even though the body was cut short.
  EXPECT_EQ(r.status_text.substr(0, 3), "200");
}

// A cancel token ends its own request only: the other request the server holds stays until it is answered.
TEST(WebClientCancelTest, CancelEndsOnlyItsOwnRequest) {
  for (const bool com : {false, true}) {
    SCOPED_TRACE(com ? "WebRequestCom" : "WebRequest");
    HeldServer server;
    CurlWebClient client;
    core::CancelToken token;
    // Each call gives the body it received, or "" when it failed.
    const auto call = [&](std::optional<core::CancelToken> cancel) {
      if (com) {
        WebRequestComOptions options;
        options.cancel = cancel;
        return client.WebRequestCom(server.Url(), options).bytes;
      }
      WebRequestOptions options;
      options.cancel = cancel;
      return client.WebRequest(server.Url(), options).bytes;
    };
    auto cancelled = std::async(std::launch::async, call, token);
    auto kept = std::async(std::launch::async, call, std::nullopt);
    // Both requests are held by the server before the cancel, so it cannot race a request that was
    // not yet sent.
    ASSERT_TRUE(server.WaitArrived(2));
    token.Cancel();
    EXPECT_EQ(cancelled.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Still held by the server: it cannot have returned.
    EXPECT_NE(kept.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    server.Release();
    EXPECT_EQ(kept.get(), "late");
    // The cancelled call gives empty bytes, while the kept one gets the full body after release.
    EXPECT_EQ(cancelled.get(), "");
  }
}

// A certificate for 127.0.0.1 that nobody vouches for.
struct SelfSigned {
  // Member initialisers run before the constructor body, so the key and certificate exist when it
  // fills them in.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  SelfSigned() {
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TEST(WebClientTlsTest, SelfSignedCertificateIsRefused) {
  SelfSigned identity;
  // The client refuses the certificate during the handshake, so the handler never runs and neither
  // entry point returns any bytes.
  LoopbackServer server(std::make_unique<httplib::SSLServer>(identity.cert, identity.key));
  std::atomic<bool> served{false};
  server.server().Get("/", [&](const httplib::Request&, httplib::Response& res) {
    served = true;
    res.set_content("secret", "text/plain");
  });
  server.Start();
  WebResponse r = WebRequest(server.Url("/", "https"));
  EXPECT_EQ(r.status_text, "711 发送请求失败!");
  EXPECT_EQ(r.text, "");
  EXPECT_FALSE(served.load());
  EXPECT_EQ(WebRequestCom(server.Url("/", "https")).bytes, "");
}

}  // namespace
}  // namespace bw::net
