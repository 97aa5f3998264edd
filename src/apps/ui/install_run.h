// One installation at a time, shown to the user: the progress window in install mode with its percentage
// poll, the installation routine on a worker, and the closing message. The app page and the quick-install
// window both install through it, and the store installs through the app page's run.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "apps/install.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/run_control.h"
#include "core/user_interaction.h"
#include "shell/area.h"
#include "shell/background_jobs.h"

class QWidget;

namespace bw::shell {
class ProgressRun;
}

namespace bw::apps::ui {

class InstallRun : public QObject, public shell::ApkInstaller {
  Q_OBJECT

 public:
  // The services must outlive this object; the runner must be safe to use from worker threads. window is
  // the progress window's parent (may be null).
  InstallRun(core::Globals& globals, core::UserInteraction& ui, core::CommandRunner& runner, QWidget* window,
             QObject* parent = nullptr);
  ~InstallRun() override;

  bool running() const;

  // ApkInstaller: the app page's way, for other areas (plain options, the watch mode found or kept).
  bool Installing() const override { return running(); }
  bool Install(const std::string& serial, const std::string& apk_path, std::function<void()> done) override;

  // Installs apk_path on serial: opens the progress window, runs the routine, closes the window and tells
  // the user the outcome (tray notice for a file that is not an APK, information or error box otherwise).
  // When detect_watch is set the device's product name decides the watch mode first. Refused (false)
  // while an installation runs. done gets the result on the UI thread after the message. The user's cancel
  // ends it at once: "已取消" is said and done gets a kCancelled result while the routine's clean-up goes on
  // behind (running() stays true until it is over).
  using Done = std::function<void(const InstallResult&)>;
  bool Start(const std::string& serial, const std::string& apk_path, InstallSettings settings,
             bool detect_watch, Done done);

  // The install-mode timer of the progress window: asks the device (by serial) how much of the file has
  // arrived and shows the percentage.
  void InstallProgressTick();

  // The watch mode as the last installation found it (or as set by the device-information load).
  bool watch_mode() const { return watch_mode_; }

  // For the close sequence: cuts the running installation short and, when it may have disabled the
  // package installer, waits at most limit for the run to enable it again (the run's own clean-up step).
  // Returns at once when no installer is disabled.
  void EndForClose(std::chrono::milliseconds limit);

 signals:
  // The watch mode changed (to show or hide the watch label).
  void WatchModeChanged(bool on);
  // An installation ended with the package manager's "Success" (the hook that reloads the app lists).
  void Installed(const QString& package);
  // The percentage shown (for tests and the label).
  void ProgressShown(int percent);

 public slots:
  void SetWatchMode(bool on);

 private:
  void OnEvent(const InstallEvent& event);
  void OnCancelRequested();
  void Finish(const InstallResult& result);
  void Report(const InstallResult& result);

  // Whether the running installation may have the package installer disabled: raised by the worker just
  // before it disables it, lowered once it has been enabled again. Shared with the worker thread.
  struct InstallerHold;
  std::shared_ptr<InstallerHold> installer_hold_;

  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  QWidget* window_;

  QPointer<shell::ProgressRun> run_;  // the installation under way, behind its progress window
  std::string serial_;
  std::string device_file_;  // ProgressFileName: the run's own file in /data/local/tmp
  double size_mb_ = 0;       // ProgressFileSizeMB; 0 until the copy is made
  bool poll_running_ = false;
  bool watch_mode_ = false;
  Done done_;              // the running installation's callback, until the user has been told
  bool reported_ = false;  // the user has been told (at the cancel); the routine's result only updates state

  // Last, so it is the first member to go: no job outlives what it hands its result to.
  shell::BackgroundJobs worker_{this};
};

}  // namespace bw::apps::ui
