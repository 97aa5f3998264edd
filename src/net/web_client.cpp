/*
 * CurlWebClient turns either option set into a TransferRequest, runs it through RunTransfer and
 * maps the TransferResult back into a response. The public methods wrap Request and RequestCom in
 * catch-alls, so callers only ever see failure text. The two paths differ. Request keeps the
 * status line, Location and a partial body. RequestCom builds its headers through HeaderSet, drops
 * the status line and reports any unfinished stage in error. DefaultWebClient is a process-wide
 * instance that is never destroyed.
 */
#include "net/web_client.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/command_runner.h"
#include "core/text.h"
#include "net/http_headers.h"
#include "net/http_transfer.h"

namespace bw::net {

namespace {

constexpr int kWebRequestDefaultTimeoutMs = 30000;
constexpr int kComDefaultTimeoutMs = 15000;
constexpr long kComObjectConnectMs = 60000;  // the request object's own limits, kept with timeout -1
constexpr long kComObjectIdleS = 30;
constexpr const char* kNoHttpText = "700 当前系统不支持WinHttp服务!";
constexpr const char* kBadUrlText = "701 解析URL地址失败!";

// kDone and any unlisted stage give empty text; the size limit is spelt into the 714 message.
std::string FailureText(TransferStage stage, std::size_t max_body_bytes) {
  switch (stage) {
    case TransferStage::kSetupSession:
      return "702 创建WinHttp会话失败!";
    case TransferStage::kSetupTimeouts:
      return "705 设置超时时间失败!";
    case TransferStage::kSetupConnection:
      return "703 创建WinHttp连接失败!";
    case TransferStage::kSetupRequest:
      return "704 创建WinHttp请求失败!";
    case TransferStage::kSetupCredentials:
      return "707 设置代理凭证失败!";
    case TransferStage::kSetupRedirects:
      return "709 重定向设置失败!";
    case TransferStage::kSetupHeaders:
      return "710 设置协议头失败!";
    case TransferStage::kSending:
      return "711 发送请求失败!";
    case TransferStage::kWaiting:
      return "712 服务器未响应!";
    case TransferStage::kReading:
      return "713 读取数据失败!";
    case TransferStage::kBodyTooLarge:
      return "714 响应内容超过大小上限(" + std::to_string(max_body_bytes) + "字节)!";
    case TransferStage::kDone:
      break;
  }
  return {};
}

// The status line after its protocol token: "200 OK" from "HTTP/1.1 200 OK".
std::string StatusText(std::string_view head) {
  // With no CRLF, find gives npos and the whole head counts as the line; a line with no space
  // gives empty text.
  std::string_view line = head.substr(0, head.find("\r\n"));
  size_t space = line.find(' ');
  return space == std::string_view::npos ? std::string() : std::string(line.substr(space + 1));
}

void SetTimeouts(TransferRequest& request, long milliseconds) {
  request.connect_timeout_ms = milliseconds;
  // The idle limit is rounded up to whole seconds, so 1500 ms gives 2 s and 30000 ms gives 30 s.
  request.idle_timeout_s = (milliseconds + 999) / 1000;
}

// Request headers set one by one, a later one replacing an earlier one of the same name; an empty value
// removes the header.
class HeaderSet {
 public:
  // Names match case-insensitively; a match keeps its first spelling and place but takes the new
  // value, and an entry emptied this way stays stored but is skipped by Lines.
  void Set(std::string name, std::string value) {
    if (name.empty()) return;
    std::string key = core::AsciiLower(name);
    for (auto& entry : entries_) {
      if (core::AsciiLower(entry.first) == key) {
        entry.second = std::move(value);
        return;
      }
    }
    entries_.emplace_back(std::move(name), std::move(value));
  }
  // "Name: value" for one line; name and value trimmed.
  void SetLine(std::string_view line) {
    // Only the first colon splits, so "Host: a:8080" gives the name Host and the value "a:8080".
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    Set(std::string(core::Trim(line.substr(0, colon))), std::string(core::Trim(line.substr(colon + 1))));
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& [name, value] : entries_) {
      if (!value.empty()) lines.push_back(name + ": " + value);
    }
    return lines;
  }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace

WebResponse CurlWebClient::WebRequest(std::string_view url_text, const WebRequestOptions& options) {
  try {
    return Request(url_text, options);
  } catch (...) {  // memory ran out somewhere: report it as a failed read, never throw
    WebResponse response;
    response.status_text = FailureText(TransferStage::kReading, max_body_bytes_);
    return response;
  }
}

ComResponse CurlWebClient::WebRequestCom(std::string_view url_text, const WebRequestComOptions& options) {
  try {
    return RequestCom(url_text, options);
  } catch (...) {
    ComResponse response;
    response.error = FailureText(TransferStage::kReading, max_body_bytes_);
    return response;
  }
}

WebResponse CurlWebClient::Request(std::string_view url_text, const WebRequestOptions& options) const {
  WebResponse response;
  if (!HttpAvailable()) {
    response.status_text = kNoHttpText;
    return response;
  }
  TransferRequest request;
  if (!ParseHttpUrl(std::string(url_text), &request.url)) {
    response.status_text = kBadUrlText;
    return response;
  }
  request.verb = HttpMethodName(options.method);
  // Non-empty post_bytes wins over post_text.
  request.body = options.post_bytes.empty() ? options.post_text : options.post_bytes;
  const std::string block =
      BuildWebRequestHeaders(options.extra_headers, options.cookies, options.method,
                             options.add_default_headers, options.normalise_header_names);
  for (std::string_view line : core::SplitLines(block)) request.headers.emplace_back(line);
  request.follow_redirects = !options.no_redirect;
  // timeout_seconds 5 gives 5000 ms; zero or negative falls back to 30000 ms.
  SetTimeouts(request,
              options.timeout_seconds > 0 ? options.timeout_seconds * 1000L : kWebRequestDefaultTimeoutMs);
  // A negative deadline becomes 0, which means no overall limit.
  request.total_timeout_ms = std::max(options.deadline_ms, 0);
  request.proxy = options.proxy;
  // Credentials are passed on only when both user and password are given; a user alone is ignored.
  if (!options.server_user.empty() && !options.server_password.empty()) {
    request.server_user = options.server_user;
    request.server_password = options.server_password;
  }
  if (!options.proxy_user.empty() && !options.proxy_password.empty()) {
    request.proxy_user = options.proxy_user;
    request.proxy_password = options.proxy_password;
  }
  // The per-request limit can only tighten: 1 MB against the client's 64 MB stays 1 MB, while 100
  // MB is cut to 64 MB.
  request.max_body_bytes =
      options.max_body_bytes != 0 ? std::min(options.max_body_bytes, max_body_bytes_) : max_body_bytes_;
  request.cancel = options.cancel;

  TransferResult result = RunTransfer(request);
  // A body broken off while reading still counts as an answer: headers and the partial body come
  // back with complete left false.
  if (result.stage != TransferStage::kDone && result.stage != TransferStage::kReading) {
    response.status_text = FailureText(result.stage, request.max_body_bytes);
    return response;
  }
  response.headers = std::move(result.header_block);
  response.status_text = StatusText(response.headers);
  const std::vector<std::string_view> lines = core::SplitLines(response.headers);
  response.cookies = ExtractSetCookies(lines);
  for (std::string_view line : lines) {
    // Matches "location: " in any case; when several Location lines are present, the last one
    // wins.
    if (line.size() >= 10 && core::AsciiLower(line.substr(0, 10)) == "location: ") {
      response.redirect_location = std::string(line.substr(10));
    }
  }
  if (options.merge_cookies && !options.cookies.empty()) {
    response.cookies = MergeCookies(options.cookies, response.cookies);
  }
  response.complete = result.stage == TransferStage::kDone;
  response.text = BodyText(result.body);
  response.bytes = std::move(result.body);
  // Only a successful or partial answer reaches the UI hook; the failure returns above skip it.
  core::CallUiEventHook();
  return response;
}

ComResponse CurlWebClient::RequestCom(std::string_view url_text, const WebRequestComOptions& options) const {
  ComResponse response;
  TransferRequest request;
  if (!HttpAvailable()) {
    response.error = kNoHttpText;
    return response;
  }
  if (!ParseHttpUrl(std::string(url_text), &request.url)) {
    response.error = kBadUrlText;
    return response;
  }
  // Unlike Request, there is no per-request tightening; the client's own limit always applies.
  request.max_body_bytes = max_body_bytes_;
  request.cancel = options.cancel;
  request.verb = HttpMethodName(options.method);
  request.body = options.post_bytes.empty() ? options.post_text : options.post_bytes;
  request.follow_redirects = !options.no_redirect;
  // -1 selects fixed limits of 60 s to connect and 30 s idle; any other value below 1 means 15000
  // ms.
  if (options.timeout_seconds == -1) {
    request.connect_timeout_ms = kComObjectConnectMs;
    request.idle_timeout_s = kComObjectIdleS;
  } else {
    SetTimeouts(request,
                options.timeout_seconds > 0 ? options.timeout_seconds * 1000L : kComDefaultTimeoutMs);
  }
  request.proxy = options.proxy;
  // Credentials are applied only when a proxy is set and a user name is given; proxy_auth_header
  // then chooses which pair of request fields receives them.
  if (!options.proxy.empty() && !options.proxy_user.empty()) {
    // libcurl sends the proxy's basic credentials to the proxy alone, never on to the server.
    std::string& user = options.proxy_auth_header == 1 ? request.proxy_user : request.server_user;
    std::string& password = options.proxy_auth_header == 1 ? request.proxy_password : request.server_password;
    user = options.proxy_user;
    password = options.proxy_password;
  }

  HeaderSet headers;
  std::string cookies;  // the given cookies without any "Cookie:" prefix, as sent and as merged
  if (options.cookies) {
    // Every "Cookie:" occurrence is stripped, the trimmed text is sent, and the untrimmed text is
    // merged later.
    cookies = core::ReplaceTexts(*options.cookies, {{"Cookie:", ""}});
    headers.Set("Cookie", std::string(core::Trim(cookies)));
  }
  std::string block = BuildComRequestHeaders(options.extra_headers, url_text, options.method,
                                             options.add_default_headers, options.normalise_header_names);
  // Because HeaderSet replaces by name, a Cookie line in extra_headers overrides the cookies set
  // above.
  if (block.find("\r\n") == std::string::npos) {
    headers.SetLine(block);
  } else {
    for (std::string_view line : core::SplitLines(block)) {
      size_t colon = line.find(':');
      if (line.empty() || colon == std::string_view::npos) continue;
      // Only a line that is exactly "Connection: keep-alive" after trimming is dropped, with
      // case-sensitive matching; other Connection values pass.
      if (core::Trim(line.substr(0, colon)) == "Connection" &&
          core::Trim(line.substr(colon + 1)) == "keep-alive") {
        continue;
      }
      headers.SetLine(line);
    }
  }
  request.headers = headers.Lines();

  TransferResult result = RunTransfer(request);
  // Any unfinished stage sets error, but a read that broke off still falls through, so callers can
  // get a partial body together with error text.
  if (result.stage != TransferStage::kDone) response.error = FailureText(result.stage, max_body_bytes_);
  if (result.stage != TransferStage::kDone && result.stage != TransferStage::kReading) return response;
  const std::vector<std::string_view> lines = core::SplitLines(result.header_block);
  // Starting at 1 skips the status line; blank lines are dropped and each kept line ends with CRLF
  // again.
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!lines[i].empty()) response.headers.append(lines[i]).append("\r\n");
  }
  response.status_code = static_cast<int>(result.status);
  response.cookies = ExtractSetCookies(core::SplitLines(response.headers));
  if (options.merge_cookies && options.cookies) {
    response.cookies = MergeCookies(cookies, response.cookies);
  }
  response.bytes = std::move(result.body);
  return response;
}

WebClient& DefaultWebClient() {
  // The pointer is never freed, so requests still running on worker threads at exit keep a live
  // client.
  static auto* client = new CurlWebClient;
  return *client;
}

WebResponse WebRequest(std::string_view url, const WebRequestOptions& options) {
  return DefaultWebClient().WebRequest(url, options);
}

ComResponse WebRequestCom(std::string_view url, const WebRequestComOptions& options) {
  return DefaultWebClient().WebRequestCom(url, options);
}

}  // namespace bw::net
