// The reference server against hostile clients, spoken to with raw sockets on loopback. Every wait has a
// generous deadline; what is checked is the answer and that another client is still served.
#include "guarded_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/loopback_port.h"
#include "fixtures/temp_dir.h"
#include "server_options.h"

namespace bw::server {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every wait in these tests ends by this deadline, so a server that never answers fails the test
// instead of hanging it.
constexpr auto kAnswerDeadline = 20s;

// A blocking TCP connection to the loopback port, written and read with poll in 100 ms slices so
// that each call rechecks its deadline; closed_ records that a read saw the connection end.
class RawClient {
 public:
  // The connect is blocking; if it fails, connected_ stays false, which callers check.
  explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in address = bw::testing::LoopbackAddress(port);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // False once the server has closed or reset the connection (or the deadline passed).
  bool Send(const std::string& bytes, std::chrono::milliseconds deadline = kAnswerDeadline) {
    const Clock::time_point until = Clock::now() + deadline;
    for (std::size_t sent = 0; sent < bytes.size();) {
      pollfd entry{fd_, POLLOUT, 0};
      // A poll error ends the send; a poll that times out without POLLOUT reaches the continue
      // below and loops until the deadline.
      if (Clock::now() >= until || poll(&entry, 1, 100) < 0) return false;
      if ((entry.revents & (POLLERR | POLLHUP)) != 0) return false;
      if ((entry.revents & POLLOUT) == 0) continue;
      // MSG_NOSIGNAL turns a write to a reset connection into an error instead of SIGPIPE, which
      // would end the test process. MSG_DONTWAIT makes a full buffer return EAGAIN, so the
      // deadline is still kept.
      const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // Zero bytes or any other error means the server closed or reset the connection.
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Everything until the server closes the connection; stops at the deadline or once stop_at bytes came.
  std::string ReadUntilClosed(std::chrono::milliseconds deadline = kAnswerDeadline,
                              std::size_t stop_at = std::string::npos) {
    std::string received;
    const Clock::time_point until = Clock::now() + deadline;
    char buffer[65536];
    while (Clock::now() < until && received.size() < stop_at) {
      pollfd entry{fd_, POLLIN, 0};
      if (poll(&entry, 1, 100) <= 0) continue;
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      // Zero is an orderly close and a negative result is a reset; both mark the connection
      // closed.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
  }
  // One answer with a Content-Length, on a connection the server may keep open.
  std::string ReadAnswer() {
    std::string received;
    const Clock::time_point until = Clock::now() + kAnswerDeadline;
    while (Clock::now() < until && !closed_) {
      const std::size_t end = received.find("\r\n\r\n");
      const std::size_t length = received.find("Content-Length: ");
      // The answer is complete once the head has ended and the whole body is in. 16 is the length
      // of "Content-Length: ", and stoul stops at the CRLF after the digits. For a head ending at
      // offset 100 with a length of 19, the loop needs 100 + 4 + 19 = 123 bytes.
      if (end != std::string::npos && length != std::string::npos &&
          received.size() >= end + 4 + std::stoul(received.substr(length + 16))) {
        break;
      }
      char buffer[4096];
      pollfd entry{fd_, POLLIN, 0};
      if (poll(&entry, 1, 100) <= 0) continue;
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) closed_ = true;
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
  }
  bool closed() const { return closed_; }
  // Reads at most `bytes` now, or waits until some come; for a client that takes its answer slowly.
  std::size_t ReadSome(std::size_t bytes) {
    std::string buffer(bytes, '\0');
    pollfd entry{fd_, POLLIN, 0};
    // Returns 0 both when nothing arrives within 100 ms and when the connection has ended; only
    // closed() tells the two apart.
    if (poll(&entry, 1, 100) <= 0) return 0;
    const ssize_t n = recv(fd_, buffer.data(), bytes, 0);
    if (n <= 0) closed_ = true;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

int StatusOf(const std::string& answer) {
  // Anything that does not start with a full HTTP/1.1 status line counts as 0, which no test
  // expects, so an empty or cut-off answer fails the comparison.
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

std::string BodyOf(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string Get(const std::string& path, const std::string& extra = "") {
  // Connection: close lets ReadUntilClosed stop when the server closes, instead of waiting out the
  // deadline; each extra header must end in CRLF.
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n";
}

// A content folder with a small document and a 1 MiB file, served by a GuardedServer with the limits the
// test chooses.
class Guarded : public ::testing::Test {
 protected:
  void Start(ServerLimits limits = {}) {
    bw::testing::WriteTextFile(content_.File("update.json"), R"({"Latest":"241028"})");
    // 1 MiB of a repeating alphabet, so byte i is 'a' + i % 26 and a range's content shows its
    // offset: bytes 26-51 are a to z.
    big_.resize(1 << 20);
    for (std::size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>('a' + i % 26);
    bw::testing::WriteTextFile(content_.File("big.bin"), big_);
    bw::testing::WriteTextFile(content_.File("store/catalogue.json"),
                               R"({"apps":[{"appid":1,"name":"One","package":"packages/one.apk"}]})");
    options_.content_root = content_.path();
    server_ = std::make_unique<GuardedServer>(limits);
    RegisterAllRoutes(*server_, options_);
    // Port 0 lets the system choose a free port, which Bind returns.
    port_ = server_->Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  void TearDown() override {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  // The answer to a request sent on a connection of its own.
  std::string Ask(const std::string& request) {
    RawClient client(port_);
    EXPECT_TRUE(client.connected());
    EXPECT_TRUE(client.Send(request));
    return client.ReadUntilClosed();
  }
  // A fresh client getting the small document shows that the server still serves others while a
  // test's other clients hold their connections.
  void ExpectServed() {
    const std::string answer = Ask(Get("/update.json"));
    EXPECT_EQ(StatusOf(answer), 200) << answer.substr(0, 200);
    EXPECT_EQ(BodyOf(answer), R"({"Latest":"241028"})");
  }

  bw::testing::TempDir content_{false};
  ServerOptions options_;
  std::unique_ptr<GuardedServer> server_;
  std::thread thread_;
  std::string big_;
  int port_ = 0;
};

TEST_F(Guarded, AnswersRangesWithinTheFileAndRefusesMany) {
  Start();
  std::string thousand = "bytes=0-";
  for (int i = 1; i < 1000; ++i) thousand += ",0-";
  // A thousand whole-file ranges, overlapping ranges and a start past the 1048576-byte file must
  // each get 416 with the file size. An answer under 1000 bytes shows that no file data was sent.
  for (const std::string& refused :
       {thousand, std::string("bytes=0-100,50-150"), std::string("bytes=2000000-")}) {
    SCOPED_TRACE(refused.substr(0, 40));
    const std::string answer = Ask(Get("/big.bin", "Range: " + refused + "\r\n"));
    EXPECT_EQ(StatusOf(answer), 416);
    EXPECT_NE(answer.find("Content-Range: bytes */1048576\r\n"), std::string::npos);
    EXPECT_LT(answer.size(), 1000u);
  }

  const std::string one = Ask(Get("/big.bin", "Range: bytes=26-51\r\n"));
  EXPECT_EQ(StatusOf(one), 206);
  EXPECT_NE(one.find("Content-Range: bytes 26-51/1048576\r\n"), std::string::npos);
  EXPECT_EQ(BodyOf(one), big_.substr(26, 26));

  const std::string tail = Ask(Get("/big.bin", "Range: bytes=-3\r\n"));
  EXPECT_EQ(BodyOf(tail), big_.substr(big_.size() - 3));

  // Eight ranges that together cover the whole file: the answer is the file and eight part heads.
  std::string eight = "bytes=";
  for (int i = 0; i < 8; ++i) {
    // Eight ranges of 131072 bytes end to end: 8 × 131072 = 1048576, so the last range is
    // 917504-1048575.
    eight += (i ? "," : "") + std::to_string(i * 131072) + "-" + std::to_string(i * 131072 + 131071);
  }
  const std::string parts = Ask(Get("/big.bin", "Range: " + eight + "\r\n"));
  EXPECT_EQ(StatusOf(parts), 206);
  EXPECT_NE(parts.find("Content-Type: multipart/byteranges; boundary="), std::string::npos);
  // The parts carry the whole file once, with under 200 bytes of boundary and head per part.
  EXPECT_LT(BodyOf(parts).size(), big_.size() + 8 * 200);
  EXPECT_NE(parts.find("Content-Range: bytes 917504-1048575/1048576\r\n\r\n" + big_.substr(917504, 64)),
            std::string::npos);

  const std::string whole = Ask(Get("/big.bin"));
  EXPECT_EQ(StatusOf(whole), 200);
  EXPECT_EQ(BodyOf(whole), big_);
  EXPECT_NE(whole.find("Accept-Ranges: bytes\r\n"), std::string::npos);
}

TEST_F(Guarded, RefusesBodiesItDoesNotServeBeforeReadingThem) {
  Start();
  struct Case {
    const char* request;
    int status;
  };
  // 268435456 bytes (256 MiB) and a length too large to parse are refused from the head alone.
  // 8193 is one byte over the form accepted below. A GET with a body, a POST with no length or
  // with chunked encoding, and a malformed length are refused too; other methods get 405.
  const Case cases[] = {
      {"POST /nowhere HTTP/1.1\r\nHost: h\r\nContent-Length: 268435456\r\n\r\n", 413},
      {"POST /api/app_tali.php HTTP/1.1\r\nHost: h\r\nContent-Length: 268435456\r\n\r\n", 413},
      {"POST /api/down.php HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413},
      {"POST /api/down.php HTTP/1.1\r\nHost: h\r\nContent-Length: 8193\r\n\r\n", 413},
      {"POST /api/down.php HTTP/1.1\r\nHost: h\r\nContent-Length: 268435456\r\nExpect: 100-continue\r\n\r\n",
       413},
      {"GET /update.json HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\n", 413},
      {"POST /api/down.php HTTP/1.1\r\nHost: h\r\n\r\n", 411},
      {"POST /api/down.php HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
      {"POST /api/down.php HTTP/1.1\r\nHost: h\r\nContent-Length: 1x\r\n\r\n", 400},
      {"PATCH /update.json HTTP/1.1\r\nHost: h\r\n\r\n", 405},
      {"PUT /update.json HTTP/1.1\r\nHost: h\r\n\r\n", 405},
      {"DELETE /update.json HTTP/1.1\r\nHost: h\r\n\r\n", 405},
      {"OPTIONS * HTTP/1.1\r\nHost: h\r\n\r\n", 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    RawClient client(port_);
    ASSERT_TRUE(client.Send(c.request));
    // The body is never sent: the answer comes at once and the server closes.
    const std::string answer = client.ReadUntilClosed();
    EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
    EXPECT_TRUE(client.closed());
    if (c.status == 405) {
      EXPECT_NE(answer.find("Allow: GET, HEAD, POST\r\n"), std::string::npos);
    }
  }

  // What a client goes on sending after the refusal is not read: the connection is reset long before.
  RawClient pusher(port_);
  ASSERT_TRUE(pusher.Send("POST /nowhere HTTP/1.1\r\nHost: h\r\nContent-Length: 268435456\r\n\r\n"));
  EXPECT_EQ(StatusOf(pusher.ReadUntilClosed()), 413);
  // After the 413 the server no longer reads, so fewer than 64 one-MiB sends may fit into the
  // socket buffers before a send fails.
  const std::string megabyte(1 << 20, 'x');
  int sent = 0;
  while (sent < 256 && pusher.Send(megabyte)) ++sent;
  EXPECT_LT(sent, 64);

  // A store form up to the limit is still read and answered.
  const std::string form = "appid=1&pad=" + std::string(8192 - 12, 'p');
  const std::string answer =
      Ask("POST /api/down.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(form.size()) +
          "\r\nConnection: close\r\n\r\n" + form);
  EXPECT_EQ(StatusOf(answer), 200);
  EXPECT_NE(answer.find("packages/one.apk"), std::string::npos);
}

TEST_F(Guarded, RefusesHeadsOverTheLimits) {
  Start();
  std::string many_lines;
  // 65 extra header lines are over the line limit while 60 fit. Twenty lines of about a kilobyte,
  // one 100000-byte line and a 20000-byte path are over the size limits.
  for (int i = 0; i < 65; ++i) many_lines += "X-Line-" + std::to_string(i) + ": 1\r\n";
  std::string big_lines;
  for (int i = 0; i < 20; ++i) big_lines += "X-Big: " + std::string(1000, 'b') + "\r\n";
  std::string fitting_lines;
  for (int i = 0; i < 60; ++i) fitting_lines += "X-Line-" + std::to_string(i) + ": 1\r\n";
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {Get("/update.json", many_lines), 431},
      {Get("/update.json", big_lines), 431},
      {Get("/update.json", "X-Long: " + std::string(100000, 'l') + "\r\n"), 431},
      {Get("/" + std::string(20000, 'p')), 431},
      {Get("/update.json", fitting_lines), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 60));
    RawClient client(port_);
    client.Send(c.request);  // may fail once the server has answered and closed
    EXPECT_EQ(StatusOf(client.ReadUntilClosed()), c.status);
  }

  // 40 MB of header lines: refused early, and the rest is never read.
  RawClient flood(port_);
  ASSERT_TRUE(flood.Send("GET /update.json HTTP/1.1\r\nHost: h\r\n"));
  const std::string lines = [] {
    std::string block;
    for (int i = 0; i < 1000; ++i) block += "X-Pad: " + std::string(1000, 'a') + "\r\n";
    return block;
  }();
  // Each block is 1000 lines of about 1 KB, so 40 blocks are about 40 MB; fewer than 20 blocks may
  // get through before the server stops reading.
  int blocks = 0;
  while (blocks < 40 && flood.Send(lines)) ++blocks;
  EXPECT_LT(blocks, 20);
  EXPECT_EQ(StatusOf(flood.ReadUntilClosed()), 431);
  ExpectServed();
}

// Clients that send their head a line at a time, for as long as the test lets them.
class Tricklers {
 public:
  // Each client sends a request line and Host but never the blank line, so its head never ends.
  // The thread then adds a line to each client every 200 ms, and each send is allowed only 100 ms
  // so one blocked client delays the others little.
  Tricklers(int port, int count) {
    for (int i = 0; i < count; ++i) {
      clients_.push_back(std::make_unique<RawClient>(port));
      clients_.back()->Send("GET /update.json HTTP/1.1\r\nHost: h\r\n");
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        for (auto& client : clients_) client->Send("X-Slow: 1\r\n", 100ms);
        std::this_thread::sleep_for(200ms);
      }
    });
  }
  // Stop joins the thread before the clients it writes to are destroyed.
  ~Tricklers() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::unique_ptr<RawClient>>& clients() { return clients_; }

 private:
  std::vector<std::unique_ptr<RawClient>> clients_;
  // Atomic because the test thread sets it while the sending thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(Guarded, SlowHeadsCannotTakeEveryWorker) {
  // Twelve tricklers against four workers, with the crowded read timeout shorter than the normal
  // one. The server must still answer another client and then end each trickler with 408.
  ServerLimits limits;
  limits.workers = 4;
  limits.read_timeout = 3s;
  limits.crowded_read_timeout = 1s;
  Start(limits);
  Tricklers slow(port_, 12);
  ExpectServed();
  slow.Stop();
  for (auto& client : slow.clients()) {
    const std::string answer = client->ReadUntilClosed();
    EXPECT_EQ(StatusOf(answer), 408) << answer;
    EXPECT_TRUE(client->closed());
  }
}

TEST_F(Guarded, IdleConnectionsGiveTheirWorkersUpToWaitingOnes) {
  ServerLimits limits;
  limits.workers = 4;
  // Eight keep-alive connections, twice the number of workers, each with a complete request and no
  // Connection: close. With a 600 s keep-alive none of them ends by itself, so another client is
  // served only if idle connections release their workers.
  limits.keep_alive_timeout = 600s;
  Start(limits);
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<RawClient>(port_));
    ASSERT_TRUE(idle.back()->Send("GET /update.json HTTP/1.1\r\nHost: h\r\n\r\n"));
  }
  ExpectServed();
  // ReadAnswer is used because these connections stay open after their answer.
  for (auto& client : idle) EXPECT_EQ(StatusOf(client->ReadAnswer()), 200);
}

TEST_F(Guarded, ASlowReaderCannotHoldItsWorker) {
  ServerLimits limits;
  // One worker, and a writer must keep up 1 MiB per second after a 1 s grace. The reader takes 1
  // KiB every 100 ms, about 10 KiB/s, so ExpectServed can succeed only once the server drops the
  // reader.
  limits.workers = 1;
  limits.write_grace = 1s;
  limits.min_write_bytes_per_second = 1 << 20;
  Start(limits);
  std::string large(32 << 20, 'L');
  bw::testing::WriteTextFile(content_.File("large.bin"), large);
  RawClient reader(port_);
  ASSERT_TRUE(reader.Send(Get("/large.bin")));
  std::atomic<bool> stop{false};
  std::size_t taken = 0;
  std::thread slow([&] {
    const Clock::time_point until = Clock::now() + kAnswerDeadline;
    while (!stop && !reader.closed() && Clock::now() < until) {
      taken += reader.ReadSome(1024);
      std::this_thread::sleep_for(100ms);
    }
  });
  ExpectServed();
  stop = true;
  slow.join();
  // Whatever is still buffered is drained; the total stays under the 32 MiB file because the
  // server gave up on the reader.
  taken += reader.ReadUntilClosed().size();
  EXPECT_TRUE(reader.closed());
  EXPECT_LT(taken, large.size());
}

}  // namespace
}  // namespace bw::server
