/*
 * Tests how request paths map to files under a content root, and how the registered routes answer
 * over HTTP. ContentFolder lays out a small tree, with a secret file beside it and symlinks that
 * point out of the root. ResolveContentPath is checked directly against that tree. ServedContent
 * then runs an httplib server on loopback with RegisterAllRoutes and queries it with a client, and
 * ParseServerArguments is checked on its own.
 */
#include "content_routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fixtures/temp_dir.h"
#include "server_options.h"

namespace bw::server {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are created first; the temporary ofstream writes the text and closes when
// the statement ends, so the file is complete before the next line runs.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A content folder beside a secret the server must never hand out.
class ContentFolder {
 public:
  // leak.txt and outside are symlinks inside the root that lead to the secret file and to the
  // temporary folder holding the root, so a resolver that follows links without checking where
  // they end would reach secret.txt.
  ContentFolder() {
    WriteFile(root() / "update.json", R"({"Latest":"241028"})");
    WriteFile(root() / "download.html", "<p>download</p>");
    WriteFile(root() / "packages" / "update.7z", "7z-bytes");
    WriteFile(root() / "packages" / "a b 中文.apk", "apk-bytes");
    WriteFile(root() / "docs" / "index.html", "<p>docs</p>");
    WriteFile(root() / "empty-folder" / ".keep", "");
    WriteFile(dir_.File("secret.txt"), "secret");
    fs::create_symlink(dir_.File("secret.txt"), root() / "leak.txt");
    fs::create_directory_symlink(dir_.path(), root() / "outside");
  }
  fs::path root() const { return fs::path(dir_.File("content")); }
  std::string root_text() const { return root().string(); }

 private:
  bw::testing::TempDir dir_;
};

TEST(ResolveContentPath, ServesFilesInsideTheRootAndRefusesEverythingElse) {
  ContentFolder content;
  // Expected answers are the canonical root plus the relative path, so the resolver must return
  // fully resolved paths.
  const std::string root = fs::canonical(content.root()).string();
  struct Case {
    const char* request;
    const char* served;  // relative to the root; nullptr = refused
  };
  // A folder is served through its index.html and a bare name through its .html file. Folders
  // without an index are refused, as are dot or empty segments, backslashes, drive letters, paths
  // without a leading slash, symlinks leaving the root and a slash after a file name.
  const Case cases[] = {
      {"/update.json", "update.json"},
      {"/packages/update.7z", "packages/update.7z"},
      {"/packages/a b 中文.apk", "packages/a b 中文.apk"},
      {"/docs", "docs/index.html"},
      {"/docs/", "docs/index.html"},
      {"/download", "download.html"},
      {"/download.html", "download.html"},
      {"/missing.json", nullptr},
      {"/empty-folder", nullptr},
      {"/packages", nullptr},
      {"/../secret.txt", nullptr},
      {"/packages/../update.json", nullptr},
      {"/packages/..", nullptr},
      {"/./update.json", nullptr},
      {"//update.json", nullptr},
      {"/packages//update.7z", nullptr},
      {"/..\\secret.txt", nullptr},
      {"/packages\\..\\..\\secret.txt", nullptr},
      {"/C:/secret.txt", nullptr},
      {"update.json", nullptr},
      {"", nullptr},
      {"/leak.txt", nullptr},
      {"/outside/secret.txt", nullptr},
      {"/update.json/", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::optional<std::string> file = ResolveContentPath(content.root_text(), c.request);
    if (c.served == nullptr) {
      EXPECT_EQ(file, std::nullopt);
    } else {
      EXPECT_EQ(file, root + "/" + c.served);
    }
  }
  // The length argument keeps the bytes after the embedded NUL (12 + 1 + 4 = 17), which a plain C
  // string would cut off.
  const std::string with_nul("/update.json\0.txt", 17);
  EXPECT_EQ(ResolveContentPath(content.root_text(), with_nul), std::nullopt);
}

TEST(ResolveContentPath, RefusesEverythingWhenTheRootIsMissing) {
  bw::testing::TempDir dir;
  EXPECT_EQ(ResolveContentPath(dir.File("nothing"), "/update.json"), std::nullopt);
}

class ServedContent : public ::testing::Test {
 protected:
  // The port is whatever bind_to_any_port picks, and listening runs on its own thread so the test
  // body can act as the client.
  void SetUp() override {
    options_.content_root = content_.root_text();
    RegisterAllRoutes(server_, options_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void TearDown() override {
    // stop must come before join: listen_after_bind returns only once the server is stopped, so
    // joining first would hang.
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  httplib::Client Client() {
    httplib::Client client("127.0.0.1", port_);
    client.set_url_encode(false);  // the raw paths below are what a hostile client would send
    return client;
  }

  ContentFolder content_;
  ServerOptions options_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// The non-ASCII file name is percent-encoded by hand because the client's own encoding is off;
// each file type must get its own Content-Type.
TEST_F(ServedContent, AnswersDocumentsAndPackagesWithTheirTypes) {
  httplib::Client client = Client();
  struct Case {
    const char* path;
    const char* body;
    const char* type;
  };
  const Case cases[] = {
      {"/update.json", R"({"Latest":"241028"})", "application/json; charset=utf-8"},
      {"/download", "<p>download</p>", "text/html; charset=utf-8"},
      {"/packages/update.7z", "7z-bytes", "application/x-7z-compressed"},
      {"/packages/a%20b%20%E4%B8%AD%E6%96%87.apk", "apk-bytes", "application/vnd.android.package-archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = client.Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, c.body);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
  }
  auto head = client.Head("/update.json");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
}

TEST_F(ServedContent, AnswersNotFoundForMissingAndEscapingPaths) {
  httplib::Client client = Client();
  // Encoded dots, slashes and backslashes must still be refused after the server decodes them, and
  // no answer body may contain the secret.
  for (const char* path :
       {"/missing.json", "/../secret.txt", "/%2e%2e/secret.txt", "/packages/%2E%2E/%2E%2E/secret.txt",
        "/..%2fsecret.txt", "/..%5csecret.txt", "/leak.txt", "/outside/secret.txt"}) {
    SCOPED_TRACE(path);
    auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(res->body.find("secret"), std::string::npos);
  }
  // A POST to an existing content file gets 404, the same answer as a missing path.
  auto post = client.Post("/update.json", "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 404);
}

TEST(ParseServerArguments, ReadsOptionsAndRefusesBadOnes) {
  ServerOptions options;
  std::string error;
  ASSERT_TRUE(ParseServerArguments({"--root", "/srv/c", "--port", "9000"}, &options, &error)) << error;
  EXPECT_EQ(options.content_root, "/srv/c");
  EXPECT_EQ(options.port, 9000);
  EXPECT_EQ(options.host, "127.0.0.1");
  // Each bad list must fail and leave a message: no arguments, port 80, a flag without its value,
  // a non-numeric port, a port above 65535 such as 70000, and an unknown flag.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{},
                                             {"--port", "80"},
                                             {"--root"},
                                             {"--root", "/c", "--port", "x1"},
                                             {"--root", "/c", "--port", "70000"},
                                             {"--root", "/c", "--verbose"}}) {
    ServerOptions ignored;
    error.clear();
    EXPECT_FALSE(ParseServerArguments(bad, &ignored, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace bw::server
