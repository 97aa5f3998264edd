/*
 * Checks how fastboot's console output is read: FastbootLineReader works chunk by chunk, and
 * ReadFastbootProgress turns the whole output into named steps and error lines. The report
 * functions then turn a CommandResult into Chinese text for a flash, a temporary boot or a
 * two-format wipe. Step reproduces fastboot's padded step names. kFlashLines is a complete
 * successful flash, and kSent and kWritten are the steps read from it. The Exited, Cut and
 * NotStarted helpers build the three kinds of run result the report tests feed in.
 */
#include "fastboot/fastboot_progress.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fastboot/fastboot_report.h"

namespace bw::fastboot {

// Found by GoogleTest next to the type, so a failing row shows its steps.
void PrintTo(const FastbootProgress& progress, std::ostream* out) {
  // The step's end is printed as its number, since End has no printer of its own.
  for (const FastbootStep& step : progress.steps)
    *out << "\n  step [" << step.name << "] " << static_cast<int>(step.end) << " [" << step.answer << "]";
  for (const std::string& error : progress.errors) *out << "\n  error [" << error << "]";
}

namespace {

using End = FastbootStep::End;

// fastboot names a step padded to 50 columns and one blank, and ends the line once the step is over.
std::string Step(const std::string& name) { return name + std::string(50 - name.size(), ' ') + " "; }

// Lines joined with the given line end.
std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Each step line is the padded name followed by its outcome, as fastboot leaves it once the step
// is over.
const std::vector<std::string> kFlashLines = {
    Step("Sending 'boot' (65536 KB)") + "OKAY [  1.517s]",
    Step("Writing 'boot'") + "OKAY [  0.327s]",
    "Finished. Total time: 1.880s",
};
// The answers hold one blank where the raw lines hold two, because the reader folds each run of
// blanks into one.
const FastbootStep kSent{"Sending 'boot' (65536 KB)", End::kOkay, "OKAY [ 1.517s]"};
const FastbootStep kWritten{"Writing 'boot'", End::kOkay, "OKAY [ 0.327s]"};

// After a chunk that only names a step, the shown line is the name without its padding. Once the
// outcome arrives, the name and outcome are joined with one blank. A chunk of only blanks or line
// ends leaves the last line shown.
TEST(FastbootLineReaderTest, ShowsTheLineUnderWayAndCarriesPartialLines) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> shown;  // CurrentLine after each chunk
  };
  const std::vector<Case> cases = {
      {"each step named, then ended",
       {"< waiting for F1 >\n", Step("Sending 'boot' (65536 KB)"), "OKAY [  1.517s]\n",
        Step("Writing 'boot'"), "OKAY [  0.327s]\nFinished. Total time: 1.880s\n"},
       {"< waiting for F1 >", "Sending 'boot' (65536 KB)", "Sending 'boot' (65536 KB) OKAY [ 1.517s]",
        "Writing 'boot'", "Finished. Total time: 1.880s"}},
      {"a line split across reads is one line",
       {"Finished. To", "tal time: 0.2s\r", "\n"},
       {"Finished. To", "Finished. Total time: 0.2s", "Finished. Total time: 0.2s"}},
      {"old builds, \\r\\r\\n ends",
       {"sending 'boot' (65536 KB)...\r\r\n", "OKAY [  1.517s]\r\r\n", "\r\r\n"},
       {"sending 'boot' (65536 KB)...", "OKAY [ 1.517s]", "OKAY [ 1.517s]"}},
      {"blanks after a line keep it",
       {"", "OKAY [ 0.0s]\n", "   \t", "\n"},
       {"", "OKAY [ 0.0s]", "OKAY [ 0.0s]", "OKAY [ 0.0s]"}},
  };
  // Feed must report a change exactly when the shown line differs from the one before. In the
  // split-read case, the final "\n" adds nothing visible, so it must return false.
  for (const Case& c : cases) {
    FastbootLineReader reader;
    std::string before;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      const bool changed = reader.Feed(c.chunks[i]);
      EXPECT_EQ(reader.CurrentLine(), c.shown[i]) << c.name << ", chunk " << i;
      EXPECT_EQ(changed, c.shown[i] != before) << c.name << ", chunk " << i;
      before = c.shown[i];
    }
  }
}

// All three line-end forms give the same two steps. When the output stops mid-step, the last step
// is kUnfinished with an empty answer. "fastboot: error" lines go to errors, not steps. Older
// builds end the name with "...", which is dropped, and print the outcome on the next line. Tool
// chatter, "(bootloader)" lines and the closing line are not steps.
TEST(FastbootProgressTest, ReadsStepsFromEveryForm) {
  struct Case {
    const char* name;
    std::string output;
    FastbootProgress progress;
  };
  const std::vector<Case> cases = {
      {"flash, \\n", Lines(kFlashLines, "\n"), {{kSent, kWritten}, {}}},
      {"flash, \\r\\n", Lines(kFlashLines, "\r\n"), {{kSent, kWritten}, {}}},
      {"flash, \\r\\r\\n", Lines(kFlashLines, "\r\r\n"), {{kSent, kWritten}, {}}},
      {"cut while writing",
       "< waiting for F1 >\n" + Lines({kFlashLines[0]}, "\n") + Step("Writing 'boot'"),
       {{kSent, {"Writing 'boot'", End::kUnfinished, ""}}, {}}},
      {"cut while sending, no line end",
       Step("Sending 'boot' (65536 KB)"),
       {{{"Sending 'boot' (65536 KB)", End::kUnfinished, ""}}, {}}},
      {"refused by the device",
       Lines({kFlashLines[0], Step("Writing 'boot'") + "FAILED (remote: 'Partition not found')",
              "fastboot: error: Command failed"},
             "\n"),
       {{kSent, {"Writing 'boot'", End::kFailed, "FAILED (remote: 'Partition not found')"}},
        {"fastboot: error: Command failed"}}},
      {"old builds: the outcome on a line of its own",
       "sending 'boot' (65536 KB)...\nOKAY [  1.517s]\nwriting 'boot'...\nFAILED (remote: flash write "
       "failure)\n"
       "finished. total time: 1.880s\n",
       {{{"sending 'boot' (65536 KB)", End::kOkay, "OKAY [ 1.517s]"},
         {"writing 'boot'", End::kFailed, "FAILED (remote: flash write failure)"}},
        {}}},
      {"old builds, cut",
       "sending 'boot' (65536 KB)...\n",
       {{{"sending 'boot' (65536 KB)", End::kUnfinished, ""}}, {}}},
      {"information lines are left out",
       "mke2fs 1.45.5 (07-Jan-2020)\nCreating filesystem with 16384 4k blocks\n" +
           Step("Erasing 'metadata'") +
           "OKAY [  0.1s]\n(bootloader) erase done\nFinished. Total time: 0.2s\n",
       {{{"Erasing 'metadata'", End::kOkay, "OKAY [ 0.1s]"}}, {}}},
      {"an outcome without a name",
       "OKAY [  0.040s]\nFinished. Total time: 0.040s\n",
       {{{"", End::kOkay, "OKAY [ 0.040s]"}}, {}}},
      {"nothing but a complaint",
       "fastboot: error: cannot load '/x.img': No such file or directory\n",
       {{}, {"fastboot: error: cannot load '/x.img': No such file or directory"}}},
      {"only waiting", "< waiting for F1 >\n", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadFastbootProgress(c.output), c.progress) << c.name;
}

// OnlySent stays true only while every step read is a Sending step. A Writing or Resizing step
// anywhere, or an outcome with no name, makes it false, even when the last step is a send.
TEST(FastbootProgressTest, OnlySentWhileNoStepWentBeyondSending) {
  struct Case {
    std::string output;
    bool only_sent;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"< waiting for F1 >\n", true},
      {Step("Sending 'boot' (65536 KB)"), true},
      {"sending 'boot' (65536 KB)...\nOKAY [  1.517s]\n", true},
      {Step("Sending sparse 'system' 1/2 (524284 KB)") + "OKAY [ 12.1s]\n" + Step("Writing 'system' 1/2"),
       false},
      {Step("Resizing 'system_a'") + "OKAY [ 0.0s]\n" + Step("Sending 'system_a' (4 KB)"), false},
      {"OKAY [  0.040s]\n", false},  // an unnamed step may have done anything
  };
  for (const Case& c : cases) EXPECT_EQ(OnlySent(ReadFastbootProgress(c.output)), c.only_sent) << c.output;
}

// Results are built in the positional order of CommandResult; a cut run has status -1 and the
// message "cancelled", and a run that never started has no output.
core::CommandResult Exited(int status, const std::string& output) {
  return {core::RunEnd::kExited, status, 0, output, {}};
}
core::CommandResult Cut(const std::string& output) {
  return {core::RunEnd::kCancelled, -1, 15, output, "cancelled"};
}
core::CommandResult NotStarted() {
  return {core::RunEnd::kCouldNotStart, -1, 0, {}, "no such file: fastboot"};
}

// How the run ended wins over the output. A timeout is a failure even with a complete successful
// output, and a cancel is a cancel whatever was printed. Exit status 0 alone is not enough without
// an OKAY.
TEST(FastbootReportTest, JudgesHowACallEnded) {
  EXPECT_EQ(EndOf(Exited(0, Lines(kFlashLines, "\n"))), CallEnd::kOkay);
  EXPECT_EQ(EndOf(Exited(0, "< waiting for F1 >\n")), CallEnd::kFailed);  // fastboot never said OKAY
  EXPECT_EQ(EndOf(Exited(1, Lines({kFlashLines[0], "FAILED (remote: 'x')"}, "\n"))), CallEnd::kFailed);
  EXPECT_EQ(EndOf({core::RunEnd::kTimedOut, -1, 15, Lines(kFlashLines, "\n"), "timed out"}),
            CallEnd::kFailed);
  EXPECT_EQ(EndOf(Cut(Lines(kFlashLines, "\n"))), CallEnd::kCancelled);
  EXPECT_EQ(EndOf(NotStarted()), CallEnd::kCouldNotStart);
}

// The second sentence depends on whether a Writing step had begun: cancelled while writing warns
// of a partial partition, and cancelled while sending, or failed before any step, says it is
// unchanged. Steps follow after a blank line, each labelled by how it ended, and error lines
// appear among them. With no output, the run's own message is shown in parentheses.
TEST(FastbootReportTest, FlashReportSaysWhetherThePartitionWasTouched) {
  EXPECT_EQ(
      FlashReport("boot", Cut(Lines({kFlashLines[0]}, "\n") + Step("Writing 'boot'"))),
      "已取消刷入boot分区。\n写入已经开始，boot分区可能只写入了一部分，设备可能无法启动：请在重启设备前重新刷"
      "入该分区。\n\nfastboot的步骤：\n已完成：Sending 'boot' (65536 KB) OKAY [ 1.517s]\n被取消：Writing "
      "'boot'");
  EXPECT_EQ(FlashReport("recovery", Cut(Step("Sending 'recovery' (65536 KB)"))),
            "已取消刷入recovery分区。\n映像还没有开始写入，recovery分区没有改变。\n\nfastboot的步骤：\n被取消"
            "：Sending "
            "'recovery' (65536 KB)");
  EXPECT_EQ(FlashReport("boot", Exited(1, "fastboot: error: cannot load '/x.img'\n")),
            "刷入boot分区失败。\n映像还没有开始写入，boot分区没有改变。\n\nfastboot的步骤：\nfastboot: "
            "error: cannot load "
            "'/x.img'");
  // A failure fastboot did not explain shows its whole answer and why the run ended.
  EXPECT_EQ(FlashReport("boot", {core::RunEnd::kTimedOut, -1, 15, "", "timed out after 300 ms"}),
            "刷入boot分区失败。\n映像还没有开始写入，boot分区没有改变。\n（timed out after 300 ms）");
  EXPECT_EQ(FlashReport("boot", NotStarted()),
            "未能启动fastboot，没有刷入boot分区，设备没有改变：\nno such file: fastboot");
}

// A cancel during Booting warns that the device may hang and lists the steps. A cancel while
// fastboot was only waiting has no steps to list and says the device should still be in Fastboot
// mode.
TEST(FastbootReportTest, BootReportSaysWhereTheDeviceMayStand) {
  const std::string booting = Lines({kFlashLines[0]}, "\n") + Step("Booting");
  EXPECT_EQ(BootReport(Cut(booting)),
            "已取消临时启动映像。映像只在设备内存中启动，没有写入任何分区。\n设备可能停在未完成的启动中：如果"
            "设备没有反应，"
            "请长按电源键重新启动设备。\n\nfastboot的步骤：\n已完成：Sending 'boot' (65536 KB) OKAY [ "
            "1.517s]\n被取消："
            "Booting");
  EXPECT_EQ(BootReport(Cut("< waiting for F1 >\n")),
            "已取消临时启动映像。映像只在设备内存中启动，没有写入任何分区。\n设备应仍停在Fastboot模式。");
}

// Each SequenceCall pairs a label with an optional result, and nullopt marks a call that never
// ran. Steps are listed, indented, only under a call that was cancelled or failed. The closing
// sentence says the data is unchanged only when no erase had begun; a refused format followed by a
// completed one still counts as partial.
TEST(FastbootReportTest, WipeReportTellsWhichFormatsRan) {
  const std::string erased = Step("Erasing 'x'") + "OKAY [  0.1s]\nFinished. Total time: 0.2s\n";
  const std::string refused = Step("Erasing 'x'") + "FAILED (remote: 'Partition not found')\n";
  struct Case {
    const char* name;
    std::vector<SequenceCall> calls;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"cancelled during metadata, nothing erased yet",
       {{"format metadata", Cut("< waiting for F1 >\n")}, {"format data", std::nullopt}},
       "已取消双清。\nformat metadata：被取消\nformat data：未执行\n\n设备上的数据没有改变。"},
      {"cancelled while erasing",
       {{"format metadata", Exited(0, erased)}, {"format data", Cut(Step("Erasing 'userdata'"))}},
       "已取消双清。\nformat metadata：已完成\nformat data：被取消\n    被取消：Erasing 'userdata'\n\n"
       "设备上的数据可能只清除了一部分，设备可能无法启动：请重新执行双清，或刷入完整的系统后再重启设备。"},
      {"metadata refused, data erased",
       {{"format metadata", Exited(1, refused)}, {"format data", Exited(0, erased)}},
       "双清未能完成。\nformat metadata：失败\n"
       "    失败：Erasing 'x' FAILED (remote: 'Partition not found')\n"
       "format data：已完成\n\n"
       "设备上的数据可能只清除了一部分，设备可能无法启动：请重新执行双清，或刷入完整的系统后再重启设备。"},
      {"fastboot missing",
       {{"format metadata", NotStarted()}, {"format data", std::nullopt}},
       "双清未能完成。\nformat metadata：未能启动fastboot（no such file: fastboot）\nformat data：未执行\n\n"
       "设备上的数据没有改变。"},
  };
  for (const Case& c : cases) EXPECT_EQ(WipeReport(c.calls), c.report) << c.name;
}

}  // namespace
}  // namespace bw::fastboot
