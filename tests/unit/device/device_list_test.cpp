#include "device/device_list.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace bw::device {
namespace {

using ::bw::core::Command;
using ::bw::core::CommandResult;

// Answers each command from a table keyed by "tool arg arg…" (the tool by file name) and records what ran.
class TableRunner : public core::CommandRunner {
 public:
  std::map<std::string, std::string> answers;
  std::vector<std::string> ran;

  CommandResult Run(const Command& command) override {
    std::string key = command.program.substr(command.program.rfind('/') + 1);
    for (const auto& arg : command.args) key += " " + arg;
    ran.push_back(key);
    CommandResult result;
    auto it = answers.find(key);
    if (it == answers.end()) return result;  // as if the tool could not start
    result.end = core::RunEnd::kExited;
    result.exit_status = 0;
    result.output = it->second;
    return result;
  }
  CommandResult RunStreaming(const Command& command, const core::ChunkObserver&) override {
    return Run(command);
  }
};

TEST(AdbDeviceLines, ReadsTheBlockWhateverTheLineEnds) {
  struct Case {
    const char* name;
    std::string output;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no device", "List of devices attached\n\n", {}},
      {"no device crlf", "List of devices attached\r\n\r\n", {}},
      {"no device old shell", "List of devices attached\r\r\n\r\r\n", {}},
      {"tool missing", "", {}},
      {"daemon chatter first",
       "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
       "List of devices attached\nemulator-5554\tdevice\n\n",
       {"emulator-5554"}},
      {"states kept",
       "List of devices attached\r\nA1\tdevice\r\nB2\toffline\r\nC3\tunauthorized\r\n\r\n",
       {"A1", "B2\toffline", "C3\tunauthorized"}},
      {"no permissions",
       "List of devices attached\n0123\tno permissions (missing udev rules? user is in the plugdev group); see "
       "[http://developer.android.com/tools/device.html]\n\n",
       {"0123\tno permissions (missing udev rules? user is in the plugdev group); see "
        "[http://developer.android.com/tools/device.html]"}},
      {"daemon chatter inside the block",
       "List of devices attached\n* daemon started successfully\nA1\tdevice\n\n", {"A1"}},
      {"network device", "List of devices attached\n192.168.1.9:5555\tdevice\n\n", {"192.168.1.9:5555"}},
      {"last blank line missing", "List of devices attached\nA1\tdevice\nB2\tdevice", {"A1", "B2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AdbDeviceLines(c.output), c.lines) << c.name;
}

TEST(FastbootDeviceLines, KeepTheTabAfterTheSerial) {
  EXPECT_EQ(FastbootDeviceLines("HT7A1B\tfastboot\n"), std::vector<std::string>{"HT7A1B\t"});
  EXPECT_EQ(FastbootDeviceLines("A\tfastboot\r\nB\tfastboot\r\n"), (std::vector<std::string>{"A\t", "B\t"}));
  EXPECT_TRUE(FastbootDeviceLines("").empty());
}

TEST(FirstLine, IsTheTextBeforeTheFirstLineEnd) {
  EXPECT_EQ(FirstLine("Pixel 7\n"), "Pixel 7");
  EXPECT_EQ(FirstLine("Pixel 7\r\nmore\r\n"), "Pixel 7");
  EXPECT_EQ(FirstLine("no line end"), "");
  EXPECT_EQ(FirstLine(""), "");
}

TEST(ClassifyScreenSize, ByWidthAndHeight) {
  struct Case {
    std::string output;
    DeviceType type;
  };
  const Case cases[] = {
      {"Physical size: 454x454\n", DeviceType::kWatch},
      {"Physical size: 360x400\n", DeviceType::kWatch},
      {"Physical size: 1080x2400\n", DeviceType::kPhone},
      {"Physical size: 2560x1600\r\n", DeviceType::kTablet},
      {"Physical size: 400x800\r\r\n", DeviceType::kPhone},
      // An override gives the height while the width stays the physical one.
      {"Physical size: 1600x2560\nOverride size: 1600x900\n", DeviceType::kTablet},
      {"adb: device offline\n", DeviceType::kNotDetected},
      {"error: no devices/emulators found\n", DeviceType::kNotDetected},
      {"", DeviceType::kNotDetected},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyScreenSize(c.output), c.type) << c.output;
}

TEST(SelectEntry, FollowsTheArrowRule) {
  Selection online = SelectEntry("Pixel 7→A1");
  EXPECT_TRUE(online.changed);
  EXPECT_EQ(online.device.serial, "A1");
  EXPECT_FALSE(online.device.is_fastboot);
  EXPECT_EQ(online.device.device_caption, "当前设备：Pixel 7");
  EXPECT_EQ(online.device.tools_caption, "A1-工具");

  Selection fastboot = SelectEntry("[Fastboot]→HT7A1B\t");
  EXPECT_TRUE(fastboot.device.is_fastboot);
  EXPECT_EQ(fastboot.device.serial, "HT7A1B\t");
  EXPECT_EQ(fastboot.device.tools_caption, "HT7A1B\t-当前处于Fastboot模式");

  EXPECT_FALSE(SelectEntry("[设备离线]→B2\t").changed);
}

const char kTwoDevices[] = "List of devices attached\nA1\tdevice\nB2\tdevice\n\n";

TEST(BuildDeviceList, OnlineDevicesWithModelsAndTypes) {
  TableRunner runner;
  runner.answers = {
      {"adb devices", kTwoDevices},
      {"adb -s A1 shell getprop ro.product.model", "Watch 4\n"},
      {"adb -s A1 shell wm size", "Physical size: 454x454\n"},
      {"adb -s B2 shell getprop ro.product.model", "Tab S9\r\n"},
      {"adb -s B2 shell wm size", "Physical size: 2560x1600\r\n"},
      {"fastboot devices", ""},
  };
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true);
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0], (DeviceEntry{EntryKind::kWatch, "Watch 4→A1", kDefaultColour}));
  EXPECT_EQ(list.entries[1], (DeviceEntry{EntryKind::kTablet, "Tab S9→B2", kDefaultColour}));
  EXPECT_EQ(list.current.serial, "A1");
  EXPECT_EQ(list.current.device_caption, "当前设备：Watch 4");
  EXPECT_EQ(list.current.tools_caption, "A1-工具");
  EXPECT_EQ(runner.ran.front(), "adb devices");
  EXPECT_EQ(runner.ran.back(), "fastboot devices");
}

TEST(BuildDeviceList, WithoutVerificationNoSizeIsAskedAndEveryDeviceIsAPhone) {
  TableRunner runner;
  runner.answers = {{"adb devices", kTwoDevices},
                    {"adb -s A1 shell getprop ro.product.model", "Watch 4\n"},
                    {"adb -s B2 shell getprop ro.product.model", "Tab S9\n"}};
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, false);
  ASSERT_EQ(list.entries.size(), 2u);
  for (const auto& entry : list.entries) EXPECT_EQ(entry.kind, EntryKind::kPhone) << entry.text;
  for (const auto& command : runner.ran) EXPECT_EQ(command.find("wm size"), std::string::npos) << command;
}

TEST(BuildDeviceList, NoDeviceLeavesNoCurrentDevice) {
  TableRunner runner;
  runner.answers = {{"adb devices", "List of devices attached\n\n"}, {"fastboot devices", ""}};
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true);
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.current.serial, "");
  EXPECT_FALSE(list.current.is_fastboot);
  EXPECT_EQ(list.current.device_caption, "当前没有设备连接");
  EXPECT_EQ(list.current.tools_caption, "工具");
}

TEST(BuildDeviceList, OfflineDeviceFirstBecomesCurrentWithItsTab) {
  TableRunner runner;
  runner.answers = {
      {"adb devices", "List of devices attached\nB2\toffline\nA1\tdevice\n\n"},
      {"adb -s B2 shell getprop ro.product.model", "adb: device offline\n"},
      {"adb -s B2 shell wm size", "adb: device offline\n"},
      {"adb -s A1 shell getprop ro.product.model", "Pixel 7\n"},
      {"adb -s A1 shell wm size", "Physical size: 1080x2400\n"},
  };
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true);
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0], (DeviceEntry{EntryKind::kOffline, "[设备离线]→B2\t", kOfflineColour}));
  EXPECT_EQ(list.entries[1], (DeviceEntry{EntryKind::kPhone, "Pixel 7→A1", kDefaultColour}));
  EXPECT_EQ(list.current.serial, "B2\t");
  EXPECT_EQ(list.current.device_caption, "当前设备：[设备离线]");
  // The tools address the device by its serial alone, never with the state glued on.
  for (const auto& command : runner.ran) EXPECT_EQ(command.find("offline"), std::string::npos) << command;
}

TEST(BuildDeviceList, FastbootOnlyDevice) {
  TableRunner runner;
  runner.answers = {{"adb devices", "List of devices attached\n\n"},
                    {"fastboot devices", "HT7A1B\tfastboot\n"}};
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true);
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0], (DeviceEntry{EntryKind::kFastboot, "[Fastboot]→HT7A1B\t", kFastbootColour}));
  EXPECT_EQ(list.current.serial, "HT7A1B\t");
  EXPECT_TRUE(list.current.is_fastboot);
  EXPECT_EQ(list.current.tools_caption, "HT7A1B\t-工具");
}

TEST(BuildDeviceList, ToolsThatCannotRunGiveNoEntries) {
  TableRunner runner;  // nothing answers
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true);
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(runner.ran, (std::vector<std::string>{"adb devices", "fastboot devices"}));
}

}  // namespace
}  // namespace bw::device
