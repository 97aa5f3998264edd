// The group 分组框_Fastboot工具 of the fastboot tab: flash and boot an image, wipe, unlock the bootloader and
// read the userdata size, all on the current fastboot device. Every fastboot call runs on a worker while the
// progress window shows fastboot's current line; closing that window cancels the call (fastboot waits for
// ever for a device that is gone) and the group is usable again. A call that may leave the device unable to
// start (flash, boot, wipe, unlock) is cancelled only after the user confirms, and a cancel or a failure is
// followed by a report of what was done and what was not.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/command_runner.h"
#include "core/run_control.h"
#include "fastboot/fastboot_report.h"
#include "shell/area.h"
#include "shell/background_jobs.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace bw::shell {
class Frame;
class ProgressRun;
}  // namespace bw::shell

namespace bw::fastboot::ui {

class FastbootTools : public QObject {
 public:
  FastbootTools(shell::Frame& frame, const shell::AreaContext& context);
  // Cancels a running call and joins its worker.
  ~FastbootTools() override;

  void BuildTab(QWidget* tab);

  void ChooseImageFile();
  void FlashPartition();
  void BootImage();
  void WipeData();
  void UnlockBootloader();
  void ReadUserdataSize();

  // The close sequence's hook: cancels a running call; does not wait.
  void Stop();

 private:
  using Done = std::function<void(core::CommandResult)>;
  // The current device's serial when it is in fastboot mode; otherwise tells the user and returns "".
  std::string FastbootSerial();
  // Runs the command on the worker with the progress window up and the group disabled, then calls done on
  // the UI thread. With an empty cancel_question a cancel just brings the group back; otherwise cancelling
  // asks that question first and a confirmed cancel also calls done (with a kCancelled result), so the
  // caller can tell what ran. A cut by the program's close calls nothing.
  void RunWithProgress(const core::Command& command, const std::string& cancel_question, Done done);
  void UnlockStep(const std::string& serial, int step, std::vector<SequenceCall> calls);
  void ShowAnswer(const std::string& failure, const core::CommandResult& result);
  void Report(const std::string& text, bool cancelled);

  shell::Frame& window_;
  const shell::AreaContext& context_;
  QGroupBox* group_ = nullptr;
  QComboBox* partition_ = nullptr;
  QLineEdit* image_ = nullptr;
  QPointer<shell::ProgressRun> running_;  // the call under way, behind its progress window
  shell::BackgroundJobs jobs_{this};
};

}  // namespace bw::fastboot::ui
