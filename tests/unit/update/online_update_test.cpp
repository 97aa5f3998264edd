/*
 * Tests the online update path against a local reference server. FileSha256 hashes a file's bytes
 * to hex. PackageAddress turns a share link into a direct address through a resolver callback,
 * keeps plain http links and refuses anything else. DownloadUpdatePackage fetches the address in
 * an UpdateDocument with a real aria2 from the tool folder. Each download test then inspects the
 * package path, the staging folder and the whole run folder to confirm that a package is placed
 * only when its digest matches.
 */
#include "update/online_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "../toolkit/real_tools.h"
#include "fixtures/reference_server.h"

namespace bw::update {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackage = "package bytes standing in for a 7z archive";
// sha256 of kPackage.
std::string PackageDigest() {
  // The digest is taken through a real file, the same FileSha256 path the download check uses, so
  // expected and computed values cannot drift apart.
  testing::TempDir dir;
  testing::WriteTextFile(dir.File("p"), kPackage);
  return FileSha256(dir.File("p"));
}

// Used as the resolver for downloads from the local server, whose plain http address must be used
// as it is; any call fails the test.
std::string NoShareLink(std::string_view) {
  ADD_FAILURE() << "a plain link must not be resolved";
  return {};
}

TEST(FileSha256, HashesTheFileBytes) {
  testing::TempDir dir;
  testing::WriteTextFile(dir.File("abc"), "abc");
  EXPECT_EQ(FileSha256(dir.File("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  testing::WriteTextFile(dir.File("empty"), "");
  EXPECT_EQ(FileSha256(dir.File("empty")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // A missing file gives an empty string rather than an error, and an empty digest can never equal
  // a real one.
  EXPECT_EQ(FileSha256(dir.File("missing")), "");
}

TEST(PackageAddress, ResolvesShareLinksAndKeepsPlainLinks) {
  int resolved = 0;
  auto resolve = [&](std::string_view link) {
    ++resolved;
    // Only the one known share link resolves; any other gives an empty string, which stands for a
    // resolver that failed.
    return link == "https://www.123pan.com/s/abc" ? std::string("https://direct/update.7z") : std::string();
  };
  EXPECT_EQ(PackageAddress("https://www.123pan.com/s/abc", resolve), "https://direct/update.7z");
  EXPECT_EQ(PackageAddress("https://www.123pan.com/s/broken", resolve), "");
  // Both share links went through the resolver, including the one whose resolution failed.
  EXPECT_EQ(resolved, 2);
  EXPECT_EQ(PackageAddress("http://mirror/update.7z", resolve), "http://mirror/update.7z");
  EXPECT_EQ(PackageAddress("ftp://mirror/update.7z", resolve), "");
  EXPECT_EQ(PackageAddress("", resolve), "");
  // The count is still 2, so the plain, ftp and empty links were settled without asking the
  // resolver.
  EXPECT_EQ(resolved, 2);
}

class OnlineUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The download runs the real aria2, so the whole fixture is skipped where it is missing.
    if (!tools_.HasAria2()) GTEST_SKIP() << "aria2 is not installed";
    // A space and non-ASCII characters in the run folder name check that paths reach aria2 intact.
    run_dir_ = tools_.Scratch("run dir 中文");
    server_.Put("packages/update.7z", kPackage);
  }
  UpdateDownload Download(const std::string& sha256, const std::string& path = "/packages/update.7z") {
    UpdateDocument document;
    document.latest = 241028;
    document.url = server_.Url(path);
    document.sha256 = sha256;
    return DownloadUpdatePackage(runner_, tools_.ToolDir(), run_dir_, document, NoShareLink, {}, nullptr);
  }
  // Every file (not folder) under the run folder, relative.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(run_dir_)) {
      if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), run_dir_).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  toolkit::testing::RealToolFolder tools_;
  testing::ReferenceServer server_;
  core::ProcessCommandRunner runner_;
  std::string run_dir_;
};

TEST_F(OnlineUpdateTest, PlacesAPackageWhoseDigestMatches) {
  std::string digest = PackageDigest();
  // Uppercasing the expected digest shows that the comparison ignores the case of hex letters.
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const UpdateDownload result = Download(digest);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(testing::ReadTextFile(UpdatePackagePath(run_dir_)), kPackage);
  // After success the staging folder is gone and only the package at UpdatePackagePath remains.
  EXPECT_FALSE(fs::exists(UpdateStagingFolder(run_dir_)));
}

TEST_F(OnlineUpdateTest, AppliesNothingWithoutAMatchingDigest) {
  struct Case {
    std::string sha256;
    UpdateEnd end;
  };
  std::string wrong = PackageDigest();
  // Flipping the first hex digit between '0' and '1' keeps a well-formed 64-character digest that
  // cannot match.
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  // Empty, non-hex and 63-character digests count as no digest at all, which is a different end
  // from a well-formed digest that does not match.
  const Case cases[] = {
      {"", UpdateEnd::kNoDigest},
      {"not-a-digest", UpdateEnd::kNoDigest},
      {PackageDigest().substr(0, 63), UpdateEnd::kNoDigest},
      {wrong, UpdateEnd::kDigestMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sha256);
    const UpdateDownload result = Download(c.sha256);
    EXPECT_EQ(result.end, c.end);
    EXPECT_FALSE(result.message.empty());
    // Whatever the failure, nothing is left in the run folder, not even a partial download.
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
}

TEST_F(OnlineUpdateTest, AMismatchLeavesAnEarlierPackageAlone) {
  testing::WriteTextFile(UpdatePackagePath(run_dir_), "earlier");
  std::string wrong = PackageDigest();
  // Changing the sixth character keeps the digest well formed but wrong.
  wrong[5] = wrong[5] == 'a' ? 'b' : 'a';
  EXPECT_EQ(Download(wrong).end, UpdateEnd::kDigestMismatch);
  // A mismatching download must not overwrite a package placed by an earlier run.
  EXPECT_EQ(testing::ReadTextFile(UpdatePackagePath(run_dir_)), "earlier");
}

TEST_F(OnlineUpdateTest, AMissingPackageIsAFailedDownload) {
  const UpdateDownload result = Download(PackageDigest(), "/packages/missing.7z");
  EXPECT_EQ(result.end, UpdateEnd::kDownloadFailed);
  EXPECT_FALSE(fs::exists(UpdatePackagePath(run_dir_)));
}

}  // namespace
}  // namespace bw::update
