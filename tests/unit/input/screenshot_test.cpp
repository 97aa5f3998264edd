/*
 * Checks how a screenshot is taken from adb output, named, reported and saved. PngFromCapture must
 * find an intact PNG inside whatever adb printed, checking each chunk's CRC. CaptureScreen is run
 * against a fake tool folder. It first tries one exec-out screencap and otherwise falls back to
 * screencap into a device file, pull and rm. A failed capture must leave the previous picture in
 * place. SmallPng builds a valid picture with SlowCrc and Chunk, so the tests do not depend on the
 * product's own CRC code.
 */
#include "input/screenshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/files.h"
#include "fixtures/own_language.h"
#include "fixtures/tool_folder.h"

namespace bw::input {
namespace {

using testing::Args;
using testing::FakeToolFolder;

// PNG's CRC-32, bit by bit: a check of the table-driven one the product uses.
uint32_t SlowCrc(const std::string& bytes) {
  // This is the reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverted
  // at the end, as PNG requires.
  uint32_t c = 0xFFFFFFFFu;
  for (char byte : bytes) {
    c ^= static_cast<unsigned char>(byte);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

// A PNG chunk is a big-endian 4-byte length, the type, the data, then a big-endian CRC over type
// and data only.
std::string Chunk(const std::string& type, const std::string& data) {
  std::string out;
  const auto n = static_cast<uint32_t>(data.size());
  out += static_cast<char>(n >> 24);
  out += static_cast<char>(n >> 16);
  out += static_cast<char>(n >> 8);
  out += static_cast<char>(n);
  const uint32_t crc = SlowCrc(type + data);
  out += type + data;
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((crc >> shift) & 0xFF);
  return out;
}

// A small picture-shaped PNG: signature, IHDR with a zero byte and a \n inside, IDAT, IEND.
std::string SmallPng() {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         Chunk("IHDR", std::string("\x00\x00\x04\x38\x00\x00\x09\x60\x08\x06\x00\x00\x00", 13)) +
         Chunk("IDAT", "pixels\r\n\nmore") + Chunk("IEND", "");
}

TEST(PngFromCapture, CutsThePictureOutOfWhatAdbPrinted) {
  const std::string png = SmallPng();
  const std::string daemon =
      "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n";
  struct Case {
    const char* name;
    std::string output;
    bool found;
  };
  // A picture is found only when every byte is intact. The cut-off case loses half of the IEND
  // chunk. The converted signature loses its "\r". Offsets 40 and 45 fall inside the IDAT chunk,
  // so a changed or inserted byte breaks that chunk's CRC. Text before or after the picture is
  // ignored.
  const Case cases[] = {
      {"plain", png, true},
      {"daemon chatter first", daemon + png, true},
      {"a warning after", png + "adb: warning: something\n", true},
      {"error only", "error: device 'X1' not found\n", false},
      {"cut off", png.substr(0, png.size() - 6), false},
      {"line ends converted", std::string("\x89PNG\n\x1a\n", 7) + png.substr(8), false},
      {"a byte changed", png.substr(0, 40) + "X" + png.substr(41), false},
      {"output mixed in", png.substr(0, 45) + "adb: warning\n" + png.substr(45), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> got = PngFromCapture(c.output);
    EXPECT_EQ(got.has_value(), c.found);
    if (got) {
      EXPECT_EQ(*got, png);
    }
  }
}

TEST(ScreenshotSavedText, NamesTheFolderTheUserCanFind) {
  // Without the flag the text names the folder relative to the program directory; with it, the
  // full path is shown.
  EXPECT_EQ(ScreenshotSavedText("/opt/bw", false), "截图已保存至程序目录/Data/Screenshot下！");
  EXPECT_EQ(ScreenshotSavedText("/home/ann/.local/share/bridgewick", true),
            "截图已保存至 /home/ann/.local/share/bridgewick/Data/Screenshot 下！");
}

TEST(ScreenshotFileName, UsesTheLocalesClock) {
  // tm_year counts from 1900 and tm_mon from zero, so the expected names show the full year and
  // the month one higher. With the flag false the hour is on a 12-hour clock, where 14 shows as 02
  // and 0 shows as 12.
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 9;
  t.tm_mday = 27;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(ScreenshotFileName(t, true), "screen2024年10月27日 14时05分09秒.png");
  EXPECT_EQ(ScreenshotFileName(t, false), "screen2024年10月27日 02时05分09秒.png");
  t.tm_hour = 0;
  EXPECT_EQ(ScreenshotFileName(t, true), "screen2024年10月27日 00时05分09秒.png");
  EXPECT_EQ(ScreenshotFileName(t, false), "screen2024年10月27日 12时05分09秒.png");
}

class CaptureScreenTest : public ::testing::Test {
 protected:
  FakeToolFolder tools;
  core::ProcessCommandRunner runner;
  // Saved reads back whatever CaptureScreen left at the screenshot path, so each test compares the
  // saved file itself.
  std::string Saved() const {
    std::string bytes;
    core::ReadFileBytes(ScreenshotPath(tools.RunDir()), &bytes);
    return bytes;
  }
};

TEST_F(CaptureScreenTest, OneExecOutRunWritesThePicture) {
  // Daemon-start chatter before the picture does not stop the exec-out road, and success there
  // must not run any other adb call.
  tools.On("adb", {"-s", "X1", "exec-out", "screencap", "-p"}).WithDaemonStart().Prints(SmallPng());
  const CaptureResult result = CaptureScreen(runner, tools.ToolDir(), "X1", tools.RunDir());
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.road, CaptureRoad::kExecOut);
  EXPECT_EQ(Saved(), SmallPng());
  EXPECT_EQ(tools.CallsOf("adb").size(), 1u);
}

TEST_F(CaptureScreenTest, FallsBackToScreencapAndPull) {
  tools.On("adb", {"-s", "X1", "exec-out"}).PrintsToStderr("error: closed\n").Exits(1);
  tools.On("adb", {"-s", "X1", "shell", "screencap"}).Prints("");
  // WritesFile puts the picture at the pull's destination argument, so on this road the picture
  // reaches the program as a file instead of through stdout.
  tools.On("adb", {"-s", "X1", "pull"}).WritesFile("{arg:4}", SmallPng()).Prints("1 file pulled.\n");
  const CaptureResult result = CaptureScreen(runner, tools.ToolDir(), "X1", tools.RunDir());
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.road, CaptureRoad::kPull);
  EXPECT_EQ(Saved(), SmallPng());
  // The picture goes through a device file of this capture's own, removed after the pull.
  const std::vector<Args> calls = tools.CallsOf("adb");
  // The four calls are exec-out, screencap into the device file, pull from it, and rm of it; the
  // pull's source at index 3 must be the same device file.
  ASSERT_EQ(calls.size(), 4u);
  ASSERT_EQ(calls[1].size(), 6u);
  const std::string device_file = calls[1][5];
  EXPECT_EQ(device_file.rfind("/data/local/tmp/bw-screen-", 0), 0u) << device_file;
  EXPECT_EQ(calls[1], (Args{"-s", "X1", "shell", "screencap", "-p", device_file}));
  EXPECT_EQ(calls[2][3], device_file);
  EXPECT_EQ(calls[3], (Args{"-s", "X1", "shell", "rm", device_file}));
  // A second capture takes another file, and the private pulled copies are gone.
  ASSERT_TRUE(CaptureScreen(runner, tools.ToolDir(), "X1", tools.RunDir()).ok);
  // The second capture's screencap call is at index 5, and its device file must differ from the
  // first. Afterwards no ".screen-pull-" copy may remain in the screenshot folder.
  EXPECT_NE(tools.CallsOf("adb")[5][5], device_file);
  for (const auto& entry : std::filesystem::directory_iterator(ScreenshotDir(tools.RunDir()))) {
    EXPECT_EQ(entry.path().filename().string().rfind(".screen-pull-", 0), std::string::npos);
  }
}

TEST_F(CaptureScreenTest, AFailedCaptureKeepsThePreviousPicture) {
  ASSERT_TRUE(core::CreateDirectoryTree(ScreenshotDir(tools.RunDir())));
  ASSERT_TRUE(core::WriteFileAtomic(ScreenshotPath(tools.RunDir()), "old"));
  // Both roads answer, neither with a picture.
  tools.On("adb", {"-s", "X1"}).PrintsToStderr("error: closed\n").Exits(1);
  const CaptureResult result = CaptureScreen(runner, tools.ToolDir(), "X1", tools.RunDir());
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(Saved(), "old");
  EXPECT_EQ(tools.CallsOf("adb").size(), 4u);
}

TEST_F(CaptureScreenTest, AnUnreachableDeviceIsNotTriedTwice) {
  // What the real adb prints for a serial it does not know, after starting its server.
  tools.On("adb", {"-s", "X1"}).WithDaemonStart().PrintsToStderr("error: device 'X1' not found\n").Exits(1);
  const CaptureResult result = CaptureScreen(runner, tools.ToolDir(), "X1", tools.RunDir());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("not found"), std::string::npos);
  EXPECT_EQ(tools.CallsOf("adb").size(), 1u);
}

TEST_F(CaptureScreenTest, NoDeviceRunsNothing) {
  // An empty serial fails before any tool is run.
  EXPECT_FALSE(CaptureScreen(runner, tools.ToolDir(), "", tools.RunDir()).ok);
  EXPECT_TRUE(tools.Calls().empty());
}

// The reason is shown after "截图失败，未保存任何图片。": the program's own words are Chinese, and a tool
// that failed without a word still leaves one.
TEST_F(CaptureScreenTest, EveryFailureIsToldInChinese) {
  struct Case {
    const char* name;
    std::function<void(FakeToolFolder&)> scenario;
    std::string serial;
    std::optional<std::chrono::milliseconds> deadline;
  };
  const std::vector<Case> cases = {
      {"no device", [](FakeToolFolder&) {}, "", std::nullopt},
      {"both roads fail silently",
       [](FakeToolFolder& t) {
         t.On("adb", {"-s", "X1"}).Exits(1);
       },
       "X1", std::nullopt},
      {"the pulled file is no picture",
       [](FakeToolFolder& t) {
         t.On("adb", {"-s", "X1", "exec-out"}).Exits(1);
         t.On("adb", {"-s", "X1", "shell", "screencap"}).Prints("");
         t.On("adb", {"-s", "X1", "pull"}).WritesFile("{arg:4}", "not a picture");
       },
       "X1", std::nullopt},
      {"the device does not answer",
       [](FakeToolFolder& t) {
         t.On("adb", {"-s", "X1", "exec-out"}).Holds();
       },
       "X1", std::chrono::milliseconds(300)},
  };
  // Each case gets its own tool folder so calls and files do not carry over. The 300 ms deadline
  // ends the call that Holds keeps open, and Release lets that fake finish after the capture
  // returns. EnglishWordIn must find no English word in the error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeToolFolder fresh;
    c.scenario(fresh);
    core::RunControl control;
    control.deadline = c.deadline;
    const CaptureResult result = CaptureScreen(runner, fresh.ToolDir(), c.serial, fresh.RunDir(), control);
    fresh.Release();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(bw::testing::EnglishWordIn(result.error), "") << result.error;
  }
}

}  // namespace
}  // namespace bw::input
