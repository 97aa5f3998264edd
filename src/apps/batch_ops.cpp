/*
 * Runs uninstall, freeze or extract over a list of packages. RunBatch calls RunBatchStep for each
 * package in order; each step gets the kDeviceCallLimit bound and dispatches on the setting's
 * kind. Failure texts are flattened by OneRow so each fits one table row. RunBatch stops on a
 * cancelled token or when before_each returns false, and it marks the unreached packages as not
 * run. BatchSummaryText turns the outcome list into the closing message.
 */
#include "apps/batch_ops.h"

#include "apps/apk_extract.h"
#include "apps/badging_dump.h"
#include "apps/package_commands.h"
#include "apps/package_ops.h"
#include "apps/tool_runs.h"
#include "core/adb_commands.h"
#include "core/device_quote.h"

namespace bw::apps {

namespace {

using State = BatchOutcome::State;

// A failure text fits one table row: line breaks become " / " and long answers are cut.
constexpr size_t kMaxReasonBytes = 240;

// Example: "a\r\nb\n" gives "a / b". The \r is dropped, each \n adds " / ", and the trailing " / "
// is trimmed. A line already ending in a space joins the next line with no separator.
std::string OneRow(const std::string& text) {
  std::string row;
  for (char c : text) {
    if (c == '\n') {
      if (!row.empty() && row.back() != ' ') row += " / ";
    } else if (c != '\r') {
      row += c;
    }
  }
  while (!row.empty() && (row.back() == ' ' || row.back() == '/')) row.pop_back();
  if (row.size() > kMaxReasonBytes) {
    size_t cut = kMaxReasonBytes;
    while (cut > 0 && (static_cast<unsigned char>(row[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    // The ellipsis is added after the cut, so a shortened row ends a few bytes past
    // kMaxReasonBytes.
    row = row.substr(0, cut) + "…";
  }
  return row;
}

BatchOutcome Failed(const std::string& package, const std::string& text) {
  // An empty tool answer still gives the row a generic failure word.
  return {package, State::kFailed, OneRow(text.empty() ? "失败" : text)};
}
BatchOutcome Done(const std::string& package, std::string text = {}) {
  return {package, State::kDone, std::move(text)};
}

// If pm path did not finish or reported an error, that log is the reason shown. Only a clean
// answer that lists no path is reported as not installed.
BatchOutcome NotListed(const std::string& package, const ToolRun& pm_path) {
  if (!pm_path.completed || OutputShowsFailure(pm_path.text, {package}))
    return Failed(package, pm_path.Log());
  return Failed(package, "该应用未安装！");
}

BatchOutcome Uninstall(core::CommandRunner& runner, const core::RunControl& control, const BatchSettings& s,
                       const std::string& name) {
  const ToolRun run = RunUnder(runner, core::AdbUninstall(s.tool_dir, s.serial, name), control);
  if (!run.completed) return Failed(name, run.Log());
  // An uninstall that was not refused still fails if its output shows a failure for this name.
  if (!UninstallRefused(run.text)) {
    if (OutputShowsFailure(run.text, {name})) return Failed(name, run.Log());
    return Done(name);
  }
  // When the package manager refuses, pm path tells a missing package apart from a protected one.
  const ToolRun pm_path = RunUnder(runner, core::AdbPmPath(s.tool_dir, s.serial, name), control);
  if (!PackageListed(pm_path.text)) return NotListed(name, pm_path);
  // A user app the package manager refuses (a device administrator, a policy) is not removed around it.
  if (!s.system_apps.contains(name)) return Failed(name, run.Log());
  // A system app is removed for the first user only when the settings allow it; otherwise the
  // refusal is reported with a system-app prefix.
  if (!s.allow_system_removal) return Failed(name, "系统应用，未卸载：" + run.Log());
  const ToolRun removal = RunUnder(runner, AdbPmRemoveForFirstUser(s.tool_dir, s.serial, name), control);
  if (!removal.completed || OutputShowsFailure(removal.text, {name})) return Failed(name, removal.Log());
  return Done(name, "系统应用，已为当前用户卸载");
}

BatchOutcome Freeze(core::CommandRunner& runner, const core::RunControl& control, const BatchSettings& s,
                    const std::string& name) {
  // Both disable commands always run. FreezeSucceeded judges the two answers together, and a
  // failure shows both logs one after the other.
  const ToolRun disable = RunUnder(runner, core::AdbPmDisable(s.tool_dir, s.serial, name), control);
  const ToolRun disable_user = RunUnder(runner, core::AdbPmDisableUser(s.tool_dir, s.serial, name), control);
  if (FreezeSucceeded(disable.text, disable_user.text)) return Done(name);
  return Failed(name, disable.Log() + disable_user.Log());
}

BatchOutcome Extract(core::CommandRunner& runner, const core::RunControl& control, const BatchSettings& s,
                     const std::string& name) {
  const ToolRun paths = RunUnder(runner, core::AdbPmPath(s.tool_dir, s.serial, name), control);
  const std::string device_path = BaseApkPath(paths.text);
  if (device_path.empty()) return NotListed(name, paths);
  // The pull gets kPullLimit applied through WithLimit, on top of the control this step was given.
  const ExtractResult result =
      PullApkInto(runner, WithLimit(control, kPullLimit), s.tool_dir, s.serial, device_path, s.folder, name);
  switch (result.outcome) {
    case ExtractResult::Outcome::kSaved:
      return Done(name, result.saved_path);
    case ExtractResult::Outcome::kPullFailed:
      return Failed(name, result.log);
    case ExtractResult::Outcome::kNotSaved:
      break;
  }
  // Reached through kNotSaved: the pull worked but the APK could not be stored in the folder.
  return Failed(name, "无法在该目录中保存安装包");
}

}  // namespace

BatchOutcome RunBatchStep(core::CommandRunner& runner, const core::RunControl& control,
                          const BatchSettings& settings, const std::string& package) {
  // The package-name grammar is checked before any command, so an invalid name reaches no device.
  if (!core::IsAndroidPackageName(package)) return Failed(package, "非法的软件包名！");
  // Every device call in the step is bounded by kDeviceCallLimit through this control.
  const core::RunControl limited = WithLimit(control, kDeviceCallLimit);
  switch (settings.kind) {
    case BatchKind::kUninstall:
      return Uninstall(runner, limited, settings, package);
    case BatchKind::kFreeze:
      return Freeze(runner, limited, settings, package);
    case BatchKind::kExtract:
      // kExtract leaves the switch and falls to the Extract call below, as does any value the
      // switch does not list.
      break;
  }
  return Extract(runner, limited, settings, package);
}

std::vector<BatchOutcome> RunBatch(core::CommandRunner& runner, const core::RunControl& control,
                                   const BatchSettings& settings, const std::vector<std::string>& packages,
                                   const std::function<bool(int, const std::string&)>& before_each) {
  std::vector<BatchOutcome> outcomes;
  bool stopped = false;
  for (size_t i = 0; i < packages.size(); ++i) {
    // Once stopped, it stays stopped, and before_each is not called again.
    if (!stopped && control.cancel && control.cancel->cancelled()) stopped = true;
    if (!stopped && before_each && !before_each(static_cast<int>(i), packages[i])) stopped = true;
    if (stopped) {
      outcomes.push_back({packages[i], State::kNotRun, {}});
      continue;
    }
    outcomes.push_back(RunBatchStep(runner, control, settings, packages[i]));
    // Checked after the step, because a cancel during the step ends its tool. The package in hand
    // becomes kCancelled unless it already finished as done.
    if (control.cancel && control.cancel->cancelled()) {
      stopped = true;
      if (outcomes.back().state != State::kDone) outcomes.back().state = State::kCancelled;
    }
  }
  return outcomes;
}

std::string BatchSummaryText(BatchKind kind, const std::vector<BatchOutcome>& outcomes) {
  int done = 0, failed = 0, not_run = 0, cancelled = 0;
  for (const BatchOutcome& outcome : outcomes) {
    switch (outcome.state) {
      case State::kDone:
        ++done;
        break;
      case State::kFailed:
        ++failed;
        break;
      case State::kNotRun:
        ++not_run;
        break;
      case State::kCancelled:
        ++cancelled;
        break;
    }
  }
  std::string text;
  // Any not-run or cancelled package switches the headline to the cancelled text. Otherwise the
  // kind picks it, with extract as the final else.
  if (not_run > 0 || cancelled > 0) {
    text = "操作已取消，未处理的应用见下表。";
  } else if (kind == BatchKind::kUninstall) {
    text = "已卸载全部选中应用！";
  } else if (kind == BatchKind::kFreeze) {
    text = "已冻结全部选中应用！";
  } else {
    text = "已提取全部选中应用！";
  }
  // Example: three done and one failed give counts "成功 3 个，失败 1 个" followed by "。". The
  // interrupted and unprocessed counts are added only when they are non-zero.
  text += "\n成功 " + std::to_string(done) + " 个，失败 " + std::to_string(failed) + " 个";
  if (cancelled > 0) text += "，已中断 " + std::to_string(cancelled) + " 个";
  if (not_run > 0) text += "，未处理 " + std::to_string(not_run) + " 个";
  text += "。\n";
  for (const BatchOutcome& outcome : outcomes) {
    // Each package gets one tab-separated line. A done step with text (such as a saved APK path)
    // shows that text after the success word.
    text += "\n" + outcome.package + "\t";
    if (outcome.state == State::kDone) {
      text += outcome.text.empty() ? "成功" : "成功：" + outcome.text;
    } else if (outcome.state == State::kFailed) {
      text += "失败：" + outcome.text;
    } else if (outcome.state == State::kCancelled) {
      text += "已中断（结果未知）：" + outcome.text;
    } else {
      text += "未处理";
    }
  }
  return text;
}

}  // namespace bw::apps
