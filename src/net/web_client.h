// The program's HTTP client: WebRequest for every caller, WebRequestCom for the cloud-drive exchange. Both
// are synchronous, always verify server certificates, and never throw; a call made on the UI thread keeps
// the UI responsive through the network UI-event hook (core/command_runner.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/run_control.h"

namespace bw::net {

// The default limit on a response body: documents (pages, JSON answers) stay far below it; files are
// downloaded by the download tool, not by this client.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{64} << 20;

struct WebRequestOptions {
  int method = 0;             // index into GET, POST, HEAD, PUT, OPTIONS, DELETE, TRACE, CONNECT
  std::string post_text;      // body, sent as its bytes
  std::string cookies;        // name=value items, or a whole "Cookie:" line
  std::string extra_headers;  // extra request lines, CR LF separated
  bool no_redirect = false;   // return a redirect answer instead of following it
  std::string server_user, server_password;  // basic authentication with the server
  std::string proxy;                         // host:port; empty = the user's (https_proxy, …) or direct
  std::string proxy_user, proxy_password;    // basic authentication with the proxy
  int timeout_seconds = 0;                   // per step (resolve, connect, send, receive); 0 or less = 30
  // The whole exchange, redirects included, however the server trickles; 0 or less = no limit beyond the
  // steps'. A body cut short by it comes back incomplete.
  int deadline_ms = 0;
  bool merge_cookies = true;  // fold `cookies` into the returned cookies
  bool add_default_headers = true;
  std::string post_bytes;  // body as bytes; wins over post_text when not empty
  bool normalise_header_names = true;
  // Cancelling it ends this request (within about a second) as the close ends every request; it fails as a
  // broken exchange would.
  std::optional<core::CancelToken> cancel;
  // A tighter bound on this answer's body than the client's own (0 = the client's): a longer body fails as
  // the client's limit makes it fail.
  std::size_t max_body_bytes = 0;
};

struct WebResponse {
  std::string text;               // body as UTF-8 text when the page declares a charset; else the bytes
  std::string bytes;              // body exactly as received
  std::string cookies;            // cookies the answer set (merged with the sent ones, see options)
  std::string headers;            // raw head of the final answer, status line first
  std::string redirect_location;  // value of the answer's Location header
  std::string status_text;        // "200 OK", "404 Not Found", …, or a numbered failure message (700–714)
  bool complete = false;          // false when the body broke off (the partial body is still returned)
};

struct WebRequestComOptions {
  int method = 0;
  std::string post_text;
  std::optional<std::string> cookies;  // when given (even empty) it is sent as the Cookie header
  std::string extra_headers;
  bool no_redirect = false;
  std::string post_bytes;   // wins over post_text when not empty
  std::string proxy;        // as WebRequestOptions::proxy
  int timeout_seconds = 0;  // -1: connect 60 s, send and receive 30 s; 0 or less otherwise: 15
  std::string proxy_user, proxy_password;
  int proxy_auth_header = 1;  // 1: the credentials are the proxy's; 0: the server's
  bool merge_cookies = true;
  bool add_default_headers = true;
  bool normalise_header_names = true;
  std::optional<core::CancelToken> cancel;  // as WebRequestOptions::cancel
};

struct ComResponse {
  std::string bytes;  // body; empty when the request failed
  std::string cookies;
  std::string headers;  // response header lines without the status line
  int status_code = 0;
  std::string error;  // empty when the exchange finished; else the numbered failure text (as WebRequest's)
};

// The HTTP client interface, passed to whoever talks HTTP so tests can substitute a recorder.
class WebClient {
 public:
  virtual ~WebClient() = default;
  virtual WebResponse WebRequest(std::string_view url, const WebRequestOptions& options) = 0;
  virtual ComResponse WebRequestCom(std::string_view url, const WebRequestComOptions& options) = 0;
};

// The real client on libcurl. max_body_bytes bounds every response body, so a hostile server cannot exhaust
// memory: a body that declares or reaches more fails as a whole ("714 …" in WebRequest's status text with
// empty text and bytes; empty bytes and the same text in error from WebRequestCom), never truncated.
class CurlWebClient final : public WebClient {
 public:
  explicit CurlWebClient(std::size_t max_body_bytes = kDefaultMaxBodyBytes)
      : max_body_bytes_(max_body_bytes) {}

  WebResponse WebRequest(std::string_view url, const WebRequestOptions& options) override;
  ComResponse WebRequestCom(std::string_view url, const WebRequestComOptions& options) override;

  std::size_t max_body_bytes() const { return max_body_bytes_; }

 private:
  WebResponse Request(std::string_view url, const WebRequestOptions& options) const;
  ComResponse RequestCom(std::string_view url, const WebRequestComOptions& options) const;

  std::size_t max_body_bytes_;
};

// The client every feature uses unless given another one.
WebClient& DefaultWebClient();

// Shorthands on DefaultWebClient(), named as the rest of the program knows them.
WebResponse WebRequest(std::string_view url, const WebRequestOptions& options = {});
ComResponse WebRequestCom(std::string_view url, const WebRequestComOptions& options = {});

}  // namespace bw::net
