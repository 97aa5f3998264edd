// What the user is told after a fastboot operation was cancelled or failed: what was done on the device and
// what was not, in Chinese, from the runs' results and fastboot's own step lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/command_runner.h"

namespace bw::fastboot {

// How one fastboot call ended, as the reports tell it: success needs fastboot's own word for it (an exit
// without "OKAY" or "Finished" is a failure), and a run cut short by a deadline or a signal failed.
enum class CallEnd { kOkay, kFailed, kCancelled, kCouldNotStart };
CallEnd EndOf(const core::CommandResult& result);

// For a flash of partition that did not end kOkay: cancelled, failed or never started, whether the partition
// may be half written (any step beyond sending) and the steps fastboot reported.
std::string FlashReport(const std::string& partition, const core::CommandResult& result);

// The same for booting an image once (nothing is written; the device may hang in a half-done start).
std::string BootReport(const core::CommandResult& result);

// One call of a sequence (双清, the unlock): its name, and its result, or none when it never ran.
struct SequenceCall {
  std::string name;
  std::optional<core::CommandResult> result;
};

// One line per call, "name：已完成|失败|被取消|未能启动fastboot（…）|未执行", each call that did not end
// kOkay followed by its steps, indented.
std::string SequenceLines(const std::vector<SequenceCall>& calls);

// For a wipe that did not end with every call kOkay: which formats ran and how, and whether the data may be
// half erased.
std::string WipeReport(const std::vector<SequenceCall>& calls);

}  // namespace bw::fastboot
