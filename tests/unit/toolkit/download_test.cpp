/*
 * Tests DownloadToFolder with the real aria2c against in-process loopback HTTP servers. The tests
 * check that the saved path is taken from aria2c's result, that server-given names stay inside the
 * folder, and that each failure kind is reported apart. They also cover progress callbacks during
 * the run, cancellation and a deadline. Gate lets a handler block on the server thread until the
 * test opens it, so ordering is set by events instead of sleeps.
 */
#include "toolkit/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "../net/loopback_server.h"
#include "fixtures/own_language.h"
#include "fixtures/temp_dir.h"
#include "real_tools.h"

namespace bw::toolkit {
namespace {

using bw::net::testing::LoopbackServer;

// A latch a server handler waits on, so a test decides when an answer goes on instead of sleeping.
class Gate {
 public:
  // The flag is set under the lock before notifying, so a waiter that checks afterwards still sees
  // it.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Returns true once opened and false if the limit passes first. The predicate covers an Open
  // that came before Wait and spurious wakeups.
  bool Wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class DownloadToFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tools_.HasAria2()) GTEST_SKIP() << "aria2 is not installed";
    // The folder name has a space and non-ASCII characters, so paths must survive quoting and
    // encoding end to end.
    folder_ = tools_.Scratch("Data/下载 here");
  }
  testing::RealToolFolder tools_;
  std::string folder_;
  core::ProcessCommandRunner runner_;
};

TEST_F(DownloadToFolderTest, SavesFilesAndReadsTheirPathFromTheSummary) {
  const std::string payload(30000, 'p');
  LoopbackServer server;
  // Every /files/... path answers the same 30000 bytes, so only the name differs between cases.
  server.server().Get(R"(/files/(.+))", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(payload, "application/octet-stream");
  });
  server.Start();
  struct Case {
    const char* url_path;
    const char* saved_name;
  };
  // The percent-encoded URL must be saved under its decoded name. The repeated tool.7z checks that
  // saved_path follows aria2c's renamed file rather than the URL's name.
  const Case cases[] = {
      {"/files/tool.7z", "tool.7z"},
      {"/files/a%20b%20%E4%B8%AD%E6%96%87.apk", "a b 中文.apk"},
      // The same name again: aria2c keeps the first file and saves under a new name.
      {"/files/tool.7z", "tool.1.7z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url_path);
    const DownloadResult result =
        DownloadToFolder(runner_, tools_.ToolDir(), server.Url(c.url_path), folder_, {}, nullptr);
    ASSERT_EQ(result.end, DownloadEnd::kSaved) << result.error << "\n" << result.output;
    EXPECT_EQ(result.saved_path, folder_ + "/" + c.saved_name);
    EXPECT_EQ(bw::testing::ReadTextFile(result.saved_path), payload);
  }
}

TEST_F(DownloadToFolderTest, KeepsAServerGivenNameInsideTheFolder) {
  struct Case {
    const char* disposition;
    const char* saved_name;
  };
  // aria2c takes a plain name from the answer and falls back to the URL's name for one with a path in it.
  const Case cases[] = {
      {"attachment; filename=\"given.txt\"", "given.txt"},
      {"attachment; filename=\"../../escaped.txt\"", "named"},
      {"attachment; filename=\"sub/inner.txt\"", "named"},
      {"attachment; filename=\"/tmp/absolute.txt\"", "named"},
  };
  // n gives each case its own folder, so the fallback name "named" never collides with an earlier
  // case.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    const std::string folder = tools_.Scratch("named/" + std::to_string(++n) + "/in");
    LoopbackServer server;
    server.server().Get("/named", [&](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Disposition", c.disposition);
      res.set_content("named\n", "text/plain");
    });
    server.Start();
    const DownloadResult result =
        DownloadToFolder(runner_, tools_.ToolDir(), server.Url("/named"), folder, {}, nullptr);
    ASSERT_EQ(result.end, DownloadEnd::kSaved) << result.error << "\n" << result.output;
    EXPECT_EQ(result.saved_path, folder + "/" + c.saved_name);
    EXPECT_EQ(bw::testing::ReadTextFile(result.saved_path), "named\n");
    // Checks that no file was written where the climbing or absolute names point.
    EXPECT_FALSE(std::filesystem::exists(folder + "/../../escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.txt"));
  }
}

// A 404 runs aria2c and fails: the error carries the summary status and the output carries
// aria2c's own message. A magnet link is refused, and a tool folder without aria2c reports the
// tool as missing; neither has a path.
TEST_F(DownloadToFolderTest, ReportsFailuresWithoutAPath) {
  LoopbackServer server;
  server.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.Start();
  const DownloadResult missing =
      DownloadToFolder(runner_, tools_.ToolDir(), server.Url("/gone"), folder_, {}, nullptr);
  EXPECT_EQ(missing.end, DownloadEnd::kFailed);
  EXPECT_EQ(missing.saved_path, "");
  EXPECT_NE(missing.error.find("ERR"), std::string::npos) << missing.error;
  EXPECT_NE(missing.output.find("Resource not found"), std::string::npos) << missing.output;

  const DownloadResult magnet =
      DownloadToFolder(runner_, tools_.ToolDir(), "magnet:?xt=urn:btih:00", folder_, {}, nullptr);
  EXPECT_EQ(magnet.end, DownloadEnd::kRefused);

  const DownloadResult no_tool =
      DownloadToFolder(runner_, tools_.Scratch("empty") + "/", server.Url("/gone"), folder_, {}, nullptr);
  EXPECT_EQ(no_tool.end, DownloadEnd::kToolMissing) << no_tool.error;
  EXPECT_EQ(no_tool.saved_path, "");

  // The reasons reach error boxes behind a Chinese caption: they are Chinese too, quoting only the address.
  for (const DownloadResult* failed : {&missing, &magnet, &no_tool}) {
    EXPECT_FALSE(failed->error.empty());
    EXPECT_EQ(bw::testing::EnglishWordIn(failed->error, {server.Url("/gone"), "magnet:?xt=urn:btih:00"}), "")
        << failed->error;
  }
}

TEST_F(DownloadToFolderTest, HandsProgressOnWhileTheDownloadRuns) {
  // The body is 1 MiB, sent in two 512 KiB halves.
  const std::string half(512 * 1024, 'h');
  Gate progress_seen;
  LoopbackServer server;
  server.server().Get("/big.bin", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(half.size() * 2, "application/octet-stream",
                             [&](size_t offset, size_t, httplib::DataSink& sink) {
                               // The second half waits until the caller has seen a readout.
                               if (offset >= half.size() && !progress_seen.Wait()) return false;
                               sink.write(half.data(), half.size());
                               return true;
                             });
  });
  server.Start();
  std::vector<Aria2Progress> readouts;
  const DownloadResult result = DownloadToFolder(runner_, tools_.ToolDir(), server.Url("/big.bin"), folder_,
                                                 {}, [&](const Aria2Progress& progress) {
                                                   readouts.push_back(progress);
                                                   progress_seen.Open();
                                                 });
  ASSERT_EQ(result.end, DownloadEnd::kSaved) << result.error << "\n" << result.output;
  ASSERT_FALSE(readouts.empty());
  // The second half was sent only after this readout came, so it reports at most the first half.
  EXPECT_EQ(readouts.front().total, "1.0MiB");
  EXPECT_GE(readouts.front().percent, 0);
  EXPECT_LE(readouts.front().percent, 50);
}

// The server declares a 1 GiB body, writes one byte, cancels the token and then blocks, so only
// the cancel can end the call.
TEST_F(DownloadToFolderTest, CancelEndsALongDownload) {
  core::CancelToken token;
  Gate release;
  LoopbackServer server;
  server.server().Get("/endless.bin", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(size_t{1} << 30, "application/octet-stream",
                             [&](size_t, size_t, httplib::DataSink& sink) {
                               sink.write("x", 1);
                               // aria2c is connected and waiting for the rest: cancel it now.
                               token.Cancel();
                               release.Wait();
                               return false;
                             });
  });
  server.Start();
  core::RunControl control;
  control.cancel = token;
  const DownloadResult result =
      DownloadToFolder(runner_, tools_.ToolDir(), server.Url("/endless.bin"), folder_, control, nullptr);
  // Opened only after DownloadToFolder has returned, so the handler stays blocked throughout the
  // call and can then finish before the server is torn down.
  release.Open();
  EXPECT_EQ(result.end, DownloadEnd::kCancelled) << result.output;
  EXPECT_EQ(result.saved_path, "");
}

// The handler blocks until release, so only the 300 ms deadline can end the call.
TEST_F(DownloadToFolderTest, ADeadlineEndsADownloadThatHangs) {
  Gate release;
  LoopbackServer server;
  // The answer never comes before the call has returned.
  server.server().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
    release.Wait();
    res.set_content("late", "text/plain");
  });
  server.Start();
  core::RunControl control;
  control.deadline = std::chrono::milliseconds(300);
  const DownloadResult result =
      DownloadToFolder(runner_, tools_.ToolDir(), server.Url("/hang"), folder_, control, nullptr);
  release.Open();
  EXPECT_EQ(result.end, DownloadEnd::kTimedOut) << result.output;
  EXPECT_EQ(result.saved_path, "");
}

}  // namespace
}  // namespace bw::toolkit
