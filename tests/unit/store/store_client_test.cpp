#include "store/store_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "../net/loopback_server.h"
#include "../toolkit/real_tools.h"
#include "fixtures/temp_dir.h"
#include "store/picture_cache.h"

namespace bw::store {
namespace {

using bw::net::testing::LoopbackServer;

TEST(StoreClient, PostsTheBodyAndReturnsTheAnswerOnlyWhenItSucceeded) {
  LoopbackServer server;
  std::mutex mutex;
  std::string seen_body, seen_query;
  // The handlers run on the server's threads, so the captured strings are written under the mutex
  // and read under the same lock at the end of the test.
  server.server().Post("/api/app_tali.php", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    seen_body = req.body;
    res.set_content(R"({"name":"A"})", "application/json");
  });
  server.server().Get("/api/app.php", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    seen_query = req.get_param_value("content");
    res.set_content(R"({"list":[]})", "application/json");
  });
  server.server().Get("/api/broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content(R"({"list":[{"name":"x"}]})", "application/json");
  });
  server.Start();
  net::CurlWebClient web;
  // DetailsRequest posts the id as a form body: id 42 arrives as "appid=42", as checked below.
  EXPECT_EQ(FetchAnswer(web, DetailsRequest(server.Url(""), 42)), R"({"name":"A"})");
  // The text goes out as the "content" query parameter and arrives unchanged after the server
  // decodes it. That only holds if the client encodes the non-ASCII letters, the spaces and the
  // "&", which would otherwise split the parameter.
  EXPECT_EQ(FetchAnswer(web, SearchRequest(server.Url(""), "微信 & co")), R"({"list":[]})");
  // A 500 status gives "" even though the body is valid JSON, so an error page is never taken as
  // an answer.
  EXPECT_EQ(FetchAnswer(web, {server.Url("/api/broken"), false, ""}), "");
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen_body, "appid=42");
  EXPECT_EQ(seen_query, "微信 & co");
}

TEST(StoreClient, AnAnswerPastTheBoundIsRefusedWithoutReadingItAll) {
  LoopbackServer server;
  std::atomic<size_t> sent{0};
  // Sent as it is asked for, so the test sees how much was read before the client gave up.
  server.server().Get("/api/huge", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
      // Stops after 60 << 20 = 62,914,560 bytes. That is more than the client accepts, as the
      // kTooLarge expectation requires.
      if (sent >= (size_t{60} << 20)) {
        sink.done();
        return true;
      }
      // Each block is 1 << 16 = 65,536 bytes. `sent` is atomic because the provider runs on a
      // server thread while the test reads it afterwards.
      const std::string block(size_t{1} << 16, '[');
      sent += block.size();
      return sink.write(block.data(), block.size());
    });
  });
  server.server().Get("/api/fits", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(kMaxAnswerBytes, ' '), "application/json");
  });
  server.Start();
  net::CurlWebClient web;
  AnswerRefusal refusal = AnswerRefusal::kNone;
  EXPECT_EQ(FetchAnswer(web, {server.Url("/api/huge"), false, ""}, {}, &refusal), "");
  EXPECT_EQ(refusal, AnswerRefusal::kTooLarge);
  // Less than the full 60 MiB was produced, so the client stopped reading once past the bound
  // instead of draining the stream.
  EXPECT_LT(sent.load(), size_t{60} << 20);
  // A body of exactly kMaxAnswerBytes is returned whole, so the bound is inclusive. The call also
  // writes kNone over the earlier kTooLarge.
  EXPECT_EQ(FetchAnswer(web, {server.Url("/api/fits"), false, ""}, {}, &refusal).size(), kMaxAnswerBytes);
  EXPECT_EQ(refusal, AnswerRefusal::kNone);
}

TEST(StoreClient, NothingWhenTheServerIsDown) {
  // Nothing listens on port 1 of loopback: the connection is refused.
  net::CurlWebClient web;
  // A refused connection gives an empty answer, the same as a failed status.
  EXPECT_EQ(FetchAnswer(web, AllAppsRequest("http://127.0.0.1:1")), "");
}

// Skips when aria2 is missing. Otherwise it serves any "/<word>/<rest>" path with the body
// "picture of <path>" and counts hits per request path.
class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tools_.HasAria2()) GTEST_SKIP() << "aria2 is not installed";
    server_.server().Get(R"(/(\w+)/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        // req.path excludes the query string, so "/a/two.png?v=1" is counted under "/a/two.png".
        ++requests_[req.path];
      }
      res.set_content("picture of " + req.path, "image/png");
    });
    server_.Start();
  }
  int Requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    // operator[] inserts 0 for a path never requested, so unseen paths read as zero.
    return requests_[path];
  }
  toolkit::testing::RealToolFolder tools_;
  LoopbackServer server_;
  core::ProcessCommandRunner runner_;
  std::mutex mutex_;
  std::map<std::string, int> requests_;
};

TEST_F(PictureCacheTest, FetchesEachMissingNameOnceAndKeepsExistingFiles) {
  const std::string folder = tools_.Scratch("Data") + "/AppStore/ICON";
  // kept.png exists before the fill, so it counts as already cached.
  ASSERT_TRUE(bw::testing::WriteTextFile(folder + "/kept.png", "old"));
  const std::vector<PictureWanted> wanted = {
      {server_.Url("/a/shared.png"), "shared.png"},
      {server_.Url("/b/shared.png"), "shared.png"},  // another app, the same icon file name
      {server_.Url("/a/kept.png"), "kept.png"},
      {server_.Url("/a/one.png"), "one.png"},
      {server_.Url("/a/two.png?v=1"), "two.png"},
      {server_.Url("/a/missing"), ""},
  };
  // Six wants give three fetches: one shared.png (the duplicate name is fetched once), one.png and
  // two.png. kept.png already exists and the entry with an empty name is skipped.
  EXPECT_EQ(FetchMissingPictures(runner_, tools_.ToolDir(), folder, wanted, {}), 3);
  EXPECT_EQ(Requests("/a/shared.png") + Requests("/b/shared.png"), 1);
  EXPECT_EQ(Requests("/a/kept.png"), 0);
  EXPECT_EQ(bw::testing::ReadTextFile(folder + "/kept.png"), "old");
  // two.png is saved under the given file name even though its URL carries a query.
  EXPECT_NE(bw::testing::ReadTextFile(folder + "/two.png").find("/a/two.png"), std::string::npos);
  // CachedPicturePath gives the full path for a present file and "" for an absent one.
  EXPECT_EQ(CachedPicturePath(folder, "one.png"), folder + "/one.png");
  EXPECT_EQ(CachedPicturePath(folder, "absent.png"), "");
  // Only the pictures are left, no working folders.
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    EXPECT_FALSE(item.is_directory()) << item.path();
    ++files;
  }
  // Four files: kept.png, shared.png, one.png and two.png.
  EXPECT_EQ(files, 4);
  // A second fill finds everything cached and runs nothing.
  EXPECT_EQ(FetchMissingPictures(runner_, tools_.ToolDir(), folder, wanted, {}), 0);
  // Still one request, so the second fill fetched nothing again.
  EXPECT_EQ(Requests("/a/one.png"), 1);
}

TEST_F(PictureCacheTest, DownloadsThePackageAndTakesItsPathFromTheDownload) {
  server_.server().Post("/api/down.php", [this](const httplib::Request& req, httplib::Response& res) {
    // The link's last segment holds an encoded space ("%20"), which the saved file name must show
    // decoded.
    res.set_content(R"({"link":")" + server_.Url("/f/app%20one.apk") + R"("})", "application/json");
    EXPECT_EQ(req.body, "appid=9");
  });
  const std::string run_dir = tools_.Scratch("run");
  net::CurlWebClient web;
  const PackageDownload result =
      DownloadAppPackage(web, runner_, tools_.ToolDir(), run_dir, server_.Url(""), 9, {});
  ASSERT_TRUE(result.download.ok()) << result.download.error;
  // The saved path uses the decoded name "app one.apk" under run_dir/Data/AppStore/Temp.
  EXPECT_EQ(result.download.saved_path, run_dir + "/Data/AppStore/Temp/app one.apk");
}

}  // namespace
}  // namespace bw::store
