// One HTTP exchange on libcurl, shared by both request operations (internal to the HTTP client). The peer's
// certificate and host name are always verified; only http and https are spoken, and a redirect never
// leaves https for http.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/run_control.h"

namespace bw::net {

struct TransferRequest {
  std::string url;  // checked and normalised by ParseHttpUrl
  std::string verb = "GET";
  std::string body;                  // sent when not empty (always for POST)
  std::vector<std::string> headers;  // "Name: value" lines; an empty value is sent as an empty header
  bool follow_redirects = true;
  long connect_timeout_ms = 0;             // name resolution and connection (0 = none)
  long idle_timeout_s = 0;                 // sending or receiving stalled this long ends the call (0 = none)
  long total_timeout_ms = 0;               // the whole call, redirects included (0 = none)
  std::string proxy;                       // host:port; empty = the environment's (ProxyFromEnvironment)
  std::string proxy_user, proxy_password;  // basic authentication with the proxy, when a user is set
  std::string server_user, server_password;  // basic authentication with the server, when a user is set
  // The longest body accepted: a final response that declares a longer Content-Length, or whose body grows
  // past it, ends the transfer at kBodyTooLarge. 0 accepts only empty bodies; the client always sets it.
  std::size_t max_body_bytes = 0;
  // Cancelling it ends the transfer, as the program's close does.
  std::optional<core::CancelToken> cancel;
};

// Where a transfer stopped.
enum class TransferStage {
  kSetupSession,  // no handle could be made
  kSetupTimeouts,
  kSetupConnection,  // URL or proxy refused
  kSetupRequest,     // verb or body refused
  kSetupCredentials,
  kSetupRedirects,
  kSetupHeaders,
  kSending,       // resolving, connecting, TLS, or writing the request failed
  kWaiting,       // the request went out but no complete response head came back
  kReading,       // the response head arrived; the body broke off
  kBodyTooLarge,  // the body is longer than max_body_bytes; none of it is kept
  kDone,
};

struct TransferResult {
  TransferStage stage = TransferStage::kSetupSession;
  std::string header_block;  // raw head of the final response, status line first, CR LF line ends
  std::string body;          // body bytes as received (partial when kReading, empty when kBodyTooLarge)
  long status = 0;
  std::string error;  // libcurl's description when the transfer failed
};

// libcurl is usable in this process (http and https available).
bool HttpAvailable();

// Checks that url is an absolute http or https address and returns it normalised (spaces and non-ASCII
// bytes percent-encoded); false when it is not.
bool ParseHttpUrl(const std::string& url, std::string* normalised);

// Runs the exchange. On the thread that installed the UI-event hook it waits in short slices and calls the
// hook between them; elsewhere it blocks. Never throws.
TransferResult RunTransfer(const TransferRequest& request);

}  // namespace bw::net
