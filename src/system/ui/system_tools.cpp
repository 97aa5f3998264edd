/*
 * Runs the actions behind the system and advanced tabs: advanced reboot, screen mirroring with
 * scrcpy, opening a terminal, setting the captive-portal check address and flashing a Magisk
 * module. Each device action disables its button and runs its adb work on a worker through jobs_
 * and the shared runner. Its second callback then re-enables the button and reports the result.
 * The running scrcpy is kept in mirror_, guarded by mirror_mutex_, so Stop can end it from the
 * closing sequence or the destructor. Flashing is a chain: warning, serial, root check, file
 * choice, then push, install and removal in one job.
 */
#include "system/ui/system_tools.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <chrono>
#include <optional>

#include "core/adb_commands.h"
#include "core/device_staging.h"
#include "core/encoding.h"
#include "core/helper_commands.h"
#include "core/terminal.h"
#include "platform/process.h"
#include "platform/system.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"
#include "system/system_commands.h"

namespace bw::system::ui {
namespace {

namespace mb = core::mb;
using core::CommandResult;
using core::MsgAnswer;
using core::RunEnd;

// Turns this file's UTF-8 literals into QStrings for widget and message text.
QString U(const char* text) { return QString::fromUtf8(text); }

// scrcpy's own answer is kept only this far: enough to quote why it ended.
constexpr size_t kMirrorOutputLimit = 64 * 1024;

// The test FindProgram and FindTerminal apply to a candidate path: it must be an existing regular
// file with execute permission.
bool IsExecutableFile(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  return info.isFile() && info.isExecutable();
}

// An unset PATH reads as an empty string.
std::string PathValue() { return platform::EnvironmentValue("PATH").value_or(std::string()); }

// Any end other than a normal exit counts as failure. After an exit, a non-zero status or a
// failure word in the output counts too, so an exit of 0 with "error:" in the output is still a
// failure.
bool Failed(const CommandResult& result) {
  if (result.end != RunEnd::kExited) return true;
  return result.exit_status != 0 || AdbAnswerFailed(result.output);
}

constexpr const char* kMagiskWarning =
    "※提示：本工具只支持已root并安装了Magisk21.0以上版本的设备。\n"
    "敬告：您应当在刷入模块前备份设备字库或仔细查看此模块。未知来源下载的模块很可能是恶意脚本。\n"
    "这些恶意脚本可能会格式化您设备的所有分区，使您的设备无法进入除深刷以外的刷机模式。\n"
    "Bridgewick不对因刷入恶意脚本导致的设备变砖承担相关责任。\n"
    "您是否要继续？";

constexpr const char* kNoRootText =
    "刷入Magisk模块需要root权限，但设备没有授予root权限（设备上没有su，或su的请求被拒绝）。\n"
    "请确认设备已root并安装了Magisk，并在Magisk中允许“Shell”的超级用户请求后重试。\n"
    "未向设备推送任何文件。";

// The root check waits this long at most, a grant prompt on the phone included.
constexpr std::chrono::seconds kRootCheckDeadline{60};

}  // namespace

// Parented to the frame's widget, so Qt deletes it along with that widget.
SystemTools::SystemTools(shell::Frame& frame, const shell::AreaContext& context)
    : QObject(frame.widget()), window_(frame), context_(context) {}

SystemTools::~SystemTools() {
  Stop();
  jobs_.Shutdown();  // after Stop: the mirroring job ends once its scrcpy is stopped
}

void SystemTools::BuildSystemTab(QWidget* tab) {
  shell::PlaceLabel(tab, nullptr, U("高级重启"), QRect(24, 52, 200, 28));
  reboot_combo_ = shell::Place<QComboBox>(tab, "组合框_高级重启", QRect(24, 84, 240, 32));
  // The combo's rows follow kRebootTargets in order, so a row's index is the index
  // AdvancedRebootCommand takes. Starting at -1 leaves nothing chosen, which AdvancedReboot
  // refuses.
  for (const RebootTarget& target : kRebootTargets) reboot_combo_->addItem(U(target.text));
  reboot_combo_->setCurrentIndex(-1);
  reboot_button_ = shell::PlaceButton(tab, "按钮_高级重启", U("重启"), QRect(276, 84, 100, 32));
  connect(reboot_button_, &QPushButton::clicked, this, [this] { AdvancedReboot(); });
  mirror_button_ = shell::PlaceButton(tab, "超级按钮_投屏按钮", U("一键投屏"), QRect(24, 140, 200, 40));
  connect(mirror_button_, &QPushButton::clicked, this, [this] { StartMirroring(); });
  auto* terminal = shell::PlaceButton(tab, "超级按钮EX8", U("启动ADB命令行"), QRect(240, 140, 200, 40));
  connect(terminal, &QPushButton::clicked, this, [this] { OpenTerminal(); });
}

void SystemTools::BuildAdvancedTab(QWidget* tab) {
  fix_button_ = shell::PlaceButton(tab, "超级按钮EX1", U("修复WiFi及对时"), QRect(24, 56, 200, 40));
  connect(fix_button_, &QPushButton::clicked, this, [this] { FixCaptivePortal(); });
  magisk_button_ = shell::PlaceButton(tab, "超级按钮EX18", U("刷入Magisk模块"), QRect(240, 56, 200, 40));
  connect(magisk_button_, &QPushButton::clicked, this, [this] { FlashMagiskModule(); });
}

// Gives an empty string when no device is chosen or the chosen one is in fastboot, after
// RequireDevice has told the user; callers stop on empty.
std::string SystemTools::AdbSerial() {
  const core::DeviceChoice device = context_.globals->Current.Get();
  if (device.empty() || device.fastboot) {
    window_.RequireDevice();  // tells the user why and shows the devices page
    return {};
  }
  return device.serial;
}

// The message is built up from the caller's heading, then the start error only when the process
// never started, then the output converted from UTF-8.
void SystemTools::ShowFailure(const std::string& what, const CommandResult& result) {
  std::string text = what;
  if (!result.started()) text += "\n" + result.error;
  if (!result.output.empty()) text += "\n" + core::Utf8ToText(result.output);
  context_.ui->MessageBox(text, "错误", mb::kIconError);
}

void SystemTools::AdvancedReboot() {
  const int index = reboot_combo_->currentIndex();
  if (index < 0) {
    context_.ui->MessageBox("请先选择重启的目标！", "提示", mb::kIconInformation);
    return;
  }
  const std::string serial = AdbSerial();
  if (serial.empty()) return;
  const core::Command command = AdvancedRebootCommand(context_.tool_dir(), serial, index);
  reboot_button_->setEnabled(false);
  // The runner and command are captured by value for the worker. The button stays off until the
  // second callback runs, and that callback re-enables it on every path.
  jobs_.Run([runner = context_.runner,
             command](const core::RunControl& control) { return runner->Run(command, control); },
            [this](CommandResult result) {
              reboot_button_->setEnabled(true);
              // A cancelled run ends quietly, with the button back on.
              if (result.end == RunEnd::kCancelled) return;
              if (Failed(result)) {
                ShowFailure("重启命令执行失败：", result);
                return;
              }
              context_.ui->MessageBox("命令执行完毕，请查看您的设备！", "提示", mb::kIconInformation);
            });
}

void SystemTools::StartMirroring() {
  if (!window_.RequireDevice()) return;
  const std::string serial = context_.globals->Current.Get().serial;
  const std::string scrcpy =
      core::FindProgram(core::kScrcpyTool, context_.tool_dir(), PathValue(), IsExecutableFile);
  if (scrcpy.empty()) {
    context_.ui->MessageBox(
        "找不到投屏程序scrcpy：工具文件夹中没有它，系统中也没有安装它。\n"
        "Debian 12 不提供scrcpy的软件包：请从scrcpy的发布页安装它，或把它放进工具文件夹：\n" +
            context_.tool_dir(),
        "错误", mb::kIconError);
    return;
  }
  // Yes starts scrcpy with the device screen turned off and No with it left on; any other answer
  // ends here with nothing started.
  const MsgAnswer answer = context_.ui->MessageBox("设备连接成功后是否进入熄屏状态？放弃请按取消按钮。",
                                                   "询问", mb::kYesNoCancel | mb::kIconQuestion);
  if (answer != MsgAnswer::kYes && answer != MsgAnswer::kNo) return;
  core::Command command = core::ScrcpyMirror(
      context_.tool_dir(), serial,
      answer == MsgAnswer::kYes ? core::DeviceScreen::kTurnedOff : core::DeviceScreen::kStaysOn);
  // The program found above replaces the one ScrcpyMirror names, so a copy found on PATH is used
  // when the tool folder has none.
  command.program = scrcpy;

  // Stored before the job starts so Stop can reach a session that is already running. Each start
  // replaces the pointer, while the job's lambda holds its own copy.
  auto mirror = std::make_shared<core::StoppableProcess>();
  {
    std::lock_guard lock(mirror_mutex_);
    mirror_ = mirror;
  }
  mirror_button_->setEnabled(false);
  // A session lasts as long as the user mirrors: no deadline, and Stop (not the job's token) ends it.
  jobs_.Run(
      [mirror, command](const core::RunControl&) {
        // The chunk callback appends to a shared string, which is then copied into the result.
        auto output = std::make_shared<std::string>();
        CommandResult result = mirror->Run(command, [output](std::string_view chunk) {
          // Appends only up to kMirrorOutputLimit. With 65,000 bytes kept and a 1,000-byte chunk,
          // 536 bytes are added, and later chunks add nothing.
          if (output->size() < kMirrorOutputLimit)
            output->append(chunk.substr(0, kMirrorOutputLimit - output->size()));
          return false;
        });
        result.output = *output;
        return result;
      },
      [this](const CommandResult& result) {
        mirror_button_->setEnabled(true);
        // A session that never started, exited non-zero or was killed is reported. A zero exit and
        // any other end, a cancel included, pass without a message.
        const bool ended_badly = !result.started() ||
                                 (result.end == RunEnd::kExited && result.exit_status != 0) ||
                                 result.end == RunEnd::kKilled;
        if (ended_badly) ShowFailure("投屏失败：", result);
      });
}

void SystemTools::FixCaptivePortal() {
  const std::string serial = AdbSerial();
  if (serial.empty()) return;
  // An unset or empty variable falls back to kDefaultCaptivePortalCheckUrl through
  // CaptivePortalCheckUrl.
  const std::optional<std::string> portal = platform::EnvironmentValue("BRIDGEWICK_CAPTIVE_PORTAL_URL");
  const core::Command command = core::AdbSetCaptivePortalUrl(
      context_.tool_dir(), serial, CaptivePortalCheckUrl(portal ? portal->c_str() : nullptr));
  fix_button_->setEnabled(false);
  jobs_.Run([runner = context_.runner,
             command](const core::RunControl& control) { return runner->Run(command, control); },
            [this](CommandResult result) {
              fix_button_->setEnabled(true);
              if (result.end == RunEnd::kCancelled) return;
              if (Failed(result)) {
                ShowFailure("设置失败：", result);
                return;
              }
              context_.ui->MessageBox("设置成功！", "提示", mb::kIconInformation);
            });
}

void SystemTools::FlashMagiskModule() {
  // Any answer but Yes cancels before the device is touched.
  if (context_.ui->MessageBox(kMagiskWarning, "警告", mb::kYesNo | mb::kIconWarning) != MsgAnswer::kYes) {
    context_.ui->MessageBox("您取消了本次操作。", "提示", mb::kIconInformation);
    return;
  }
  const std::string serial = AdbSerial();
  if (serial.empty()) return;
  // The button stays off through the root check and the file choice. Every path below turns it
  // back on, and the root path does so through ChooseAndFlashModule.
  magisk_button_->setEnabled(false);
  // Nothing is chosen or pushed for a device whose su does not give root: Magisk installs as root only.
  jobs_.Run(
      [runner = context_.runner,
       command = RootCheckCommand(context_.tool_dir(), serial)](const core::RunControl& control) {
        // The job's control is copied, and only its deadline is changed, to kRootCheckDeadline.
        core::RunControl check = control;
        check.deadline = kRootCheckDeadline;  // su may wait for the phone's grant prompt
        return runner->Run(command, check);
      },
      [this, serial](const CommandResult& result) {
        if (result.end == RunEnd::kCancelled) {
          magisk_button_->setEnabled(true);
          return;
        }
        // Only kRoot goes on to the file choice. With no verdict line, the run's output is shown
        // so the user can see why.
        switch (ReadRootCheck(result.output)) {
          case RootAnswer::kRoot:
            ChooseAndFlashModule(serial);
            return;
          case RootAnswer::kNoRoot:
            magisk_button_->setEnabled(true);
            context_.ui->MessageBox(kNoRootText, "错误", mb::kIconError);
            return;
          case RootAnswer::kNoAnswer:
            magisk_button_->setEnabled(true);
            ShowFailure("无法确认设备是否已获取root权限，未向设备推送任何文件：", result);
            return;
        }
      });
}

void SystemTools::ChooseAndFlashModule(const std::string& serial) {
  // An empty path means no file was chosen, so the button comes back and nothing runs.
  const std::string module = context_.ui->ChooseOpenFile("请选择模块压缩包：", "压缩文件(*.zip)|*.zip");
  if (module.empty()) {
    magisk_button_->setEnabled(true);
    return;
  }
  // Carries both results to the result callback; install stays empty when the push failed and
  // installing was never tried.
  struct Outcome {
    CommandResult push;
    std::optional<CommandResult> install;
  };
  // Pushed straight from where it lies (the call takes the path as one argument), to a device path in
  // adb's own folder, removed again once Magisk has read it.
  jobs_.Run(
      [runner = context_.runner, tool_dir = context_.tool_dir(), serial,
       module](const core::RunControl& control) {
        Outcome outcome;
        // A new unique file name for each flash, placed in adb's temporary folder on the device.
        const std::string device_zip =
            core::DeviceTempPath(core::UniqueDeviceFileName(kDeviceModulePrefix, kDeviceModuleExtension));
        // Removed also after a cancel or a failed push (which may leave half a file), without waiting long.
        const core::RunControl cleanup{std::nullopt, std::chrono::seconds(15)};
        outcome.push = runner->Run(core::AdbPush(tool_dir, serial, module, device_zip), control);
        // Installing runs only after a push that exited 0 with no failure word.
        if (!Failed(outcome.push)) {
          outcome.install = runner->Run(core::AdbInstallMagiskModule(tool_dir, serial, device_zip), control);
        }
        // Its result is ignored, so a failed removal does not change the outcome shown.
        runner->Run(core::AdbRemoveFile(tool_dir, serial, device_zip), cleanup);
        return outcome;
      },
      [this](Outcome outcome) {
        magisk_button_->setEnabled(true);
        // Reported in order: a cancelled push says nothing, a missing install means the push
        // failed, and a cancelled install says nothing. An install that never started is an error;
        // otherwise Magisk's own output is shown as the message, whatever its exit status.
        if (outcome.push.end == RunEnd::kCancelled) return;
        if (!outcome.install) {
          ShowFailure("模块推送到设备失败：", outcome.push);
          return;
        }
        if (outcome.install->end == RunEnd::kCancelled) return;
        if (!outcome.install->started()) {
          ShowFailure("模块安装失败：", *outcome.install);
          return;
        }
        context_.ui->MessageBox(core::Utf8ToText(outcome.install->output), "提示：", mb::kIconInformation);
      });
}

void SystemTools::OpenTerminal() {
  const std::optional<core::TerminalLaunch> launch =
      core::FindTerminal(context_.tool_dir(), context_.tool_dir(), PathValue(), IsExecutableFile);
  // FindTerminal gets the tool folder, PATH and the executable test; when it finds no terminal,
  // NoTerminalMessage is shown.
  if (!launch) {
    context_.ui->MessageBox(core::NoTerminalMessage(), "错误", mb::kIconError);
    return;
  }
  // Started on its own, not as our child: a terminal the user opened stays open when the program closes.
  const platform::ProcessRequest request{
      launch->program, launch->args, launch->working_dir, {{"PATH", launch->path_value}}};
  // The terminal's environment gets the launch's PATH value. On failure, the error text
  // StartDetached filled in is shown under the program's path.
  if (std::string error; !platform::StartDetached(request, &error)) {
    context_.ui->MessageBox("无法启动终端程序：" + launch->program + "\n" + error, "错误", mb::kIconError);
  }
}

// The pointer is copied under the lock and stopped outside it, so the lock is not held while the
// process stops. If mirroring was never started, nothing happens.
void SystemTools::Stop() {
  std::shared_ptr<core::StoppableProcess> mirror;
  {
    std::lock_guard lock(mirror_mutex_);
    mirror = mirror_;
  }
  if (mirror) mirror->Stop();
}

}  // namespace bw::system::ui
