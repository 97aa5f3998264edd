/*
 * One HTTP or HTTPS exchange over libcurl, configured from a TransferRequest and reported as a
 * TransferResult. RunTransfer sets options in stages, recording each stage in the result so that a
 * failed setopt names where setup stopped. It then runs the transfer through Perform, which on the
 * UI hook thread drives a multi handle in short slices. The header, body and pre-request callbacks
 * share a Progress, which tracks the state read by StageOfFailure, the last response head and the
 * body, and enforces max_body both from Content-Length and as the body arrives. OnTick aborts on
 * shutdown or on the request's cancel token.
 */
#include "net/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/command_runner.h"
#include "core/run_control.h"
#include "core/text.h"
#include "net/proxy_environment.h"

namespace bw::net {

namespace {

// Past this count, libcurl fails with CURLE_TOO_MANY_REDIRECTS, which StageOfFailure reports as
// kWaiting.
constexpr long kMaxRedirects = 10;
// The longest one poll waits before the UI hook runs again.
constexpr int kUiSliceMs = 15;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// curl_global_init runs once per process; its result is kept, so every later call gives the same
// answer.
bool GlobalInit() {
  static std::once_flag once;
  static CURLcode result = CURLE_FAILED_INIT;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result == CURLE_OK;
}

// What the callbacks learn while the exchange runs.
struct Progress {
  // kConnecting until the request is ready to go, kSent once it is sent or after an interim
  // answer, kResponding while a head is read, kHeadDone once the final head has ended.
  enum class State { kConnecting, kSent, kResponding, kHeadDone };
  State state = State::kConnecting;
  bool follow = true;
  bool expects_body = true;  // false for HEAD, whose Content-Length describes a body never sent
  // Zero allows no body bytes at all.
  std::size_t max_body = 0;
  bool too_large = false;
  bool has_location = false;
  long status = 0;
  std::size_t declared_length = 0;  // the head's Content-Length, saturated; 0 when absent
  std::string head;
  std::string body;
};

// The value of a Content-Length line, saturating instead of overflowing (a hostile value must not wrap to
// something small).
std::size_t ContentLength(std::string_view value) {
  std::size_t length = 0;
  // Leading spaces are skipped and digits are read up to the first non-digit; "12ab" gives 12, and
  // no digits gives 0.
  size_t i = value.find_first_not_of(' ');
  for (; i != std::string_view::npos && i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    std::size_t digit = static_cast<std::size_t>(value[i] - '0');
    // Checked before multiplying, so any value above SIZE_MAX yields SIZE_MAX.
    if (length > (SIZE_MAX - digit) / 10) return SIZE_MAX;
    length = length * 10 + digit;
  }
  return length;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && core::AsciiLower(text.substr(0, prefix.size())) == prefix;
}

// Callbacks run inside libcurl's C frames: nothing may be thrown through them. Returning a short count
// makes libcurl end the transfer with an error.
size_t OnHeader(char* data, size_t size, size_t count, void* user) try {
  auto* p = static_cast<Progress*>(user);
  std::string_view line(data, size * count);
  // Each head starts afresh, so after redirects or a 100 Continue only the final head is kept in
  // head.
  if (line.starts_with("HTTP/")) {  // a new response head: earlier ones were interim or redirects
    p->head.clear();
    p->has_location = false;
    p->declared_length = 0;
    p->state = Progress::State::kResponding;
    size_t space = line.find(' ');
    p->status = 0;
    // The status is the digits after the first space: "HTTP/1.1 302 Found" gives 302, and a line
    // with no space gives 0.
    for (size_t i = space == std::string_view::npos ? line.size() : space + 1; i < line.size(); ++i) {
      if (line[i] < '0' || line[i] > '9') break;
      p->status = p->status * 10 + (line[i] - '0');
    }
  }
  // The head is kept with CR LF line ends whatever the server sent.
  std::string_view content = line;
  if (content.ends_with('\n')) content.remove_suffix(1);
  if (content.ends_with('\r')) content.remove_suffix(1);
  p->head.append(content).append("\r\n");
  if (StartsWithNoCase(line, "location:")) p->has_location = true;
  // The 15 characters skipped are "content-length:"; of repeated lines, the largest value is kept.
  if (StartsWithNoCase(content, "content-length:")) {
    p->declared_length = std::max(p->declared_length, ContentLength(content.substr(15)));
  }
  // An empty line ends a head; what follows depends on its status.
  if (content.empty()) {
    bool redirect =
        p->status == 301 || p->status == 302 || p->status == 303 || p->status == 307 || p->status == 308;
    if (p->status < 200) {
      p->state = Progress::State::kSent;  // an interim answer; the real one follows
    } else if (p->follow && redirect && p->has_location) {
      p->state = Progress::State::kConnecting;  // libcurl goes on to the new address
    } else {
      p->state = Progress::State::kHeadDone;
      bool bodyless = !p->expects_body || p->status == 204 || p->status == 304;
      // Followed redirects and 204/304 answers never reach this check; e.g. a limit of 1000 with
      // Content-Length 5000 fails here, while a head with no Content-Length is left to OnBody.
      if (!bodyless && p->declared_length > p->max_body) {
        p->too_large = true;  // refused before a byte of the body is read
        return 0;
      }
    }
  }
  return size * count;
} catch (...) {
  return 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) try {
  auto* p = static_cast<Progress*>(user);
  // body.size() never exceeds max_body, so the subtraction cannot wrap; e.g. with a limit of 100
  // and 90 bytes held, a 20-byte chunk is refused.
  if (size * count > p->max_body - p->body.size()) {  // a chunked or unannounced body grew past the limit
    p->too_large = true;
    return 0;
  }
  p->body.append(data, size * count);
  return size * count;
} catch (...) {
  return 0;
}

// Called by libcurl at least once a second, also while it resolves or waits: a transfer in flight must not
// hold the program's close for the length of its timeouts.
// Non-zero makes libcurl abort the transfer.
int OnTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // user is the request's optional cancel token; when the optional is empty, only shutdown aborts.
  const auto* cancel = static_cast<const std::optional<core::CancelToken>*>(user);
  return core::RunsShutDown() || (*cancel && (*cancel)->cancelled()) ? 1 : 0;
}

int OnRequestReady(void* user, char*, char*, int, int) {
  // libcurl calls this after connecting and before sending the request; from here on, any failure
  // other than a send error is reported as kWaiting.
  static_cast<Progress*>(user)->state = Progress::State::kSent;
  return CURL_PREREQFUNC_OK;
}

std::string HeaderName(std::string_view line) {
  // The name ends at ":" or ";", so "X-A;" and "X-A: 1" both give "x-a", lower-cased for
  // comparing.
  size_t end = line.find_first_of(":;");
  std::string_view name = line.substr(0, end);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return core::AsciiLower(name);
}

// libcurl drops a header written "Name:" and adds its own Accept, Expect and form Content-Type; the
// request carries exactly the caller's lines instead.
std::unique_ptr<curl_slist, ListDeleter> HeaderList(const TransferRequest& request, bool* ok) {
  std::unique_ptr<curl_slist, ListDeleter> list;
  bool has_accept = false, has_expect = false, has_type = false;
  auto add = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    // Once the list exists, grown is the same head pointer, so it is released first to keep reset
    // from freeing the list it takes over.
    list.release();
    list.reset(grown);
    return true;
  };
  *ok = true;
  for (const std::string& line : request.headers) {
    if (line.empty()) continue;
    std::string name = HeaderName(line);
    has_accept |= name == "accept";
    has_expect |= name == "expect";
    has_type |= name == "content-type";
    size_t colon = line.find(':');
    bool empty_value =
        colon != std::string::npos && line.find_first_not_of(' ', colon + 1) == std::string::npos;
    *ok &= add(empty_value ? line.substr(0, colon) + ";" : line);
  }
  // "Name:" with nothing after it makes libcurl leave out its own header of that name.
  if (!has_accept) *ok &= add("Accept:");
  if (!has_expect) *ok &= add("Expect:");
  if (!has_type) *ok &= add("Content-Type:");
  return list;
}

TransferStage StageOfFailure(const Progress& progress, CURLcode code) {
  // Too many redirects means answers did arrive, so it counts as waiting whatever the state.
  if (code == CURLE_TOO_MANY_REDIRECTS) return TransferStage::kWaiting;
  switch (progress.state) {
    case Progress::State::kHeadDone:
      return TransferStage::kReading;
    case Progress::State::kResponding:
      return TransferStage::kWaiting;
    case Progress::State::kSent:
      return code == CURLE_SEND_ERROR ? TransferStage::kSending : TransferStage::kWaiting;
    case Progress::State::kConnecting:
      break;
  }
  // A failure before the request was ready to go counts as sending.
  return TransferStage::kSending;
}

CURLcode Perform(CURL* easy) {
  // Off the UI hook thread, the blocking call is used as it is.
  if (!core::OnUiEventHookThread()) return curl_easy_perform(easy);
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_OK;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return CURLE_OUT_OF_MEMORY;
  }
  int running = 1;
  while (running) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (!running) break;
    // Each slice waits at most kUiSliceMs and then lets the UI hook run, so a long transfer does
    // not stall the UI thread.
    curl_multi_poll(multi, nullptr, 0, kUiSliceMs, nullptr);
    core::CallUiEventHook();
  }
  int queued = 0;
  // The transfer's own result comes from its DONE message; when multi_perform failed,
  // CURLE_RECV_ERROR is kept unless such a message replaces it.
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  }
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace

bool HttpAvailable() {
  if (!GlobalInit()) return false;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  bool http = false, https = false;
  // Both schemes must be built in; a build without https support reports false.
  for (const char* const* p = info->protocols; p && *p; ++p) {
    http |= std::string_view(*p) == "http";
    https |= std::string_view(*p) == "https";
  }
  return http && https;
}

bool ParseHttpUrl(const std::string& url, std::string* normalised) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : url) {
    // Control characters are refused; spaces and bytes from 0x80 up are percent-encoded, so "a b"
    // becomes "a%20b" and UTF-8 text is encoded byte by byte.
    if (c < 0x20 || c == 0x7F) return false;
    if (c == ' ' || c >= 0x80) {
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 0xF]);
    } else {
      encoded.push_back(static_cast<char>(c));
    }
  }
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, encoded.c_str(), 0) != CURLUE_OK) return false;
  CurlText scheme, host, full;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK) return false;
  if (std::string_view(scheme.text) != "http" && std::string_view(scheme.text) != "https") return false;
  // An empty host name is refused, as is a missing one.
  if (curl_url_get(handle.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK || !*host.text) return false;
  if (curl_url_get(handle.get(), CURLUPART_URL, &full.text, 0) != CURLUE_OK) return false;
  *normalised = full.text;
  return true;
}

// The caller's proxy, else the user's from the environment; empty = direct.
std::string ProxyFor(const TransferRequest& request) {
  if (!request.proxy.empty()) return request.proxy;
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  CurlText scheme, host;
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, request.url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK ||
      curl_url_get(handle.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK) {
    return {};
  }
  // The environment is read through getenv; the choice by scheme and host is left to
  // ProxyFromEnvironment.
  return ProxyFromEnvironment(scheme.text, host.text, [](const char* name) { return std::getenv(name); });
}

TransferResult RunTransfer(const TransferRequest& request) {
  TransferResult result;
  // The stage is advanced before each group of options, so an early return reports the group that
  // failed.
  result.stage = TransferStage::kSetupSession;
  if (!GlobalInit()) return result;
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return result;
  CURL* easy = handle.get();
  Progress progress;
  progress.follow = request.follow_redirects;
  // HEAD gets no body, so its Content-Length is not held against max_body.
  progress.expects_body = request.verb != "HEAD";
  progress.max_body = request.max_body_bytes;
  char error_text[CURL_ERROR_SIZE] = {};

  // NOSIGNAL keeps libcurl's timeouts from using signals, which a transfer running on a worker
  // thread needs.
  bool ok = curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, &progress) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &progress) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnRequestReady) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PREREQDATA, &progress) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnTick) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request.cancel) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (!ok) return result;

  result.stage = TransferStage::kSetupTimeouts;
  // An idle timeout of n seconds aborts when under 1 byte/s flows for n seconds, and 0 turns the
  // check off; a negative total timeout becomes 0, which libcurl treats as no limit.
  ok = curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms) == CURLE_OK &&
       curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, request.idle_timeout_s > 0 ? 1L : 0L) == CURLE_OK &&
       curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.idle_timeout_s) == CURLE_OK &&
       curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(request.total_timeout_ms, 0L)) == CURLE_OK;
  if (!ok) return result;

  result.stage = TransferStage::kSetupConnection;
  const std::string proxy = ProxyFor(request);
  // From an https start, redirects may go only to https; an http start may go to either.
  bool secure = request.url.starts_with("https:");
  // Suppressing the proxy's CONNECT answer keeps it out of OnHeader, so the status and head are
  // the server's.
  ok = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
       curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
       curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK &&  // "" = direct
       curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK &&           // the choice above is final
       curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
       curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE) == CURLE_OK;  // ours stay off CONNECT
  if (!ok) return result;

  result.stage = TransferStage::kSetupRequest;
  const std::string& verb = request.verb;
  // Any verb with a body is set up as a POST, renamed by CUSTOMREQUEST unless it is POST; a POST
  // with an empty body still sends a zero-length body.
  bool with_body = verb == "POST" || !request.body.empty();
  if (verb == "HEAD") {
    ok = curl_easy_setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
  } else if (with_body) {
    ok = curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())) ==
             CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
    if (verb != "POST") ok = ok && curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str()) == CURLE_OK;
  } else if (verb != "GET") {
    // Other verbs without a body, such as DELETE, only rename the GET request.
    ok = curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str()) == CURLE_OK;
  }
  if (!ok) return result;

  result.stage = TransferStage::kSetupCredentials;
  // Credentials are set only when a user name is given, and Basic is the only scheme offered, to
  // server and proxy alike.
  if (!request.server_user.empty()) {
    ok = curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_USERNAME, request.server_user.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PASSWORD, request.server_password.c_str()) == CURLE_OK;
  }
  if (ok && !request.proxy_user.empty()) {
    ok = curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_BASIC) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxy_user.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxy_password.c_str()) == CURLE_OK;
  }
  if (!ok) return result;

  result.stage = TransferStage::kSetupRedirects;
  ok = curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L) == CURLE_OK &&
       curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
       curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK;
  if (!ok) return result;

  result.stage = TransferStage::kSetupHeaders;
  // headers must outlive Perform, since libcurl reads the list during the transfer.
  auto headers = HeaderList(request, &ok);
  if (!ok || curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get()) != CURLE_OK) return result;

  CURLcode code = Perform(easy);
  // The head and status are filled in even when the transfer failed or the body was refused.
  result.header_block = std::move(progress.head);
  result.status = progress.status;
  // A refused body is dropped entirely, and the error names the limit rather than libcurl's write
  // error.
  if (progress.too_large) {
    result.stage = TransferStage::kBodyTooLarge;
    result.error = "response body longer than " + std::to_string(request.max_body_bytes) + " bytes";
    return result;
  }
  result.body = std::move(progress.body);
  if (code == CURLE_OK) {
    result.stage = TransferStage::kDone;
  } else {
    result.stage = StageOfFailure(progress, code);
    // The error buffer's detail is preferred; when libcurl wrote nothing there, the generic text
    // for the code is used.
    result.error = error_text[0] ? error_text : curl_easy_strerror(code);
  }
  return result;
}

}  // namespace bw::net
