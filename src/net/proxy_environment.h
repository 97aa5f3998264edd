// The user's proxy, read from the environment as curl reads it, so requests go where the desktop's other
// programs' requests go.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace bw::net {

// Looks a variable up; nullptr when it is not set. std::getenv in the program, a table in tests.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The proxy for a request to host (as a URL carries it: a name, an IPv4 address, or an IPv6 address with or
// without brackets) over scheme ("http" or "https"): https_proxy or HTTPS_PROXY for https, http_proxy for
// http (never HTTP_PROXY, which CGI servers fill from a request header), else all_proxy or ALL_PROXY; an
// empty value counts as unset. Empty (direct) when no_proxy or NO_PROXY names the host ("*" names every
// host; a name also covers its sub-domains; an address may carry a /bits range), and always for a loopback
// host (localhost, 127.0.0.0/8, ::1), which no outside proxy can reach.
std::string ProxyFromEnvironment(std::string_view scheme, std::string_view host,
                                 const EnvironmentLookup& env);

}  // namespace bw::net
