// The system tools of the tools page: advanced reboot, mirroring, the terminal (tab "系统"), the network
// fix and Magisk module flashing (tab "高级"). Each handler checks its input on the UI thread, runs its tool
// on a worker and takes the answer back on the UI thread; its button stays disabled until then.
#pragma once

#include <QObject>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "core/command_runner.h"
#include "core/stoppable_process.h"
#include "shell/area.h"
#include "shell/background_jobs.h"

class QComboBox;
class QPushButton;
class QWidget;

namespace bw::shell {
class Frame;
}

namespace bw::system::ui {

class SystemTools : public QObject {
 public:
  SystemTools(shell::Frame& frame, const shell::AreaContext& context);
  // Ends a running mirroring session and the adb calls still running, then joins their threads.
  ~SystemTools() override;

  void BuildSystemTab(QWidget* tab);
  void BuildAdvancedTab(QWidget* tab);

  void AdvancedReboot();
  void StartMirroring();
  void FixCaptivePortal();
  void FlashMagiskModule();
  void OpenTerminal();

  // The close sequence's hook: ends the mirroring window and the adb calls; does not wait.
  void Stop();

 private:
  // The serial of the current adb device, or empty after telling the user (through the device guard).
  std::string AdbSerial();
  void ShowFailure(const std::string& what, const core::CommandResult& result);
  // After the root check: the module file, then push, install as root, and clean up.
  void ChooseAndFlashModule(const std::string& serial);

  shell::Frame& window_;
  const shell::AreaContext& context_;
  // A module install may take a while; nothing here waits longer for a device that stopped answering.
  shell::BackgroundJobs jobs_{this, std::chrono::minutes(5)};
  QComboBox* reboot_combo_ = nullptr;
  QPushButton* reboot_button_ = nullptr;
  QPushButton* mirror_button_ = nullptr;
  QPushButton* fix_button_ = nullptr;
  QPushButton* magisk_button_ = nullptr;

  // The mirroring window: scrcpy as a child the program ends at its close.
  std::mutex mirror_mutex_;
  std::shared_ptr<core::StoppableProcess> mirror_;
};

}  // namespace bw::system::ui
