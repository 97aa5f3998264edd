#include "net/proxy_environment.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "net/web_client.h"

namespace bw::net {
namespace {

using Env = std::map<std::string, std::string>;

struct ProxyCase {
  const char* name;
  std::string scheme, host;
  Env env;
  std::string proxy;  // expected; empty = direct
};

TEST(ProxyFromEnvironment, ChoosesAsCurlDoesAndKeepsLoopbackDirect) {
  const std::string p = "http://proxy.lan:3128";
  const std::string q = "http://other.lan:8080";
  // The scheme's lower-case variable is read first, then HTTPS_PROXY for https, then all_proxy and
  // ALL_PROXY; HTTP_PROXY is not read, and an empty value counts as unset. no_proxy, or NO_PROXY
  // when no_proxy is unset, lists names matched whole or at a dot boundary, ignoring case and
  // leading or trailing dots, as well as '*', addresses and CIDR ranges including IPv6. An IPv4
  // prefix over 32 matches nothing. Loopback hosts (127/8, localhost and names under it, ::1) go
  // direct without any no_proxy entry.
  const ProxyCase cases[] = {
      {"nothing set", "https", "example.com", {}, ""},
      {"http_proxy for http", "http", "example.com", {{"http_proxy", p}}, p},
      {"HTTP_PROXY is not read", "http", "example.com", {{"HTTP_PROXY", p}}, ""},
      {"http_proxy is not for https", "https", "example.com", {{"http_proxy", p}}, ""},
      {"https_proxy", "https", "example.com", {{"https_proxy", p}}, p},
      {"HTTPS_PROXY", "https", "example.com", {{"HTTPS_PROXY", p}}, p},
      {"lower case first", "https", "example.com", {{"https_proxy", p}, {"HTTPS_PROXY", q}}, p},
      {"all_proxy", "http", "example.com", {{"all_proxy", p}}, p},
      {"ALL_PROXY", "https", "example.com", {{"ALL_PROXY", p}}, p},
      {"the scheme's own first", "https", "example.com", {{"https_proxy", p}, {"all_proxy", q}}, p},
      {"empty counts as unset", "https", "example.com", {{"https_proxy", ""}, {"all_proxy", q}}, q},
      {"no_proxy names the host",
       "https",
       "example.com",
       {{"https_proxy", p}, {"no_proxy", "example.com"}},
       ""},
      {"and its sub-domains",
       "https",
       "www.Example.COM",
       {{"https_proxy", p}, {"no_proxy", "example.com"}},
       ""},
      {"not a longer name", "https", "notexample.com", {{"https_proxy", p}, {"no_proxy", "example.com"}}, p},
      {"not a name it begins",
       "https",
       "example.com.evil",
       {{"https_proxy", p}, {"no_proxy", "example.com"}},
       p},
      {"a leading dot", "https", "example.com", {{"https_proxy", p}, {"no_proxy", ".example.com"}}, ""},
      {"a trailing dot", "https", "example.com.", {{"https_proxy", p}, {"no_proxy", "example.com"}}, ""},
      {"a list", "https", "b.org", {{"https_proxy", p}, {"no_proxy", "a.com, b.org,c.net"}}, ""},
      {"NO_PROXY", "https", "example.com", {{"https_proxy", p}, {"NO_PROXY", "example.com"}}, ""},
      {"no_proxy before NO_PROXY",
       "https",
       "example.com",
       {{"https_proxy", p}, {"no_proxy", "other.com"}, {"NO_PROXY", "example.com"}},
       p},
      {"every host", "http", "example.com", {{"http_proxy", p}, {"no_proxy", "*"}}, ""},
      {"an address", "http", "192.168.1.5", {{"http_proxy", p}, {"no_proxy", "192.168.1.5"}}, ""},
      {"an address range", "http", "10.1.2.3", {{"http_proxy", p}, {"no_proxy", "10.0.0.0/8"}}, ""},
      {"outside the range", "http", "11.0.0.1", {{"http_proxy", p}, {"no_proxy", "10.0.0.0/8"}}, p},
      {"a range past 32 bits", "http", "10.1.2.3", {{"http_proxy", p}, {"no_proxy", "10.0.0.0/33"}}, p},
      {"an IPv6 range", "http", "[2001:db8::1]", {{"http_proxy", p}, {"no_proxy", "2001:db8::/32"}}, ""},
      {"IPv6 outside it", "http", "[2001:db9::1]", {{"http_proxy", p}, {"no_proxy", "2001:db8::/32"}}, p},
      {"IPv6 written out",
       "http",
       "[2001:db8:0:0:0:0:0:1]",
       {{"http_proxy", p}, {"no_proxy", "[2001:db8::1]"}},
       ""},
      {"a name is no address", "http", "10.example.com", {{"http_proxy", p}, {"no_proxy", "10.0.0.0/8"}}, p},
      {"127.0.0.1", "http", "127.0.0.1", {{"http_proxy", p}}, ""},
      {"all of 127/8", "https", "127.5.6.7", {{"https_proxy", p}}, ""},
      {"localhost", "http", "LOCALHOST", {{"http_proxy", p}}, ""},
      {"a name under localhost", "http", "app.localhost", {{"http_proxy", p}}, ""},
      {"::1", "https", "[::1]", {{"https_proxy", p}, {"no_proxy", "example.com"}}, ""},
      {"not loopback by its first label", "http", "localhost.example.com", {{"http_proxy", p}}, p},
      {"128.0.0.1 is not loopback", "http", "128.0.0.1", {{"http_proxy", p}}, p},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup returns nullptr for a name the row does not set, as getenv does, so the table
    // stands in for the environment.
    const EnvironmentLookup env = [&c](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(ProxyFromEnvironment(c.scheme, c.host, env), c.proxy);
  }
}

// Sets variables for its lifetime and puts the old values back.
class ScopedEnvironment {
 public:
  // Every listed proxy variable is cleared first, so values inherited from the process cannot
  // change the outcome. The old values are saved for the destructor.
  explicit ScopedEnvironment(const Env& values) {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      const char* old = std::getenv(name);
      // nullopt marks a variable that was unset, so the destructor unsets it rather than setting
      // it empty.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A stand-in for the user's proxy on 127.0.0.1: records each request line and answers "proxied" (a CONNECT
// gets 403, so an https request ends there).
class ProxyStandIn {
 public:
  // The address is zero-filled, so bind gets port 0 and the kernel picks a free port, read back
  // with getsockname. The pipe lets the destructor wake the poll loop. On any failure port_ stays
  // 0, ok() is false and no thread starts.
  ProxyStandIn() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(stop_) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ProxyStandIn() {
    // Writing to the pipe makes poll in Serve return and the loop exit. Without that write, join
    // would wait on a poll with no timeout.
    if (thread_.joinable()) {
      ::write(stop_[1], "x", 1);
      thread_.join();
    }
    // Descriptors that were never opened are still -1 and are skipped.
    for (int fd : {listener_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  bool ok() const { return port_ != 0; }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy made under the lock, since Serve appends from its own thread.
  std::vector<std::string> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void Serve() {
    // Handles one connection at a time: accept, read the head, record its first line, answer and
    // close.
    for (;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      // A poll error or a byte on the stop pipe ends the loop.
      if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::string head;
      char buffer[1024];
      // Reads until the blank line that ends the headers, or until the peer closes. Any body is
      // left unread.
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
      }
      // Everything before the first CRLF, or the whole head if none arrived.
      const std::string line = head.substr(0, head.find("\r\n"));
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(line);
      }
      // A CONNECT is refused with 403 so an https request fails at the tunnel. Any other request
      // gets the 7-byte body "proxied".
      const std::string answer =
          line.starts_with("CONNECT ")
              ? "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
              : "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied";
      ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

TEST(UserProxy, RequestsGoThroughTheEnvironmentsProxyAndLoopbackStaysDirect) {
  ProxyStandIn proxy;
  ASSERT_TRUE(proxy.ok());
  testing::LoopbackServer server;
  server.server().Get("/direct", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("direct", "text/plain");
  });
  server.Start();
  ScopedEnvironment env({{"http_proxy", proxy.Address()}, {"https_proxy", proxy.Address()}});
  CurlWebClient web;

  // The .invalid domain is reserved and does not resolve, so a proxied answer shows the request
  // went through the proxy.
  const WebResponse through = web.WebRequest("http://bridgewick.invalid/doc?x=1", {});
  EXPECT_EQ(through.bytes, "proxied");
  const ComResponse com = web.WebRequestCom("http://bridgewick.invalid/com", {});
  EXPECT_EQ(com.bytes, "proxied");
  // The https request sends CONNECT, gets 403, and so must not end with a 2xx status.
  const WebResponse tunnel = web.WebRequest("https://bridgewick.invalid/", {});
  EXPECT_FALSE(tunnel.status_text.starts_with("2")) << tunnel.status_text;
  const WebResponse direct = web.WebRequest(server.Url("/direct"), {});
  EXPECT_EQ(direct.bytes, "direct");
  const WebResponse by_name =
      web.WebRequest("http://localhost:" + std::to_string(server.port()) + "/direct", {});
  EXPECT_EQ(by_name.bytes, "direct");

  // Exactly three requests reached the proxy, in order: absolute-form targets for the two http
  // requests and host:443 for the tunnel. None of the loopback requests appear.
  EXPECT_EQ(proxy.Seen(), (std::vector<std::string>{"GET http://bridgewick.invalid/doc?x=1 HTTP/1.1",
                                                    "GET http://bridgewick.invalid/com HTTP/1.1",
                                                    "CONNECT bridgewick.invalid:443 HTTP/1.1"}));
}

}  // namespace
}  // namespace bw::net
