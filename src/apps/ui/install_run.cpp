/*
 * Runs one installation at a time behind a non-modal progress window. Start creates a ProgressRun
 * whose job may read ro.product.name to decide the watch mode and then calls InstallApk, and each
 * event of the routine is posted back to the UI thread as a queued call. The kStaged event names
 * the device file and its size, which the install-mode tick polls on the worker to show a
 * percentage. reported_ makes sure the user is told once, at the cancel or at the end, and done_
 * is called once. InstallerHold is shared with the worker so EndForClose can wait while the UI
 * thread takes no events.
 */
#include "apps/ui/install_run.h"

#include <QMetaObject>
#include <QWidget>
#include <condition_variable>
#include <mutex>

#include "apps/tool_runs.h"
#include "core/adb_commands.h"
#include "device/device_info_parse.h"
#include "shell/progress_run.h"

namespace bw::apps::ui {

struct InstallRun::InstallerHold {
  std::mutex mutex;
  std::condition_variable changed;
  bool taken = false;

  // Notified after the lock is released, so a woken waiter can take the mutex at once.
  void Set(bool value) {
    {
      std::lock_guard lock(mutex);
      taken = value;
    }
    changed.notify_all();
  }
};

// Shared so the posting lambda on the worker can still use the hold after this object is gone.
InstallRun::InstallRun(core::Globals& globals, core::UserInteraction& ui, core::CommandRunner& runner,
                       QWidget* window, QObject* parent)
    : QObject(parent),
      installer_hold_(std::make_shared<InstallerHold>()),
      globals_(globals),
      ui_(ui),
      runner_(runner),
      window_(window) {}

InstallRun::~InstallRun() { worker_.Shutdown(); }

// The QPointer turns null once the progress run is destroyed, so a finished run counts as not
// running.
bool InstallRun::running() const { return run_ != nullptr && run_->running(); }

void InstallRun::SetWatchMode(bool on) {
  // Emits only on a real change.
  if (on == watch_mode_) return;
  watch_mode_ = on;
  emit WatchModeChanged(on);
}

bool InstallRun::Start(const std::string& serial, const std::string& apk_path, InstallSettings settings,
                       bool detect_watch, Done done) {
  // A cancelled run still counts as running until the routine's clean-up is over, so it also
  // refuses.
  if (running()) return false;
  // Per-run state is reset before the new run exists, so a stale device file or size is never
  // polled.
  serial_ = serial;
  device_file_.clear();
  size_mb_ = 0;
  poll_running_ = false;
  done_ = std::move(done);
  reported_ = false;
  // Not modal, in install mode (its tick polls the copy), with a cancel that ends the routine's current tool.
  auto* run = new shell::ProgressRun(worker_, window_);
  run->SetCaption(std::string(kInstallingCaption));
  run->SetModal(false);
  run->SetInstallMode([this] { InstallProgressTick(); });
  run->AllowCancel();
  connect(run, &shell::ProgressRun::CancelRequested, this, &InstallRun::OnCancelRequested);
  run_ = run;

  // Queued calls that arrive after this object is destroyed find self null and do nothing.
  QPointer<InstallRun> self(this);
  auto post_event = [self, hold = installer_hold_](const InstallEvent& event) {
    // Kept on this thread too: the close sequence waits for it while the UI thread takes no events.
    if (event.kind == InstallEvent::Kind::kInstallerTaking) hold->Set(true);
    if (event.kind == InstallEvent::Kind::kInstallerBack) hold->Set(false);
    QMetaObject::invokeMethod(
        self.data(),
        [self, event] {
          if (self) self->OnEvent(event);
        },
        Qt::QueuedConnection);
  };
  run->Start(
      [&runner = runner_, tool_dir = globals_.ToolDir, serial, apk_path, settings, detect_watch,
       post_event](const core::RunControl& control) mutable {
        if (detect_watch && !serial.empty()) {
          const ToolRun product = RunUnder(runner, core::AdbGetprop(tool_dir, serial, "ro.product.name"),
                                           WithLimit(control, kDeviceCallLimit));
          // A getprop that did not complete turns the watch mode off rather than keeping the value
          // passed in.
          settings.watch_mode = product.completed && device::DetectWatchMode(product.text);
        }
        return InstallApk(runner, tool_dir, serial, apk_path, settings, control, post_event);
      },
      [this](const InstallResult& result, bool /*cancelled*/) { Finish(result); });
  return true;
}

void InstallRun::InstallProgressTick() {
  // Nothing to compare with before the copy exists, nor once the user has been told the end; a slow answer
  // is not asked for twice.
  if (!running() || reported_ || size_mb_ <= 0 || poll_running_ || serial_.empty() || device_file_.empty()) {
    return;
  }
  poll_running_ = true;
  worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir, serial = serial_,
       device_file = device_file_](const core::RunControl& control) {
        const ToolRun du = RunUnder(runner, core::AdbPushedSize(tool_dir, serial, device_file),
                                    WithLimit(control, std::chrono::seconds(10)));
        return ParsePushedKilobytes(du.text);
      },
      [this](long long kilobytes) {
        poll_running_ = false;
        if (!running() || reported_) return;
        const int percent = ProgressPercent(kilobytes, size_mb_);
        // ProgressShown is emitted only when SetPercent returns true.
        if (run_->SetPercent(percent)) emit ProgressShown(percent);
      });
}

void InstallRun::OnEvent(const InstallEvent& event) {
  if (event.kind == InstallEvent::Kind::kStaged) {
    // Stored for the tick; before this event size_mb_ stays 0 and the tick does nothing.
    size_mb_ = event.size_mb;
    device_file_ = event.device_file;
    return;
  }
  // The installer events need nothing more on this thread, since the hold was already set on the
  // worker.
  if (event.kind != InstallEvent::Kind::kWatchModeOn) return;
  SetWatchMode(true);
  ui_.MessageBox(std::string(kWatchModeOnText) + event.text, "提示", core::mb::kIconInformation);
}

void InstallRun::EndForClose(std::chrono::milliseconds limit) {
  if (!running()) return;
  // Stop comes first; the wait then returns as soon as taken is false, or after limit, whichever
  // is sooner.
  run_->Stop();
  std::unique_lock lock(installer_hold_->mutex);
  installer_hold_->changed.wait_for(lock, limit, [this] { return !installer_hold_->taken; });
}

void InstallRun::OnCancelRequested() {
  if (reported_) return;
  InstallResult cancelled;
  cancelled.end = InstallEnd::kCancelled;
  Report(cancelled);
}

void InstallRun::Finish(const InstallResult& result) {
  // kNotApk and kNoDevice leave the watch mode unchanged.
  if (result.end != InstallEnd::kNotApk && result.end != InstallEnd::kNoDevice) {
    SetWatchMode(result.watch_mode);
  }
  // After a cancel the user has already been told and done_ is spent; an installed package still
  // changes the lists.
  if (!reported_) {
    Report(result);
  } else if (result.end == InstallEnd::kInstalled) {
    // The cancel came after the package manager had already installed it: the lists still change.
    emit Installed(QString::fromStdString(result.package));
  }
}

void InstallRun::Report(const InstallResult& result) {
  // Set first, so a cancel arriving later says nothing more.
  reported_ = true;
  const InstallMessage message = InstallOutcomeMessage(result);
  if (result.end == InstallEnd::kNotApk) {
    core::TrayNoticeRequest notice;
    notice.title = message.title;
    notice.text = message.text;
    notice.kind = core::NoticeKind::kError;
    notice.timeout_seconds = 5;
    ui_.ShowTrayNotice(notice);
  } else if (result.end == InstallEnd::kNoDevice) {
    ui_.MessageBox("请先连接一台设备！", "提示", core::mb::kIconInformation);
  } else {
    ui_.MessageBox(message.text, message.title,
                   message.error ? core::mb::kIconError : core::mb::kIconInformation);
  }
  if (result.end == InstallEnd::kInstalled) emit Installed(QString::fromStdString(result.package));
  // done_ is taken out and cleared before the call, so it runs at most once even if the callback
  // starts a new run.
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(result);
}

bool InstallRun::Install(const std::string& serial, const std::string& apk_path, std::function<void()> done) {
  // Only the watch mode is carried over; with detect_watch set, a non-empty serial makes the
  // device decide it again.
  InstallSettings settings;
  settings.watch_mode = watch_mode_;
  return Start(serial, apk_path, settings, /*detect_watch=*/true,
               [done = std::move(done)](const InstallResult&) {
                 if (done) done();
               });
}

}  // namespace bw::apps::ui
