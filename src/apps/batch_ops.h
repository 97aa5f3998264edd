// The batch operations of the app lists: uninstall, freeze or extract every selected package in turn, each
// judged the way the single operation of the app page judges it, and one summary at the end.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::apps {

enum class BatchKind { kUninstall, kFreeze, kExtract };

struct BatchSettings {
  BatchKind kind = BatchKind::kFreeze;
  std::string tool_dir;
  std::string serial;
  std::string folder;  // kExtract: where the APKs go (UTF-8, absolute)
  // The packages the device lists as system apps (from the system list). Only they are called system apps.
  std::set<std::string> system_apps;
  // kUninstall: a system app the package manager refuses is removed for the first user, as the single
  // operation does after its warning was confirmed. Without it such a package is reported as not removed.
  bool allow_system_removal = false;
};

struct BatchOutcome {
  // kCancelled: the package was in hand when the batch was cancelled; its tool was ended, so what the device
  // did is unknown.
  enum class State { kDone, kFailed, kNotRun, kCancelled };
  std::string package;
  State state = State::kNotRun;
  std::string text;  // the tool's failure text, or where an APK was saved
  bool operator==(const BatchOutcome&) const = default;
};

// One package, start to end. Never throws; a name that fails the package-name grammar runs nothing.
BatchOutcome RunBatchStep(core::CommandRunner& runner, const core::RunControl& control,
                          const BatchSettings& settings, const std::string& package);

// Every package in order. before_each(index, package) is called before each one; when it returns false (the
// user cancelled) that package and the rest are not run. Cancelling control ends the running tool at once:
// the package in hand is reported cancelled unless it was done, the rest are not run. Returns one outcome per
// package, in order.
std::vector<BatchOutcome> RunBatch(
    core::CommandRunner& runner, const core::RunControl& control, const BatchSettings& settings,
    const std::vector<std::string>& packages,
    const std::function<bool(int index, const std::string& package)>& before_each);

// The closing message: "已卸载全部选中应用！", "已冻结全部选中应用！" or "已提取全部选中应用！" (or that the
// batch was cancelled), the counts, then one line per package with its result.
std::string BatchSummaryText(BatchKind kind, const std::vector<BatchOutcome>& outcomes);

}  // namespace bw::apps
