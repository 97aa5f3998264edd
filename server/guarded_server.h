// The reference server's HTTP front: cpp-httplib's request handling behind limits one hostile client cannot
// get past. Debian's library parses requests in its compiled part, where its size limits are fixed (one
// header line at most 8 KB, any number of lines, bodies of any length, no deadline for a whole request), so
// this server reads every connection through a stream of its own that enforces them.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace bw::server {

struct ServerLimits {
  std::size_t max_head_bytes = 16 * 1024;  // request line and headers; above → 431 and close
  std::size_t max_header_lines = 64;       // above → 431 and close
  std::size_t max_body_bytes = 8 * 1024;   // the store's forms; a larger Content-Length → 413 unread
  // A request (head and body) must have arrived this long after its first byte, else 408 and close.
  std::chrono::milliseconds read_timeout{10000};
  // The same while other connections wait for a worker, and the wait for a kept-alive connection's
  // next request then: a slow or idle client gives its worker up early.
  std::chrono::milliseconds crowded_read_timeout{2000};
  std::chrono::milliseconds crowded_idle_timeout{500};
  std::chrono::milliseconds keep_alive_timeout{5000};
  std::size_t keep_alive_max_requests = 100;
  // An answer is dropped when a write makes no progress for write_stall_timeout, or when it runs behind
  // write_grace + bytes / min_write_bytes_per_second (so a reader taking a byte now and then is cut off).
  std::chrono::milliseconds write_stall_timeout{5000};
  std::chrono::milliseconds write_grace{10000};
  std::size_t min_write_bytes_per_second = 16 * 1024;
  std::size_t workers = 256;
  int listen_backlog = 1024;
};

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ServerLimits limits = {});

  // bind_to_port / bind_to_any_port with the listen backlog of the limits (the library's is 5). Returns the
  // port, or -1 when it cannot listen.
  int Bind(const std::string& host, int port);

  const ServerLimits& limits() const { return limits_; }

 private:
  class Connection;
  class WorkerPool;

  bool process_and_close_socket(socket_t sock) override;
  bool WaitForRequest(Connection& connection, bool first);
  // The status a request is refused with before its body is read (method, length, size), or 0.
  int RefusedStatus(const httplib::Request& req) const;
  bool Stopping() const;
  bool Crowded() const;

  // The connection the current worker serves, for the handlers that decide it must close.
  static thread_local Connection* current_connection_;

  ServerLimits limits_;
  std::atomic<WorkerPool*> pool_{nullptr};
};

}  // namespace bw::server
