/*
 * Tests the device-list code by feeding canned command output through a TableRunner and checking
 * what comes back. ListAdbDevices reads the "adb devices" listing. ModelFromGetprop,
 * ClassifyScreenSize and ClassifyScreen turn one probe's output into a model and a device type.
 * BuildDeviceList joins the adb and fastboot listings with one probe per usable device and reports
 * its progress through two callbacks. Each test loads the runner's answers keyed by command line
 * and reads back the commands it ran; those are sorted before comparing, because the fastboot
 * listing and the probes run beside adb in no fixed order.
 */
#include "device/device_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "table_runner.h"

namespace bw::device {
namespace {

using core::DeviceChoice;
using core::ListedDevice;
using testing::TableRunner;

// Copies the text with each '\n' replaced by the given ending and every other character kept, so
// "A\nB" with "\r\n" becomes "A\r\nB". Each listing case can then be run with every line end adb
// may print.
std::string WithLineEnds(const std::string& text, const std::string& line_end) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += line_end;
    } else {
      out += c;
    }
  }
  return out;
}

// What the device list reads from "adb devices": real captures from adb 29 where no device was needed, the
// device lines in adb's own format ("serial<TAB>state").
TEST(ListAdbDevices, ReadsTheListingWhateverTheLineEnds) {
  // name only labels a failure; devices is the expected result in listing order.
  struct Case {
    const char* name;
    std::string output;
    std::vector<ListedDevice> devices;
  };
  // Taken together, the cases show the rules: reading starts after the header and stops at the
  // first blank line, lines starting with "*" are skipped even inside the block, a state may hold
  // blanks and is kept whole, and a line without both a serial and a tab-separated state gives no
  // device.
  const Case cases[] = {
      {"real, no device", "List of devices attached\n\n", {}},
      {"real, server started by this call",
       "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
       "List of devices attached\n\n",
       {}},
      {"tool missing", "", {}},
      {"server unreachable", "error: cannot connect to daemon at tcp:5037: Connection refused\n", {}},
      {"chatter first, one device",
       "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
       "List of devices attached\nemulator-5554\tdevice\n\n",
       {{"emulator-5554", "device"}}},
      {"chatter inside the block (stderr and stdout share the pipe)",
       "List of devices attached\n* daemon started successfully\nA1\tdevice\n\n",
       {{"A1", "device"}}},
      {"every state",
       "List of devices attached\n"
       "A1\tdevice\n"
       "192.168.1.9:5555\toffline\n"
       "C3\tunauthorized\n"
       "0123\tno permissions (missing udev rules? user is in the plugdev group); see "
       "[http://developer.android.com/tools/device.html]\n"
       "E5\trecovery\n"
       "F6\tsideload\n"
       "\n",
       {{"A1", "device"},
        {"192.168.1.9:5555", "offline"},
        {"C3", "unauthorized"},
        {"0123",
         "no permissions (missing udev rules? user is in the plugdev group); see "
         "[http://developer.android.com/tools/device.html]"},
        {"E5", "recovery"},
        {"F6", "sideload"}}},
      {"no final line end",
       "List of devices attached\nA1\tdevice\nB2\tdevice",
       {{"A1", "device"}, {"B2", "device"}}},
      {"the block ends at its blank line",
       "List of devices attached\nA1\tdevice\n\nB2\tdevice\n",
       {{"A1", "device"}}},
      // A line naming no serial or no state is not a device to address.
      {"no serial or no state", "List of devices attached\n\tdevice\nB2\nC3\tdevice\n\n", {{"C3", "device"}}},
      {"a blank before the tab", "List of devices attached\n \tdevice\nC3\tdevice\n\n", {{"C3", "device"}}},
      {"blanks in place of the serial", "List of devices attached\n  device\n\t\tdevice\n\n", {}},
      {"a blank before the serial",
       "List of devices attached\n A1\tdevice\nC3\tunauthorized\n\n",
       {{"C3", "unauthorized"}}},
  };
  for (const Case& c : cases) {
    // Every case runs three times. The failure message prints line_end.size() (1, 2 or 3) to tell
    // which ending failed.
    for (const std::string line_end : {"\n", "\r\n", "\r\r\n"}) {
      // A fresh runner for each run, so neither answers nor the record of runs carries over
      // between cases.
      TableRunner runner;
      runner.answers = {{"adb devices", {WithLineEnds(c.output, line_end)}}};
      // The table keys name the tool as plain "adb", though a directory is passed here.
      EXPECT_EQ(ListAdbDevices({"/t/ADB/", &runner}), c.devices) << c.name << " / " << line_end.size();
    }
  }
}

// A model comes only from a plain first line that has a line end. An error text gives no model
// even when the exit status is 0, an unfinished last line gives none, and a default result (no
// start) gives none.
TEST(ModelFromGetprop, OnlyAPlainFirstLineOfASuccessfulRun) {
  // Builds a result that ended by exiting, with the given status and output.
  const auto exited = [](std::string output, int status) {
    core::CommandResult result;
    result.end = core::RunEnd::kExited;
    result.exit_status = status;
    result.output = std::move(output);
    return result;
  };
  struct Case {
    const char* name;
    core::CommandResult result;
    std::string model;
  };
  // "Pix\x1b[31mel\n" loses only the escape byte, giving "Pix[31mel". An 80-byte name is cut to
  // its first 64 bytes.
  const Case cases[] = {
      {"model", exited("Pixel 7\n", 0), "Pixel 7"},
      {"crlf and more lines", exited("Pixel 7\r\nmore\r\n", 0), "Pixel 7"},
      {"old shell line end", exited("SM-T870\r\r\n", 0), "SM-T870"},
      {"no line end", exited("Pixel 7", 0), ""},
      {"unauthorized (adb's real answer)",
       exited("error: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"
              "Try 'adb kill-server' if that seems wrong.\nOtherwise check for a confirmation dialog on your "
              "device.\n",
              1),
       ""},
      {"gone, exit status not passed on", exited("error: device 'A1' not found\n", 0), ""},
      {"offline", exited("adb: device offline\n", 0), ""},
      {"control characters dropped", exited("Pix\x1b[31mel\n", 0), "Pix[31mel"},
      {"cut to 64 bytes", exited(std::string(80, 'M') + "\n", 0), std::string(64, 'M')},
      {"could not start", core::CommandResult{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ModelFromGetprop(c.result), c.model) << c.name;
}

// Output without a "Physical size" line is kNotDetected. The override case reads 1600 wide by 900
// high and still comes out a tablet.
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

// The screen as a device reports it, density included: the smallest side in dp decides phone or tablet;
// without a density the size rule above decides.
TEST(ClassifyScreen, BySmallestWidthInDpWhenTheDensityIsKnown) {
  // The smallest side in dp is smallest pixels * 160 / density: 1600*160/320 = 800 gives a tablet,
  // 1080*160/440 = 392 a phone, and 1200*160/320 = 600 a tablet, so 600 dp is a tablet. With an
  // override density of 160, 1440 pixels would be 1440 dp, yet the expected phone matches the
  // physical 560 (411 dp). Watches stay watches whatever the density. A density line that cannot
  // be read (the "wm: not found" case) falls back to the size rule, where portrait 1600x2560 is a
  // phone. An empty size is kNotDetected even with a density.
  struct Case {
    std::string size;
    std::string density;
    DeviceType type;
  };
  const Case cases[] = {
      {"Physical size: 1600x2560\n", "Physical density: 320\n", DeviceType::kTablet},  // portrait, 800 dp
      {"Physical size: 2560x1600\r\n", "Physical density: 320\r\n", DeviceType::kTablet},
      {"Physical size: 1080x2400\n", "Physical density: 440\n", DeviceType::kPhone},   // 392 dp
      {"Physical size: 1200x1920\n", "Physical density: 320\n", DeviceType::kTablet},  // exactly 600 dp
      {"Physical size: 1440x3200\n", "Physical density: 560\nOverride density: 160\n", DeviceType::kPhone},
      {"Physical size: 454x454\n", "Physical density: 320\n", DeviceType::kWatch},
      {"Physical size: 360x400\n", "Physical density: 240\n", DeviceType::kWatch},
      // No density: the size rule and its examples.
      {"Physical size: 1600x2560\n", "/system/bin/sh: wm: not found\n", DeviceType::kPhone},
      {"Physical size: 2560x1600\n", "", DeviceType::kTablet},
      {"Physical size: 400x800\n", "", DeviceType::kPhone},
      {"Physical size: 454x454\n", "", DeviceType::kWatch},
      {"", "Physical density: 440\n", DeviceType::kNotDetected},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyScreen(c.size, c.density), c.type) << c.size << c.density;
}

// What one probe run prints, and the key the table answers it by.
const char kSep[] = "@@bridgewick-probe@@";
// The exact command line a probe of this serial must produce for the runner to answer it.
std::string ProbeKey(const std::string& serial) {
  return "adb -s " + serial + " shell getprop ro.product.model; echo " + kSep + "; wm size; echo " + kSep +
         "; wm density";
}
// Joins the parts as the shell prints them: each echo adds "\n" after the marker, and each part
// keeps its own line ending.
std::string ProbeAnswer(const std::string& model, const std::string& size, const std::string& density) {
  return model + kSep + "\n" + size + kSep + "\n" + density;
}

// One device in each adb state, ending with the blank line that closes the block.
const char kEveryState[] =
    "List of devices attached\n"
    "A1\tdevice\n"
    "B2\toffline\n"
    "C3\tunauthorized\n"
    "D4\tno permissions (missing udev rules? user is in the plugdev group)\n"
    "E5\trecovery\n"
    "F6\tsideload\n"
    "\n";

// Only a device in the "device" state can answer a query; the others are listed by their state.
TEST(BuildDeviceList, QueriesOnlyUsableDevicesAndListsTheOthersByState) {
  TableRunner runner;
  const std::string unauthorized_answer =
      "error: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n";
  // C3 is given an answer only to show that it is never asked: the expected run list holds A1's
  // probe alone.
  runner.answers = {
      {"adb devices", {kEveryState}},
      {ProbeKey("A1"), {ProbeAnswer("Pixel 7\n", "Physical size: 1080x2400\n", "Physical density: 420\n")}},
      {ProbeKey("C3"), {unauthorized_answer, 1}},
      {"fastboot devices", {"HT7A1B\tfastboot\n"}},
  };
  // The second argument turns on the size and density queries; ModelsAndTypes shows that without
  // it no "wm size" is run.
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true);
  // adb entries come in listing order, followed by the fastboot entries. Only the probed device
  // gets a model.
  const std::vector<DeviceEntry> expected = {
      {EntryKind::kPhone, "Pixel 7→A1", kDefaultColour, {"A1", "device", false}, "Pixel 7"},
      {EntryKind::kOffline, "[设备离线]→B2\t", kOfflineColour, {"B2", "offline", false}, ""},
      {EntryKind::kUnauthorized, "[未授权]→C3", kUnauthorizedColour, {"C3", "unauthorized", false}, ""},
      {EntryKind::kNoPermissions,
       "[无权限]→D4",
       kOfflineColour,
       {"D4", "no permissions (missing udev rules? user is in the plugdev group)", false},
       ""},
      {EntryKind::kSpecialMode, "[Recovery]→E5", kSpecialModeColour, {"E5", "recovery", false}, ""},
      {EntryKind::kSpecialMode, "[Sideload]→F6", kSpecialModeColour, {"F6", "sideload", false}, ""},
      {EntryKind::kFastboot, "[Fastboot]→HT7A1B\t", kFastbootColour, {"HT7A1B", "fastboot", true}, ""},
  };
  EXPECT_EQ(list.entries, expected);
  // fastboot runs beside adb: the order of the runs is not fixed.
  std::sort(runner.ran.begin(), runner.ran.end());
  // After sorting, the probe comes first because '-' sorts before 'd' in "adb devices".
  EXPECT_EQ(runner.ran, (std::vector<std::string>{ProbeKey("A1"), "adb devices", "fastboot devices"}));
  // adb_devices holds all six listed devices, not only the usable one.
  EXPECT_EQ(list.adb_devices.size(), 6u);
}

TEST(BuildDeviceList, ModelsAndTypes) {
  TableRunner runner;
  // C3's probe fails with status 1. The bare getprop keys answer the model-only probes of the
  // unverified run further down.
  runner.answers = {
      {"adb devices", {"List of devices attached\nA1\tdevice\nB2\tdevice\nC3\tdevice\n\n"}},
      {ProbeKey("A1"), {ProbeAnswer("Watch 4\n", "Physical size: 454x454\n", "Physical density: 320\n")}},
      {ProbeKey("B2"),
       {ProbeAnswer("Tab S9\r\n", "Physical size: 1600x2560\r\n", "Physical density: 320\r\n")}},
      {ProbeKey("C3"), {"error: device 'C3' not found\n", 1}},
      {"adb -s A1 shell getprop ro.product.model", {"Watch 4\n"}},
      {"adb -s B2 shell getprop ro.product.model", {"Tab S9\r\n"}},
      {"fastboot devices", {""}},
  };
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].kind, EntryKind::kWatch);
  EXPECT_EQ(list.entries[0].text, "Watch 4→A1");
  // 1600x2560 at 320 dpi is 800 dp, a tablet, while the size rule alone calls portrait 1600x2560 a
  // phone.
  EXPECT_EQ(list.entries[1].kind, EntryKind::kTablet);  // a portrait tablet
  EXPECT_EQ(list.entries[1].text, "Tab S9→B2");
  // A device gone between the listing and its probe: adb's complaint is no model.
  EXPECT_EQ(list.entries[2].kind, EntryKind::kPhone);
  // No model leaves only the arrow and the serial.
  EXPECT_EQ(list.entries[2].text, "→C3");
  // One run per device, whatever the order the side-by-side runs took.
  EXPECT_EQ(runner.ran.size(), 5u);

  // Without verification no size is asked and every device is a phone.
  runner.ran.clear();
  // C3 has no getprop-only key, so its probe goes unanswered here.
  const DeviceList unverified = BuildDeviceList({"/t/ADB/", &runner}, false);
  for (const auto& entry : unverified.entries) EXPECT_EQ(entry.kind, EntryKind::kPhone) << entry.text;
  for (const auto& command : runner.ran) EXPECT_EQ(command.find("wm size"), std::string::npos) << command;
}

// Every device is told at once from the two listings, before any probe runs; each usable device's entry
// follows when its probe ends, a device that did not answer in time shown as such.
TEST(BuildDeviceList, TellsEveryDeviceAtOnceThenEachProbe) {
  TableRunner runner;
  runner.answers = {
      {"adb devices", {"List of devices attached\nA1\tdevice\nB2\tdevice\nC3\toffline\n\n"}},
      {ProbeKey("A1"), {ProbeAnswer("Pixel 7\n", "Physical size: 1080x2400\n", "Physical density: 420\n")}},
      {"fastboot devices", {"HT7\tfastboot\n"}},
  };
  // B2's probe stands for a run that did not answer in time.
  runner.time_out = {ProbeKey("B2")};
  std::vector<DeviceEntry> listed;
  std::vector<std::string> ran_when_listed;
  std::mutex mutex;
  std::vector<std::pair<size_t, DeviceEntry>> probed;
  // The first callback gets the whole list once, and ran_when_listed shows that only the two
  // listings had run by then. The second gets an entry's index and its probed entry. It takes the
  // lock because probes run side by side.
  const DeviceListProgress progress{[&](const DeviceList& list) {
                                      listed = list.entries;
                                      ran_when_listed = runner.ran;
                                    },
                                    [&](size_t index, const DeviceEntry& entry) {
                                      std::lock_guard lock(mutex);
                                      probed.emplace_back(index, entry);
                                    }};
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true, progress);

  // A pending entry has no model and an undetected type, so its text is just "→A1".
  const DeviceEntry pending_a1 = OnlineEntry("", "A1", DeviceType::kNotDetected);
  const DeviceEntry pending_b2 = OnlineEntry("", "B2", DeviceType::kNotDetected);
  const DeviceEntry offline_c3 = StateEntry({"C3", "offline"});
  const DeviceEntry fastboot = FastbootEntry("HT7");
  EXPECT_EQ(listed, (std::vector<DeviceEntry>{pending_a1, pending_b2, offline_c3, fastboot}));
  EXPECT_EQ(pending_a1.text, "→A1");
  EXPECT_EQ(pending_a1.device, (DeviceChoice{"A1", "device", false}));
  std::sort(ran_when_listed.begin(), ran_when_listed.end());
  EXPECT_EQ(ran_when_listed, (std::vector<std::string>{"adb devices", "fastboot devices"}));

  const DeviceEntry answered = OnlineEntry("Pixel 7", "A1", DeviceType::kPhone);
  const DeviceEntry silent = SilentEntry("B2");
  EXPECT_EQ(silent.text, "[无响应]→B2");
  EXPECT_EQ(silent.colour, kOfflineColour);
  EXPECT_EQ(silent.device, (DeviceChoice{"B2", "device", false}));  // still the user's to choose
  // Probe reports arrive in no fixed order, so they are sorted by index. The offline C3 and the
  // fastboot entry are never probed and never reported.
  std::sort(probed.begin(), probed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(probed, (std::vector<std::pair<size_t, DeviceEntry>>{{0, answered}, {1, silent}}));
  // The final list puts each probed entry in its pending entry's place.
  EXPECT_EQ(list.entries, (std::vector<DeviceEntry>{answered, silent, offline_c3, fastboot}));
}

TEST(BuildDeviceList, ToolsThatCannotRunGiveNoEntries) {
  // With nothing answered, both listings are still tried, and no entries result.
  TableRunner runner;  // nothing answers
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true);
  EXPECT_TRUE(list.entries.empty());
  std::sort(runner.ran.begin(), runner.ran.end());
  EXPECT_EQ(runner.ran, (std::vector<std::string>{"adb devices", "fastboot devices"}));
}

TEST(BuildDeviceList, FastbootDeviceWithoutPermissionIsNoFastbootTarget) {
  TableRunner runner;
  // A fastboot line with a no-permission state becomes a kNoPermissions entry that still carries
  // the fastboot flag.
  runner.answers = {{"fastboot devices", {"????????????\tno permissions; see [http://x]\nHT7\tfastboot\n"}}};
  const DeviceList list = BuildDeviceList({"/t/ADB/", &runner}, true);
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].kind, EntryKind::kNoPermissions);
  EXPECT_TRUE(list.entries[0].device.fastboot);
  EXPECT_EQ(list.entries[1].device, (DeviceChoice{"HT7", "fastboot", true}));
}

// Whatever the listings hold, an entry names a device by a serial a command can take.
TEST(BuildDeviceList, LinesThatStartWithABlankGiveNoEntry) {
  struct Case {
    const char* name;
    std::string adb;
    std::string fastboot;
    std::vector<DeviceChoice> devices;
  };
  // Besides the blank rules, a fastboot line needs a tab: "  fastboot" has none, and "\tfastboot"
  // has an empty serial.
  const Case cases[] = {
      {"adb: blank before the tab",
       "List of devices attached\n \tunauthorized\nC3\toffline\n\n",
       "",
       {{"C3", "offline", false}}},
      {"adb: blank before the serial", "List of devices attached\n C3\toffline\n\n", "", {}},
      {"fastboot: blank before the tab", "", " \tfastboot\nHT7\tfastboot\n", {{"HT7", "fastboot", true}}},
      {"fastboot: blanks in place of the serial", "", "  fastboot\n\tfastboot\n", {}},
      {"fastboot: blank before the serial", "", " HT7\tfastboot\n", {}},
  };
  for (const Case& c : cases) {
    TableRunner runner;
    runner.answers = {{"adb devices", {c.adb}}, {"fastboot devices", {c.fastboot}}};
    std::vector<DeviceChoice> devices;
    for (const DeviceEntry& entry : BuildDeviceList({"/t/ADB/", &runner}, true).entries)
      devices.push_back(entry.device);
    EXPECT_EQ(devices, c.devices) << c.name;
  }
}

// The "device" state is left out, so a usable device shows its serial alone. Any other state keeps
// the tab and the state.
TEST(ComboText, IsTheListingLineWithoutTheUsableState) {
  EXPECT_EQ(ComboText({"A1", "device"}), "A1");
  EXPECT_EQ(ComboText({"B2", "offline"}), "B2\toffline");
  EXPECT_EQ(ComboText({"C3", "unauthorized"}), "C3\tunauthorized");
}

}  // namespace
}  // namespace bw::device
