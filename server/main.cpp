// bridgewick-server: serves the program's online side from a content folder.
#include <httplib.h>

#include <filesystem>
#include <iostream>

#include "guarded_server.h"
#include "server_options.h"

namespace {

// Printed alone for --help or -h, and after the parser's message when the arguments are refused.
constexpr const char* kUsage =
    "usage: bridgewick-server --root CONTENT_DIR [--host 127.0.0.1] [--port 8080]\n"
    "Serves /update.json, /riskcontrol.json, /toolkit.json, /download and the package files of\n"
    "CONTENT_DIR; the app store's API (/api/app_home.php, /api/wrie.php, /api/app.php,\n"
    "/api/search_pro.php, /api/app_tali.php, /api/down.php) from CONTENT_DIR/store/catalogue.json;\n"
    "and the extension store's /Addon/ files, with \"{{base}}\" in /Addon/Source.json replaced by\n"
    "this server's address. Listens on loopback unless --host says otherwise; --port 0 picks a free port.\n";

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is the program's own name, so only the arguments after it are parsed.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help is recognised only as the sole argument; mixed with other arguments it goes to the
  // parser.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  bw::server::ServerOptions options;
  std::string error;
  if (!bw::server::ParseServerArguments(args, &options, &error)) {
    std::cerr << error << "\n" << kUsage;
    // Status 2 marks a usage problem (bad arguments or a root that is not a folder), 1 a failure
    // to listen or to serve.
    return 2;
  }
  if (!std::filesystem::is_directory(options.content_root)) {
    std::cerr << "not a folder: " << options.content_root << "\n";
    return 2;
  }
  // Uses the default ServerLimits.
  bw::server::GuardedServer server;
  bw::server::RegisterAllRoutes(server, options);
  const int port = server.Bind(options.host, options.port);
  // Bind returns -1 when it cannot listen; zero is refused as well.
  if (port <= 0) {
    std::cerr << "cannot listen on " << options.host << ":" << options.port << "\n";
    return 1;
  }
  // The first line tells scripts and tests where to connect.
  std::cout << "listening on http://" << options.host << ":" << port << "/" << std::endl;
  // Binding comes first so that the real port, which the system picks for --port 0, is printed
  // before serving starts; this call then blocks until the server stops.
  return server.listen_after_bind() ? 0 : 1;
}
