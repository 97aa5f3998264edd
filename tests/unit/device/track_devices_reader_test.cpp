#include "device/track_devices_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::device {
namespace {

using Listings = std::vector<std::string>;

// Byte streams as "adb track-devices" writes them (adb 29: "%04x" then the listing), cut into the reads
// the pipe may deliver. Each read lists the frames it completes.
struct Read {
  std::string bytes;
  Listings listings;
};
struct Case {
  const char* name;
  std::vector<Read> reads;
  size_t skipped = 0;
  size_t skipped_after_first = 0;
};

const std::string kDaemonChatter =
    "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n";

TEST(TrackDevicesReader, CutsTheStreamIntoFrames) {
  const Case cases[] = {
      {"server running: empty first listing in one write, then an attach",
       {{"0000", {""}}, {"000aA1\tdevice\n", {"A1\tdevice\n"}}}},
      {"server running, a device already there, then it goes",
       {{"000cR58M\tdevice\n", {"R58M\tdevice\n"}}, {"0000", {""}}}},
      {"server started by this call (real capture): chatter first, same pipe",
       {{kDaemonChatter + "0000", {""}}, {"0010A1\tunauthorized\n", {"A1\tunauthorized\n"}}},
       2},
      {"chatter cut in the middle of a line",
       {{"* daemon not running; start", {}}, {"ing now at tcp:5037\n", {}}, {"0000", {""}}},
       1},
      {"two frames in one read", {{"0000000aA1\tdevice\n", {"", "A1\tdevice\n"}}}},
      {"frame split in its length", {{"00", {}}, {"0a", {}}, {"A1\tdevice\n", {"A1\tdevice\n"}}}},
      {"frame split in its listing",
       {{"0015A1\tdevice\nB", {}}, {"2\toffline\n", {"A1\tdevice\nB2\toffline\n"}}}},
      {"one byte at a time", {{"0", {}}, {"0", {}}, {"0", {}}, {"0", {""}}, {"0", {}}}},
      {"a frame and the start of the next", {{"00000", {""}}, {"00aA1\tdevice\n", {"A1\tdevice\n"}}}},
      {"lower- and upper-case hex lengths",
       {{"000b0123\tdevice", {"0123\tdevice"}}, {"000B0123\tdevice", {"0123\tdevice"}}}},
      {"a frame whose serial looks like a length",
       {{"00180123456789ABCDEF\tdevice\n", {"0123456789ABCDEF\tdevice\n"}}}},
      // Text where a length should be, after frames flowed: skipped to its line end, the next frame read.
      {"out of step", {{"0000", {""}}, {"error: protocol fault\n0000", {""}}}, 1, 1},
      {"nothing", {{"", {}}}},
  };
  for (const Case& c : cases) {
    TrackDevicesReader reader;
    size_t frames = 0;
    for (size_t i = 0; i < c.reads.size(); ++i) {
      EXPECT_EQ(reader.Feed(c.reads[i].bytes), c.reads[i].listings) << c.name << ", read " << i;
      frames += c.reads[i].listings.size();
    }
    EXPECT_EQ(reader.frames(), frames) << c.name;
    EXPECT_EQ(reader.skipped(), c.skipped) << c.name;
    EXPECT_EQ(reader.skipped_after_first_frame(), c.skipped_after_first) << c.name;
  }
}

// A long line of text without its end is not kept for ever: once past any frame's size it is dropped.
TEST(TrackDevicesReader, DropsEndlessTextAndReadsOn) {
  TrackDevicesReader reader;
  EXPECT_TRUE(reader.Feed("* " + std::string(70 * 1024, 'x')).empty());
  EXPECT_EQ(reader.skipped(), 1u);
  EXPECT_EQ(reader.Feed("0000"), Listings{""});
}

// Each step is a listing the watcher read (with whether it must refresh), or kBreak: the stream ended and
// a new watcher started.
const char kBreak[] = "<break>";
struct Step {
  std::string listing;
  bool change = false;
};

TEST(DeviceSetChanges, RefreshesOnlyWhenTheDevicesDiffer) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"the first listing is the state at start", {{"A1\tdevice\n", false}}},
      {"an attach, then a detach", {{"", false}, {"A1\tdevice\n", true}, {"", true}}},
      {"a network device away: adb repeats the same frame",
       {{"192.168.1.5:5555\toffline\n", false},
        {"192.168.1.5:5555\toffline\n", false},
        {"192.168.1.5:5555\toffline\n", false},
        {"", true},
        {"", false}}},
      {"a state change is a change", {{"A1\tunauthorized\n", false}, {"A1\tdevice\n", true}}},
      {"the same devices in another order",
       {{"A1\tdevice\nB2\tdevice\n", false}, {"B2\tdevice\nA1\tdevice\n", false}}},
      {"line ends and a missing final one",
       {{"A1\tdevice\n", false}, {"A1\tdevice\r\n", false}, {"A1\tdevice", false}}},
      {"a new server after a restart: its first listing refreshes, even when equal",
       {{"A1\tdevice\n", false}, {kBreak}, {"A1\tdevice\n", true}, {"A1\tdevice\n", false}}},
      {"a watcher that lost the server race: its first listing is still the state at start",
       {{kBreak}, {kBreak}, {"A1\tdevice\n", false}, {"", true}}},
  };
  for (const auto& c : cases) {
    DeviceSetChanges changes;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      if (c.steps[i].listing == kBreak) {
        changes.Break();
        continue;
      }
      EXPECT_EQ(changes.Take(c.steps[i].listing), c.steps[i].change) << c.name << ", step " << i;
    }
  }
}

}  // namespace
}  // namespace bw::device
