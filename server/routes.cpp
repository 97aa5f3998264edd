/*
 * Registers the store's routes, then the content folder's, on one server, and gives any error
 * response left without a body a plain-text one.
 */
#include <httplib.h>

#include "content_routes.h"
#include "server_options.h"
#include "store_routes.h"

namespace bw::server {

std::vector<RouteRegistration> AllRoutes() {
  // Feature routes go before the content folder's catch-all.
  return {
      RegisterStoreRoutes,
      RegisterContentRoutes,
  };
}

void RegisterAllRoutes(httplib::Server& server, const ServerOptions& options) {
  for (const RouteRegistration& registration : AllRoutes()) registration(server, options);
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // A body that a handler already set is kept, whatever the status.
    if (res.body.empty()) res.set_content("Not Found\n", "text/plain; charset=utf-8");
  });
}

}  // namespace bw::server
