/*
 * Answers the registry's queries, checks that a context is complete, and turns device-change
 * callbacks from other threads into a Qt signal on the UI thread.
 */
#include "shell/area.h"

#include <QPointer>
#include <algorithm>

namespace bw::shell {

// Reports only the first gap, in this fixed order: with both ui and web null, the answer is "user
// interaction".
std::string AreaContext::Missing() const {
  if (globals == nullptr) return "globals";
  if (ui == nullptr) return "user interaction";
  if (runner == nullptr) return "command runner";
  if (web == nullptr) return "web client";
  if (device == nullptr) return "current device";
  if (!input_prompt) return "input prompt";
  if (!blur_window) return "blur";
  if (!exit_program) return "exit";
  return {};
}

std::vector<SettingsRowSpec> AreaRegistry::SettingsRows(SettingsSection section) const {
  std::vector<SettingsRowSpec> rows;
  for (const SettingsRowSpec& row : settings_rows_) {
    if (row.section == section) rows.push_back(row);
  }
  // Stable, so rows of equal order keep their registration order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SettingsRowSpec& a, const SettingsRowSpec& b) { return a.order < b.order; });
  return rows;
}

std::vector<std::function<void(bool)>> AreaRegistry::CreatedHooks(int from, int until) const {
  std::vector<std::function<void(bool)>> hooks;
  // Bounds are clamped to the stage range. CreatedHooks(2, 4) gives the gate and tools hooks, each
  // stage's in registration order; a `from` at or past `until` gives none.
  for (int stage = std::max(from, 0); stage < std::min(until, kStartStageCount); ++stage) {
    for (const auto& [hook_stage, hook] : created_) {
      if (static_cast<int>(hook_stage) == stage) hooks.push_back(hook);
    }
  }
  return hooks;
}

CurrentDeviceSignal::CurrentDeviceSignal(core::CurrentDevice& device, QObject* parent)
    : QObject(parent), device_(device) {
  // Changes come from refresh threads; the signal is delivered on this object's (the UI) thread.
  QPointer<CurrentDeviceSignal> self(this);
  device_.SetListener([self] {
    // self is checked on the calling thread and again when the queued call runs, because the
    // object may be deleted in between.
    if (self)
      QMetaObject::invokeMethod(
          self,
          [self] {
            if (self) emit self->changed();
          },
          Qt::QueuedConnection);
  });
}

CurrentDeviceSignal::~CurrentDeviceSignal() { device_.SetListener({}); }

}  // namespace bw::shell
