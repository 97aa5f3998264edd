// The app store's API (/api/*.php, answered from the content folder's store/catalogue.json) and the
// extension catalogue /Addon/Source.json with "{{base}}" replaced by the server's base URL.
#pragma once

#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace bw::server {

struct ServerOptions;

// "http://" + host_header when it is a plain host[:port] (letters, digits, ".", "-", ":", "[", "]", at most
// 255 bytes), else "http://" + the server's own host + ":" + local_port. Never holds a quote or a space.
std::string StoreBaseUrl(std::string_view host_header, const ServerOptions& options, int local_port);

// The URL of a catalogue path: base + "/" + each segment percent-encoded (UTF-8 bytes, unreserved kept);
// a value starting "http://" or "https://" as is; "" for a path that could leave the content folder
// (absolute, empty, an empty, "." or ".." segment, "\", ":" or a NUL).
std::string StoreContentUrl(const std::string& base, const std::string& path);

// The store routes; register them before the content folder's catch-all GET. The catalogue is read on
// every request, so edits show without a restart; a missing or malformed one gives empty lists.
void RegisterStoreRoutes(httplib::Server& server, const ServerOptions& options);

}  // namespace bw::server
