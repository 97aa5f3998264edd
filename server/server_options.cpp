/*
 * Reads the server's command line as name-value pairs into ServerOptions, stopping at the first
 * argument it cannot use and putting the reason in *error; options that are not given keep their
 * defaults.
 */
#include "server_options.h"

#include <charconv>

namespace bw::server {

bool ParseServerArguments(const std::vector<std::string>& args, ServerOptions* options, std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name != "--host" && name != "--port" && name != "--root") {
      *error = "unknown argument: " + name;
      return false;
    }
    // A name at the end of args with nothing after it fails here, before args[++i] would read past
    // the vector.
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    if (name == "--host") {
      options->host = value;
    } else if (name == "--root") {
      options->content_root = value;
    } else {
      int port = 0;
      const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), port);
      // from_chars must consume the whole text, so "80x" or "" fails, and the range check keeps 0
      // through 65535, so "70000" fails.
      if (status != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
        *error = "not a port: " + value;
        return false;
      }
      options->port = port;
    }
  }
  // Checked only after every pair is read, so --root may come anywhere on the line.
  if (options->content_root.empty()) {
    *error = "--root DIR is required";
    return false;
  }
  return true;
}

}  // namespace bw::server
