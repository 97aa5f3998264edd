/*
 * Builds the Chinese messages shown after fastboot runs. EndOf classifies each CommandResult.
 * FlashReport, BootReport and WipeReport pick their opening sentence from that class. Through
 * OnlySent on the parsed progress, they also say whether the device may have changed. StepsBlock
 * and StepLines then append what fastboot reported. SequenceLines lists the calls of a sequence;
 * WipeReport uses it, and so does the unlock sequence in the tools tab.
 */
#include "fastboot/fastboot_report.h"

#include "core/encoding.h"
#include "fastboot/fastboot_commands.h"
#include "fastboot/fastboot_progress.h"

namespace bw::fastboot {
namespace {

FastbootProgress ProgressOf(const core::CommandResult& result) {
  // The output is converted with core::Utf8ToText before parsing, the same conversion used
  // wherever raw output is shown.
  return ReadFastbootProgress(core::Utf8ToText(result.output));
}

// fastboot's steps, one a line after indent, then its complaints; "" when it reported none.
std::string StepLines(const FastbootProgress& progress, bool cancelled, const std::string& indent) {
  std::string text;
  for (const FastbootStep& step : progress.steps) {
    std::string line = step.name;
    // With no name the answer stands alone with no leading space. A step with neither a name nor
    // an answer yields just the label.
    if (!step.answer.empty()) line += (line.empty() ? "" : " ") + step.answer;
    switch (step.end) {
      case FastbootStep::End::kOkay:
        text += indent + "已完成：" + line + "\n";
        break;
      case FastbootStep::End::kFailed:
        text += indent + "失败：" + line + "\n";
        break;
      case FastbootStep::End::kUnfinished:
        // Only the unfinished label depends on how the run ended: in a cancelled run the step was
        // cut off, otherwise it never got its outcome.
        text += indent + (cancelled ? "被取消：" : "未完成：") + line + "\n";
        break;
    }
  }
  for (const std::string& error : progress.errors) text += indent + error + "\n";
  return text;
}

// The steps under a heading, or for a failure that reported none, fastboot's whole answer and why the run
// ended, so the user always sees what fastboot said.
std::string StepsBlock(const core::CommandResult& result, const FastbootProgress& progress) {
  const bool cancelled = EndOf(result) == CallEnd::kCancelled;
  const std::string steps = StepLines(progress, cancelled, "");
  std::string text;
  if (!steps.empty()) {
    text = "\n\nfastboot的步骤：\n" + steps;
  } else if (!cancelled && !result.output.empty()) {
    text = "\n\nfastboot的回答：\n" + core::Utf8ToText(result.output);
  }
  if (!cancelled && result.end != core::RunEnd::kExited && !result.error.empty())
    text += "\n（" + result.error + "）";
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

CallEnd EndOf(const core::CommandResult& result) {
  // The order matters. A run that never started is not examined further, and a cancel wins over
  // anything fastboot printed, even "OKAY".
  if (!result.started()) return CallEnd::kCouldNotStart;
  if (result.end == core::RunEnd::kCancelled) return CallEnd::kCancelled;
  // Exiting is not enough on its own. Other run ends, such as a deadline or a signal, fall through
  // to kFailed, as does an exit without fastboot's success words.
  if (result.end == core::RunEnd::kExited && JudgeFastbootAnswer(result.output) == FastbootVerdict::kOkay)
    return CallEnd::kOkay;
  return CallEnd::kFailed;
}

std::string FlashReport(const std::string& partition, const core::CommandResult& result) {
  const std::string target = partition + "分区";
  std::string text;
  // kOkay and kCouldNotStart return at once. The other two cases fall through to the
  // written-or-not sentence and the step list.
  switch (EndOf(result)) {
    case CallEnd::kOkay:
      return "已刷入" + target + "。";
    case CallEnd::kCouldNotStart:
      return "未能启动fastboot，没有刷入" + target + "，设备没有改变：\n" + result.error;
    case CallEnd::kCancelled:
      text = "已取消刷入" + target + "。\n";
      break;
    case CallEnd::kFailed:
      text = "刷入" + target + "失败。\n";
      break;
  }
  const FastbootProgress progress = ProgressOf(result);
  // A cancel during "Sending 'boot'" with no outcome leaves only a Sending step, so the partition
  // is reported unchanged. Any other step, such as "Writing 'boot'", brings the
  // may-be-half-written warning instead.
  if (OnlySent(progress)) {
    text += "映像还没有开始写入，" + target + "没有改变。";
  } else {
    text +=
        "写入已经开始，" + target + "可能只写入了一部分，设备可能无法启动：请在重启设备前重新刷入该分区。";
  }
  return text + StepsBlock(result, progress);
}

std::string BootReport(const core::CommandResult& result) {
  std::string text;
  switch (EndOf(result)) {
    case CallEnd::kOkay:
      return "已临时启动映像。";
    case CallEnd::kCouldNotStart:
      return "未能启动fastboot，没有临时启动映像，设备没有改变：\n" + result.error;
    case CallEnd::kCancelled:
      text = "已取消临时启动映像。";
      break;
    case CallEnd::kFailed:
      text = "临时启动映像失败。";
      break;
  }
  // This is added for every cancelled or failed boot, since boot writes no partition.
  text += "映像只在设备内存中启动，没有写入任何分区。\n";
  const FastbootProgress progress = ProgressOf(result);
  if (OnlySent(progress)) {
    text += "设备应仍停在Fastboot模式。";
  } else {
    text += "设备可能停在未完成的启动中：如果设备没有反应，请长按电源键重新启动设备。";
  }
  return text + StepsBlock(result, progress);
}

std::string SequenceLines(const std::vector<SequenceCall>& calls) {
  std::string text;
  for (const SequenceCall& call : calls) {
    text += call.name + "：";
    if (!call.result) {
      text += "未执行\n";
      continue;
    }
    const CallEnd end = EndOf(*call.result);
    // A continue inside this switch goes on to the next call, so kOkay and kCouldNotStart calls
    // get no step lines. A break reaches the StepLines call below.
    switch (end) {
      case CallEnd::kOkay:
        text += "已完成\n";
        continue;
      case CallEnd::kCouldNotStart:
        text += "未能启动fastboot（" + call.result->error + "）\n";
        continue;
      case CallEnd::kCancelled:
        text += "被取消\n";
        break;
      case CallEnd::kFailed:
        text += "失败\n";
        break;
    }
    text += StepLines(ProgressOf(*call.result), end == CallEnd::kCancelled, "    ");
  }
  return text;
}

std::string WipeReport(const std::vector<SequenceCall>& calls) {
  bool cancelled = false;
  bool changed = false;  // something may be erased
  for (const SequenceCall& call : calls) {
    if (!call.result) continue;
    const CallEnd end = EndOf(*call.result);
    cancelled = cancelled || end == CallEnd::kCancelled;
    // A call counts as a change when it finished, or when it ended otherwise after going past
    // sending. For example, a failed metadata format followed by a finished data format sets
    // changed.
    changed =
        changed || end == CallEnd::kOkay ||
        ((end == CallEnd::kCancelled || end == CallEnd::kFailed) && !OnlySent(ProgressOf(*call.result)));
  }
  // The heading says cancelled if any call was cancelled, whichever call it was.
  std::string text = cancelled ? "已取消双清。\n" : "双清未能完成。\n";
  text += SequenceLines(calls) + "\n";
  if (changed) {
    text +=
        "设备上的数据可能只清除了一部分，设备可能无法启动：请重新执行双清，或刷入完整的系统后再重启设备。";
  } else {
    text += "设备上的数据没有改变。";
  }
  return text;
}

}  // namespace bw::fastboot
