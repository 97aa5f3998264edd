// What the reference server is told on its command line, and how features add their routes to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace bw::server {

struct ServerOptions {
  std::string host = "127.0.0.1";  // loopback unless the deployer asks for more
  int port = 8080;
  std::string content_root;  // the folder served; must exist
};

// A feature's routes: registers its handlers on the server. Each feature keeps its own file with one such
// function; routes.cpp lists them.
using RouteRegistration = std::function<void(httplib::Server& server, const ServerOptions& options)>;

// Every feature's routes, then the content folder's catch-all (last, as routes are tried in order).
std::vector<RouteRegistration> AllRoutes();

// Registers AllRoutes() on server and a 404 for anything no route answers.
void RegisterAllRoutes(httplib::Server& server, const ServerOptions& options);

// Reads "--host H --port P --root DIR" (and "--help"). Returns false with a message in *error.
bool ParseServerArguments(const std::vector<std::string>& args, ServerOptions* options, std::string* error);

}  // namespace bw::server
