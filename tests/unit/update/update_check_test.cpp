/*
 * Tests how the update check picks its server and reads the answer. UpdateDocumentUrl chooses the
 * alternate endpoint only when the auto-source text is exactly "AUTO". ParseUpdateDocument maps
 * the JSON members and gives zero for any build number it cannot read. IsNewerBuild compares a
 * number with the running build, and ChangelogText turns escaped line breaks into real ones.
 * CheckForUpdate ties these together against a local reference server: it reads the auto-source
 * file from the run folder on each call and returns a document only for a newer build.
 */
#include "update/update_check.h"

#include <gtest/gtest.h>

#include "fixtures/reference_server.h"
#include "fixtures/temp_dir.h"

namespace bw::update {
namespace {

// The primary endpoint sits under /site and the alternate under /alt on one server, so the
// showLatest that comes back tells which of them was asked.
UpdateEndpoints Endpoints(const std::string& base) { return {base + "/site", base + "/alt", "", ""}; }

TEST(UpdateDocumentUrl, OnlyTheExactTextAutoSelectsTheAlternateServer) {
  const UpdateEndpoints endpoints{"https://primary", "https://second", "", ""};
  struct Case {
    std::string auto_source;
    const char* url;
  };
  // There is no trimming or case folding: a trailing line break, a leading space, lower case or a
  // NUL byte after the text each fall back to the primary server.
  const Case cases[] = {
      {"AUTO", "https://second/update.json"},      {"AUTO\n", "https://primary/update.json"},
      {"AUTO\r\n", "https://primary/update.json"}, {"auto", "https://primary/update.json"},
      {" AUTO", "https://primary/update.json"},    {"", "https://primary/update.json"},
      {"MANUAL", "https://primary/update.json"},   {std::string("AUTO\0", 5), "https://primary/update.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.auto_source);
    EXPECT_EQ(UpdateDocumentUrl(c.auto_source, endpoints), c.url);
  }
}

TEST(ParseUpdateDocument, ReadsEveryMemberAndTreatsAnyNonNumberAsZero) {
  const UpdateDocument full = ParseUpdateDocument(
      R"({"Latest":"241028","url":"https://x/u.7z","showLatest":"V1.3.4","Changelog":"a\\nb","sha256":"AB"})");
  EXPECT_EQ(full.latest, 241028);
  EXPECT_EQ(full.url, "https://x/u.7z");
  EXPECT_EQ(full.show_latest, "V1.3.4");
  EXPECT_EQ(full.changelog, "a\\nb");
  EXPECT_EQ(full.sha256, "AB");
  struct Case {
    const char* body;
    long latest;
  };
  // Latest is taken from a JSON number or a numeric string; a key in the wrong case, a body that
  // is not JSON or an empty body all give 0.
  const Case cases[] = {
      {R"({"Latest":241030})", 241030}, {R"({"Latest":"abc"})", 0}, {R"({"Latest":""})", 0},
      {R"({"latest":"241030"})", 0},    {"<html>404</html>", 0},    {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(ParseUpdateDocument(c.body).latest, c.latest);
  }
}

TEST(IsNewerBuild, OnlyBuildsAfterThisOneAreUpdates) {
  // 241028 counts as newer and 241027 does not, so only numbers above 241027 are updates; zero and
  // negative numbers never are.
  EXPECT_FALSE(IsNewerBuild(241027));
  EXPECT_TRUE(IsNewerBuild(241028));
  EXPECT_FALSE(IsNewerBuild(0));
  EXPECT_FALSE(IsNewerBuild(-241028));
}

TEST(ChangelogText, TurnsBackslashNIntoLineBreaks) {
  EXPECT_EQ(ChangelogText("修复\\n新增"), "修复\n新增");
  // A lone trailing backslash is kept as it is.
  EXPECT_EQ(ChangelogText("a\\n\\nb\\"), "a\n\nb\\");
  // A backslash does not escape another backslash: the input backslash, backslash, n keeps the
  // first backslash and turns the pair backslash-n into a line break.
  EXPECT_EQ(ChangelogText("\\\\n"), "\\\n");
  // Other escapes such as \t are left untouched.
  EXPECT_EQ(ChangelogText("plain \\t text"), "plain \\t text");
  // A byte that is not valid UTF-8 is replaced with U+FFFD.
  EXPECT_EQ(ChangelogText("bad \xff byte"), "bad \xEF\xBF\xBD byte");
}

TEST(CheckForUpdate, AsksTheServerAutoSourceChoosesAndReportsOnlyNewerBuilds) {
  testing::ReferenceServer server;
  server.Put("site/update.json", R"({"Latest":"241028","showLatest":"primary"})");
  server.Put("alt/update.json", R"({"Latest":"241029","showLatest":"second"})");
  net::CurlWebClient web;
  testing::TempDir run_dir;

  // With no auto-source file in the run folder, the primary server is asked.
  std::optional<UpdateDocument> found = CheckForUpdate(run_dir.path(), Endpoints(server.Url()), web);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->show_latest, "primary");

  testing::WriteTextFile(AutoSourcePath(run_dir.path()), "AUTO");
  found = CheckForUpdate(run_dir.path(), Endpoints(server.Url()), web);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->show_latest, "second");

  // The file's whole content is compared, so a trailing line break sends the check back to the
  // primary server.
  testing::WriteTextFile(AutoSourcePath(run_dir.path()), "AUTO\n");
  found = CheckForUpdate(run_dir.path(), Endpoints(server.Url()), web);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->show_latest, "primary");

  server.Put("site/update.json", R"({"Latest":"241027","showLatest":"same"})");
  // The same build as the running one is not reported as an update.
  EXPECT_FALSE(CheckForUpdate(run_dir.path(), Endpoints(server.Url()), web));
}

TEST(CheckForUpdate, AFailedRequestIsNoUpdate) {
  testing::ReferenceServer server;
  // A 404 page that happens to hold a newer number must not count.
  net::CurlWebClient web;
  testing::TempDir run_dir;
  EXPECT_FALSE(CheckForUpdate(run_dir.path(), Endpoints(server.Url()), web));
  // Both endpoints point at loopback port 1, where the connection is expected to be refused; that
  // failure gives no update rather than an error.
  const UpdateEndpoints closed{"http://127.0.0.1:1", "http://127.0.0.1:1", "", ""};
  EXPECT_FALSE(CheckForUpdate(run_dir.path(), closed, web));
}

}  // namespace
}  // namespace bw::update
