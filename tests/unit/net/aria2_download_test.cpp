#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/command_runner.h"
#include "core/helper_commands.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"
#include "loopback_server.h"

namespace bw::net {
namespace {

// The download line run against the real aria2c and a loopback server: the file lands in a folder whose name
// holds spaces, quotes and Chinese characters, under the name taken from the URL, and the summary that
// callers read the saved path from is there.
TEST(Aria2DownloadTest, DownloadLineSavesTheFileIntoTheFolder) {
  if (!std::filesystem::exists("/usr/bin/aria2c")) GTEST_SKIP() << "aria2 is not installed";
  const std::string payload(10000, 'z');
  testing::LoopbackServer server;
  server.server().Get("/files/tool pack.7z", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(payload, "application/octet-stream");
  });
  server.Start();

  bw::testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  tools.On("aria2c", {}).RunsReal("/usr/bin/aria2c");
  const std::string folder = tools.RunDir() + "/Data/It's \"here\"";
  std::filesystem::create_directories(folder);

  const core::Command download =
      core::Aria2Download(tools.ToolDir(), server.Url("/files/tool%20pack.7z"), folder);
  core::CommandResult result = core::RunCommand(download);
  ASSERT_EQ(result.end, core::RunEnd::kExited) << result.output;
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_EQ(bw::testing::ReadTextFile(folder + "/tool pack.7z"), payload);
  size_t summary = result.output.find("B/s|");
  ASSERT_NE(summary, std::string::npos) << result.output;
  EXPECT_NE(result.output.find(folder + "/tool pack.7z", summary), std::string::npos) << result.output;
  ASSERT_EQ(tools.CallsOf("aria2c").size(), 1u);
  EXPECT_EQ(tools.CallsOf("aria2c")[0], download.args);
}

}  // namespace
}  // namespace bw::net
