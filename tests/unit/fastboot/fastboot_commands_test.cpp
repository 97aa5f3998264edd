/*
 * Checks the fastboot command builders, the partition-name check, the hex reader, the verdict on
 * fastboot's output and the userdata-size parser, each against a table of cases. A builder case
 * pairs a lambda that takes the serial with the arguments expected after "-s serial". That lets
 * one loop check the program path and arguments for a real serial and then call the same builder
 * with an empty serial. The size test reads getvar output with ParseUserdataSizeGb and then checks
 * how SizeText shows each value it found.
 */
#include "fastboot/fastboot_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bw::fastboot {
namespace {

using Args = std::vector<std::string>;

// The tool folder holds a space and quotes, so the program must come out as this folder joined
// with "fastboot" exactly as given, with no quoting added.
const std::string kToolDir = "/opt/bw run 'dir'/ADB/";
const std::string kSerial = "0123abcd";

struct BuilderCase {
  std::function<core::Command(const std::string& serial)> build;
  Args tail;  // what follows "-s serial"
};

TEST(FastbootCommandsTest, EveryBuilderNamesTheSerialAndRefusesAnEmptyOne) {
  using S = const std::string&;
  // The second case shows that an image path starting with "-" comes back prefixed with "./", so
  // fastboot cannot read it as an option; paths with spaces stay one argument each.
  const std::vector<BuilderCase> cases = {
      {[](S s) { return FastbootFlash(kToolDir, s, "boot", "/home/u/my img/boot.img"); },
       {"flash", "boot", "/home/u/my img/boot.img"}},
      {[](S s) { return FastbootFlash(kToolDir, s, "vendor_boot", "-x.img"); },
       {"flash", "vendor_boot", "./-x.img"}},
      {[](S s) { return FastbootBoot(kToolDir, s, "/tmp/a b.img"); }, {"boot", "/tmp/a b.img"}},
      {[](S s) { return FastbootFormat(kToolDir, s, "metadata"); }, {"format", "metadata"}},
      {[](S s) { return FastbootFormat(kToolDir, s, "data"); }, {"format", "data"}},
      {[](S s) { return FastbootFlashingUnlock(kToolDir, s); }, {"flashing", "unlock"}},
      {[](S s) { return FastbootOemUnlock(kToolDir, s); }, {"oem", "unlock"}},
      {[](S s) { return FastbootOemUnlockWithCode(kToolDir, s, "A1B2"); }, {"oem", "unlock", "A1B2"}},
      {[](S s) { return FastbootOemUnlockWithCode(kToolDir, s, ""); }, {"oem", "unlock", ""}},
      // A code that looks like an option goes after "--", so fastboot cannot read "-w" as "wipe userdata".
      {[](S s) { return FastbootOemUnlockWithCode(kToolDir, s, "-w"); }, {"--", "oem", "unlock", "-w"}},
      {[](S s) { return FastbootUserdataSize(kToolDir, s); }, {"getvar", "partition-size:userdata"}},
  };
  // The expected arguments are rebuilt per case as "-s", the serial, then the case's tail, so no
  // tail repeats the serial part.
  for (const BuilderCase& c : cases) {
    const core::Command command = c.build(kSerial);
    Args expected = {"-s", kSerial};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(command.program, kToolDir + "fastboot");
    EXPECT_EQ(command.args, expected) << command.ToString();
    // Every builder, including the ones taking only a serial, must give an empty Command when the
    // serial is empty.
    EXPECT_EQ(c.build(""), core::Command{}) << command.ToString();
  }
}

TEST(FastbootCommandsTest, RefusesBadPartitionsAndEmptyImages) {
  // An option-like name, a name with a space and an empty name are all refused, as is an empty
  // image path for flash or boot.
  EXPECT_EQ(FastbootFlash(kToolDir, kSerial, "--slot=all", "/a.img"), core::Command{});
  EXPECT_EQ(FastbootFlash(kToolDir, kSerial, "boot system", "/a.img"), core::Command{});
  EXPECT_EQ(FastbootFlash(kToolDir, kSerial, "", "/a.img"), core::Command{});
  EXPECT_EQ(FastbootFlash(kToolDir, kSerial, "boot", ""), core::Command{});
  EXPECT_EQ(FastbootBoot(kToolDir, kSerial, ""), core::Command{});
  // Letters, digits, "_", "." and "-" inside a name are accepted, but a leading "-" or a ";" is
  // not.
  EXPECT_TRUE(IsPartitionName("boot_a"));
  EXPECT_TRUE(IsPartitionName("vbmeta.b-1"));
  EXPECT_FALSE(IsPartitionName("-w"));
  EXPECT_FALSE(IsPartitionName("boot;reboot"));
}

// The reader skips blanks anywhere, including between digits ("\t 1 F \n" gives 31), accepts an
// optional "0x", and gives 0 for empty or non-hex text.
TEST(FastbootCommandsTest, HexToInt64ReadsTheLastSixteenHexDigits) {
  struct Case {
    std::string text;
    uint64_t value;
  };
  // With 17 digits only the last 16 survive, because each digit shifts the value left by four bits
  // inside 64 bits; sixteen f digits give the largest unsigned value.
  const std::vector<Case> cases = {
      {"0x1F", 31},
      {"1bc2ffb000", 119235653632ULL},
      {"DAD6FB000", 58744352768ULL},
      {"", 0},
      {"1"
       "0123456789abcdef",
       0x0123456789abcdefULL},  // 17 digits: the first one falls off
      {"ffffffffffffffff", 0xffffffffffffffffULL},
      {" 0x1bc2ffb000\r\n", 119235653632ULL},
      {"\t 1 F \n", 31},
      {"0x", 0},
      {"zz-!", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HexToInt64(c.text), c.value) << '"' << c.text << '"';
}

// A run counts as okay when its steps end in OKAY and fastboot prints its closing total-time line.
// A FAILED step or a "fastboot: error" line is a failure. Output with only the waiting line, or no
// output at all, is no answer.
TEST(FastbootCommandsTest, JudgesFastbootAnswers) {
  struct Case {
    std::string output;
    FastbootVerdict verdict;
  };
  const std::vector<Case> cases = {
      {"Sending 'boot' (65536 KB)                          OKAY [  1.517s]\n"
       "Writing 'boot'                                     OKAY [  0.327s]\n"
       "Finished. Total time: 1.880s\n",
       FastbootVerdict::kOkay},
      {"Sending 'boot.img' (32768 KB)                      OKAY [  0.8s]\r\nBooting                  OKAY [  "
       "0.1s]\r\n"
       "finished. total time: 0.9s\r\n",
       FastbootVerdict::kOkay},
      {"Sending 'boot' (65536 KB)                          OKAY [  1.517s]\n"
       "Writing 'boot'                                     FAILED (remote: 'Partition not found')\n"
       "fastboot: error: Command failed\n",
       FastbootVerdict::kFailed},
      {"fastboot: error: cannot load '/tmp/x.img': No such file or directory\n", FastbootVerdict::kFailed},
      {"< waiting for 0123abcd >\n", FastbootVerdict::kNoAnswer},
      {"", FastbootVerdict::kNoAnswer},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeFastbootAnswer(c.output), c.verdict) << c.output;
}

// Sizes are decimal gigabytes: 0x1bc2ffb000 is 119235653632 bytes, which is 119.235653632. A bare
// decimal answer is expected to be a thousand times larger than its digits read as bytes. A
// missing, empty or non-hex value gives no size.
TEST(FastbootCommandsTest, ReadsTheUserdataSize) {
  struct Case {
    std::string output;
    std::optional<double> gigabytes;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"partition-size:userdata: 0x1bc2ffb000\nFinished. Total time: 0.001s\n", 119.235653632,
       "119.235653632"},
      {"partition-size:userdata: 0xDAD6FB000\r\nfinished. total time: 0.002s\r\n", 58.744352768,
       "58.744352768"},
      {"partition-size:userdata: \t 0x1bc2ffb000\r\r\nfinished. total time: 0.002s\r\r\n", 119.235653632,
       "119.235653632"},
      {"partition-size:userdata: 0x1bc2ffb000", 119.235653632, "119.235653632"},
      {"partition-size:userdata: 58744352768\n", 58744.352768, "58744.352768"},
      {"partition-size:userdata: 0x0\n", 0.0, "0"},
      {"getvar:partition-size:userdata FAILED (remote: 'Variable not found')\nFinished. Total time: 0.001s\n",
       std::nullopt, ""},
      {"partition-size:userdata: \nFinished.\n", std::nullopt, ""},
      {"partition-size:userdata: 0xZZ\n", std::nullopt, ""},
      {"< waiting for 0123abcd >\n", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // SizeText is only checked when a size was found; it drops trailing zeros, so 0.0 shows as
    // "0".
    const std::optional<double> size = ParseUserdataSizeGb(c.output);
    EXPECT_EQ(size, c.gigabytes) << c.output;
    if (size) {
      EXPECT_EQ(SizeText(*size), c.shown) << c.output;
    }
  }
}

}  // namespace
}  // namespace bw::fastboot
