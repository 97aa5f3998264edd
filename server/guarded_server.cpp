#include "guarded_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bw::server {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks again at the server stopping and at other connections waiting for a worker.
constexpr milliseconds kWaitSlice{50};

int PollOnce(socket_t sock, short events, Clock::time_point until) {
  const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
  pollfd entry{sock, events, 0};
  const int timeout = static_cast<int>(std::clamp(left, milliseconds(0), kWaitSlice).count());
  const int ready = poll(&entry, 1, timeout);
  if (ready < 0 && errno == EINTR) return 0;
  return ready;
}

void Address(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(sock, raw, &length) : getsockname(sock, raw, &length)) != 0) return;
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (getnameinfo(raw, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) !=
      0) {
    return;
  }
  ip = host;
  std::from_chars(service, service + std::strlen(service), port);
}

std::string Refusal(int status, const char* reason) {
  const std::string body = std::string(reason) + "\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// A fixed set of workers that also says whether connections are waiting for one.
class GuardedServer::WorkerPool : public httplib::TaskQueue {
 public:
  // slot names this pool while it runs, for the connections that ask whether others wait.
  WorkerPool(std::size_t count, std::atomic<WorkerPool*>& slot) : slot_(slot) {
    slot_ = this;
    for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i)
      threads_.emplace_back([this] { Work(); });
  }
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(fn));
      waiting_ = jobs_.size() > idle_;
    }
    wake_.notify_one();
  }
  void shutdown() override {
    slot_ = nullptr;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  bool Crowded() const { return waiting_.load(std::memory_order_relaxed); }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      waiting_ = jobs_.size() > idle_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopping, with nothing left to answer
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      waiting_ = jobs_.size() > idle_;
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::atomic<bool> waiting_{false};
  std::atomic<WorkerPool*>& slot_;
};

// One client connection as the library reads and writes it: counts the request head and body against the
// limits and holds every read and write to its deadline. A refusal is written here, at once, and the
// connection then takes no more.
class GuardedServer::Connection : public httplib::Stream {
 public:
  Connection(GuardedServer& server, socket_t sock) : server_(server), sock_(sock) {}

  void BeginRequest() {
    in_head_ = true;
    head_bytes_ = 0;
    head_lines_ = 0;
    head_end_match_ = 0;
    body_bytes_ = 0;
    request_begin_ = Clock::now();
    writing_ = false;
    written_ = 0;
  }
  bool Buffered() const { return position_ < filled_; }
  bool Usable() const { return !closed_ && !close_after_; }
  void CloseAfterResponse() { close_after_ = true; }
  // Answers now and takes nothing more from this connection.
  void Refuse(int status, const char* reason) {
    if (closed_) return;
    const std::string answer = Refusal(status, reason);
    closed_ = true;
    const Clock::time_point until = Clock::now() + milliseconds(1000);
    for (std::size_t sent = 0; sent < answer.size() && Clock::now() < until;) {
      const ssize_t n = send(sock_, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        PollOnce(sock_, POLLOUT, until);
      } else {
        break;
      }
    }
  }

  bool is_readable() const override { return Buffered() || (!closed_ && PollOnce(sock_, POLLIN, {}) > 0); }
  bool is_writable() const override { return !closed_; }

  ssize_t read(char* ptr, size_t size) override {
    if (closed_) return -1;
    if (!Buffered() && !Fill()) return eof_ && !closed_ ? 0 : -1;
    std::size_t n = std::min(size, filled_ - position_);
    if (in_head_) {
      n = CountHead(n);
      if (closed_) return -1;
    } else if ((body_bytes_ += n) > server_.limits_.max_body_bytes) {
      Refuse(413, "Payload Too Large");
      return -1;
    }
    std::memcpy(ptr, buffer_ + position_, n);
    position_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (closed_) return -1;
    const ServerLimits& limits = server_.limits_;
    if (!writing_) {
      writing_ = true;
      write_begin_ = Clock::now();
    }
    std::size_t sent = 0;
    Clock::time_point stall_until = Clock::now() + limits.write_stall_timeout;
    while (sent < size) {
      const auto behind =
          milliseconds(written_ * 1000 / std::max<std::size_t>(limits.min_write_bytes_per_second, 1));
      const Clock::time_point until = std::min(stall_until, write_begin_ + limits.write_grace + behind);
      if (Clock::now() >= until || server_.Stopping()) return Drop();
      const int ready = PollOnce(sock_, POLLOUT, until);
      if (ready < 0) return Drop();
      if (ready == 0) continue;
      const ssize_t n = send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (n <= 0) return Drop();
      sent += static_cast<std::size_t>(n);
      written_ += static_cast<std::size_t>(n);
      stall_until = Clock::now() + limits.write_stall_timeout;
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(sock_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(sock_, false, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  ssize_t Drop() {
    closed_ = true;
    return -1;
  }

  bool Fill() {
    const ServerLimits& limits = server_.limits_;
    while (true) {
      if (server_.Stopping()) return false;
      const auto allowed = server_.Crowded() ? limits.crowded_read_timeout : limits.read_timeout;
      const Clock::time_point until = request_begin_ + allowed;
      if (Clock::now() >= until) {
        Refuse(408, "Request Timeout");
        return false;
      }
      const int ready = PollOnce(sock_, POLLIN, until);
      if (ready < 0) return false;
      if (ready > 0) break;
    }
    const ssize_t n = recv(sock_, buffer_, sizeof buffer_, 0);
    if (n <= 0) {
      eof_ = n == 0;
      return false;
    }
    position_ = 0;
    filled_ = static_cast<std::size_t>(n);
    return true;
  }

  // Counts up to n buffered bytes of the head and stops at its end (the empty line), so that what follows
  // counts as body. Refuses a head over the limits.
  std::size_t CountHead(std::size_t n) {
    const ServerLimits& limits = server_.limits_;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buffer_[position_ + i];
      ++head_bytes_;
      if (c == '\n') ++head_lines_;
      // The library ends the head at a line that is only CRLF, after a line ending in LF.
      if (c == '\n') {
        head_end_match_ = head_end_match_ == 2 ? 3 : 1;
      } else {
        head_end_match_ = c == '\r' && head_end_match_ == 1 ? 2 : 0;
      }
      // The request line does not count as a header line, nor does the empty line that ends the head.
      if (head_bytes_ > limits.max_head_bytes || head_lines_ > limits.max_header_lines + 2) {
        Refuse(431, "Request Header Fields Too Large");
        return 0;
      }
      if (head_end_match_ == 3) {
        in_head_ = false;
        return i + 1;
      }
    }
    return n;
  }

  GuardedServer& server_;
  socket_t sock_;
  char buffer_[4096];
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool eof_ = false;
  bool closed_ = false;
  bool close_after_ = false;
  bool in_head_ = true;
  std::size_t head_bytes_ = 0;
  std::size_t head_lines_ = 0;
  int head_end_match_ = 0;
  std::size_t body_bytes_ = 0;
  Clock::time_point request_begin_;
  bool writing_ = false;
  Clock::time_point write_begin_;
  std::size_t written_ = 0;
};

thread_local GuardedServer::Connection* GuardedServer::current_connection_ = nullptr;

namespace {

const char* Reason(int status) {
  switch (status) {
    case 405:
      return "Method Not Allowed";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    default:
      return "Bad Request";
  }
}

}  // namespace

GuardedServer::GuardedServer(ServerLimits limits) : limits_(limits) {
  new_task_queue = [this] { return new WorkerPool(limits_.workers, pool_); };
  set_payload_max_length(limits_.max_body_bytes);
  set_keep_alive_max_count(limits_.keep_alive_max_requests);
  set_keep_alive_timeout(
      std::chrono::duration_cast<std::chrono::seconds>(limits_.keep_alive_timeout).count());
  // Bodies are refused before the library would read (or skip) them: the answer closes the connection, so
  // what the client still sends is never read.
  const auto refuse = [](httplib::Response& res, int status) {
    res.status = status;
    if (status == 405) res.set_header("Allow", "GET, HEAD, POST");
    res.set_header("Connection", "close");
    res.set_content(std::string(Reason(status)) + "\n", "text/plain; charset=utf-8");
    if (current_connection_ != nullptr) current_connection_->CloseAfterResponse();
  };
  set_pre_routing_handler([this, refuse](const httplib::Request& req, httplib::Response& res) {
    const int status = RefusedStatus(req);
    if (status == 0) return HandlerResponse::Unhandled;
    refuse(res, status);
    return HandlerResponse::Handled;
  });
  // A client that waits for "100 Continue" before its body hears the refusal instead.
  set_expect_100_continue_handler([this, refuse](const httplib::Request& req, httplib::Response& res) {
    const int status = RefusedStatus(req);
    if (status == 0) return 100;
    refuse(res, status);
    return status;
  });
}

int GuardedServer::RefusedStatus(const httplib::Request& req) const {
  if (req.method != "GET" && req.method != "HEAD" && req.method != "POST") return 405;
  if (req.has_header("Transfer-Encoding")) return 411;
  if (!req.has_header("Content-Length")) return req.method == "POST" ? 411 : 0;
  if (req.get_header_value_count("Content-Length") != 1) return 400;
  const std::string text = req.get_header_value("Content-Length");
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error == std::errc::result_out_of_range) return 413;
  if (error != std::errc() || end != text.data() + text.size()) return 400;
  if (length > limits_.max_body_bytes) return 413;
  // The library does not read GET and HEAD bodies; the connection must not take one for the next request.
  if (req.method != "POST" && length > 0) return 413;
  return 0;
}

int GuardedServer::Bind(const std::string& host, int port) {
  if (port == 0) {
    port = bind_to_any_port(host);
  } else if (!bind_to_port(host, port)) {
    port = -1;
  }
  if (port > 0) ::listen(svr_sock_, limits_.listen_backlog);  // listening again only changes the backlog
  return port;
}

bool GuardedServer::Stopping() const { return svr_sock_ == INVALID_SOCKET; }

bool GuardedServer::Crowded() const {
  const WorkerPool* pool = pool_.load();
  return pool != nullptr && pool->Crowded();
}

bool GuardedServer::WaitForRequest(Connection& connection, bool first) {
  if (connection.Buffered()) return true;
  const Clock::time_point begin = Clock::now();
  while (!Stopping()) {
    // A new connection's request may still be on its way; a kept one that idles gives way to waiting ones.
    const milliseconds allowed = Crowded()
                                     ? (first ? limits_.crowded_read_timeout : limits_.crowded_idle_timeout)
                                     : limits_.keep_alive_timeout;
    const Clock::time_point until = begin + allowed;
    if (Clock::now() >= until) return false;
    const int ready = PollOnce(connection.socket(), POLLIN, until);
    if (ready != 0) return ready > 0;
  }
  return false;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  // The library writes an answer's head and body apart; without this, Nagle's algorithm holds the body back
  // until the client's delayed acknowledgement, some 40 ms on every kept-alive request.
  const int on = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Connection connection(*this, sock);
  current_connection_ = &connection;
  bool ok = true;
  for (std::size_t left = limits_.keep_alive_max_requests; left > 0; --left) {
    if (!WaitForRequest(connection, left == limits_.keep_alive_max_requests)) break;
    connection.BeginRequest();
    bool client_closes = false;
    // The library's own ranges are dropped: the content routes answer Range themselves, within limits.
    ok = process_request(connection, left == 1, client_closes,
                         [](httplib::Request& req) { req.ranges.clear(); });
    if (!ok || client_closes || !connection.Usable()) break;
  }
  current_connection_ = nullptr;
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return ok;
}

}  // namespace bw::server
