#include "apps/ui/quick_install_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <thread>

#include "apps/apk_badge.h"
#include "apps/badging_dump.h"
#include "apps/install.h"
#include "apps/quick_install.h"
#include "apps/tool_runs.h"
#include "apps/ui/install_run.h"
#include "core/adb_commands.h"
#include "core/adb_server_start.h"
#include "core/run_control.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "device/device_states.h"
#include "device/ui/wireless_connect.h"
#include "shell/main_window_widgets.h"

namespace bw::apps::ui {

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kWidth = 462;
constexpr int kHeight = 283;
constexpr int kMargin = 16;  // the left edge of every line, the title's included
constexpr int kStateRole = Qt::UserRole + 1;
// The close: how long a child may take to end before it is killed, and an adb server to answer kill-server.
constexpr std::chrono::milliseconds kCloseGrace{300};
constexpr std::chrono::milliseconds kServerEndDeadline{1000};

bool OneToApkOn(const std::string& run_dir) {
  for (const std::string& line : core::ReadOptionLines(run_dir)) {
    if (line.rfind("1toAPK=", 0) == 0) return core::OptionValue(line) == "TRUE";
  }
  return false;
}

}  // namespace

QuickInstallWindow::QuickInstallWindow(core::Globals& globals, core::UserInteraction& ui,
                                       core::CommandRunner& runner, QWidget* parent)
    : QWidget(parent), globals_(globals), ui_(ui), runner_(runner) {
  setObjectName(U("APK信息解析快装"));
  setWindowTitle(U("APK信息解析快装"));
  setFixedSize(kWidth, kHeight);
  // The dark skin's light texts need the dark ground that a plain top-level widget does not paint itself.
  setAttribute(Qt::WA_StyledBackground, true);
  setProperty("bwQuickInstall", true);
  setStyleSheet(shell::DarkSkinStyleSheet() +
                QString::fromLatin1("*[bwQuickInstall=\"true\"] { background-color: #26262b; }"));
  if (!globals_.CommandLineArgs.empty()) apk_path_ = globals_.CommandLineArgs.front();

  shell::PlaceTitle(this, "APK解析窗口", U("APK信息解析/快装"), QRect(kMargin, 0, kWidth - 2 * kMargin, 32));
  const char* names[] = {"应用名", "包名", "版本号", "最低兼容", "最优支持", "支持架构"};
  for (int i = 0; i < 6; ++i) {
    labels_[i] =
        shell::PlaceLabel(this, names[i], QString(), QRect(kMargin, 40 + i * 26, kWidth - 2 * kMargin, 24));
  }
  devices_ = shell::Place<QComboBox>(this, "设备选择", QRect(16, 204, 206, 28));
  address_ = shell::Place<QLineEdit>(this, "连接新设备", QRect(240, 204, 206, 28));
  address_->setPlaceholderText(U("IP地址:端口"));
  auto* main_button = shell::PlaceButton(this, "启动主程序", U("启动主程序"), QRect(16, 242, 134, 32));
  auto* connect_button = shell::PlaceButton(this, "无线连接", U("无线连接设备"), QRect(164, 242, 134, 32));
  install_ = shell::PlaceButton(this, "一键安装", U("一键安装"), QRect(312, 242, 134, 32));
  connect(main_button, &QPushButton::clicked, this, [this] { OpenMainWindow(); });
  connect(connect_button, &QPushButton::clicked, this, [this] { ConnectClicked(); });
  connect(install_, &QPushButton::clicked, this, [this] { QuickInstallClicked(); });

  run_ = new InstallRun(globals_, ui_, runner_, nullptr, this);
  connector_ = new device::ui::WirelessConnector(this, globals_, ui_, runner_, this);
}

QuickInstallWindow::~QuickInstallWindow() {
  connector_->Shutdown();
  worker_.Shutdown();
}

void QuickInstallWindow::QuickInstallWindowCreated() {
  const std::string apk = ApkPathForOneFile(apk_path_);
  if (!apk.empty() && OneToApkOn(globals_.RunDir)) {
    ApkRename renamed = RenameToApk(apk_path_, apk, false);
    if (renamed == ApkRename::kTargetDiffers &&
        ui_.MessageBox("已存在另一个同名的安装包：\n" + apk + "\n是否替换它？", "询问",
                       core::mb::kYesNo | core::mb::kIconQuestion) == core::MsgAnswer::kYes) {
      renamed = RenameToApk(apk_path_, apk, true);
    }
    // Otherwise the file is read under its own name: aapt reads an APK under any name.
    if (renamed == ApkRename::kDone) {
      apk_path_ = apk;
      globals_.CommandLineArgs.front() = apk;
    }
  }
  worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir, path = apk_path_](const core::RunControl& control) {
        return DumpLocalBadging(runner, tool_dir, path, WithLimit(control, kLocalDumpLimit));
      },
      [this](const std::string& dump) { ShowBadging(dump); });
  FillDeviceChoice();
}

void QuickInstallWindow::ShowBadging(const std::string& dump) {
  if (core::BadgingFailed(dump) || core::TextBetween(dump, core::kBadgingPackageMarker, "'").empty()) {
    ui_.MessageBox("不是合法的APK安装包，请更换其他文件后重试！", "错误", core::mb::kIconError);
    End(QuickInstallEnd::kInvalidApk);
    return;
  }
  const ApkBadge badge = ParseBadging(dump);
  const std::string texts[] = {"应用名：" + badge.label,
                               "包名：" + badge.package_name,
                               "版本号：" + badge.version_text,
                               "最低兼容(SDK)：" + badge.min_sdk_text,
                               "最优支持(SDK)：" + badge.target_sdk_text,
                               "支持架构：" + badge.abi_text};
  for (int i = 0; i < 6; ++i) labels_[i]->setText(Q(texts[i]));
  emit LabelsFilled();
}

void QuickInstallWindow::FillDeviceChoice() {
  worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir](const core::RunControl& control) {
        return DeviceItems(
            RunUnder(runner, core::AdbDevices(tool_dir), WithLimit(control, kDeviceCallLimit)).text);
      },
      [this](const std::vector<DeviceItem>& items) {
        devices_->clear();
        for (const DeviceItem& item : items) {
          devices_->addItem(Q(item.text), Q(item.serial));
          devices_->setItemData(devices_->count() - 1, Q(item.state), kStateRole);
        }
        if (!items.empty()) devices_->setCurrentIndex(0);
        emit DevicesFilled();
      });
}

void QuickInstallWindow::QuickInstallClicked() {
  // A cancelled run may still be cleaning up behind.
  if (run_->running()) {
    ui_.MessageBox(std::string(kInstallBusyText), "提示", core::mb::kIconInformation);
    return;
  }
  // The serial alone: the item's text may carry a tab and a state word.
  const std::string serial = devices_->currentData().toString().toStdString();
  if (serial.empty()) {
    ui_.MessageBox("没有可用的设备，请先连接设备后重试！", "提示", core::mb::kIconInformation);
    return;
  }
  // A device adb cannot use yet is explained by its state, not by adb's own words after a failed push.
  const std::string state = devices_->currentData(kStateRole).toString().toStdString();
  const device::GuardVerdict verdict = device::CheckDevice({serial, state, false}, device::DeviceNeed::kAdb);
  if (!verdict.ok) {
    ui_.MessageBox(verdict.message, "提示", core::mb::kIconInformation);
    return;
  }
  install_->setEnabled(false);
  hide();
  run_->Start(serial, apk_path_, InstallSettings{}, /*detect_watch=*/false, [this](const InstallResult&) {
    install_->setEnabled(true);
    show();
    emit InstallDone();
  });
}

void QuickInstallWindow::ConnectClicked() {
  // The same routine as the wireless page: the address is checked, then "adb connect"; the combo is filled
  // again after the attempt whatever its outcome.
  connector_->ConnectNetworkDevice(address_->text().trimmed().toStdString(), {},
                                   [this](device::ConnectOutcome) { FillDeviceChoice(); });
}

void QuickInstallWindow::OpenMainWindow() { End(QuickInstallEnd::kOpenMainWindow); }

void QuickInstallWindow::End(QuickInstallEnd end) {
  if (ended_) return;
  ended_ = true;
  hide();
  emit Ended(static_cast<int>(end));
}

void QuickInstallWindow::CloseProgram() {
  if (ended_) return;
  hide();
  run_->EndForClose(kCloseGrace);
  // Children that ignore the polite request are killed after the grace, so no hung tool holds the exit;
  // the installation's worker then removes its staging copy before the window goes.
  core::ShutdownAllRuns(kCloseGrace);
  // On a thread of its own: on this thread the wait would pump events into a window that is ending.
  std::thread([this] {
    core::EndAdbServersStartedHere(runner_, globals_.ToolDir, kServerEndDeadline);
  }).join();
  // A box nobody answers (the result of the installation) would hold the program open after the window.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != this && widget->isVisible() && widget->isModal()) widget->close();
  }
  End(QuickInstallEnd::kClosed);
}

void QuickInstallWindow::closeEvent(QCloseEvent* event) {
  CloseProgram();
  event->accept();
}

QuickInstallEnd RunQuickInstallWindow(core::Globals& globals, core::UserInteraction& ui,
                                      core::CommandRunner& runner,
                                      const std::function<void(QuickInstallWindow& window)>& prepare) {
  // The window hides itself while it installs: that must not end the program.
  const bool quit_on_close = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(false);
  QuickInstallEnd result = QuickInstallEnd::kClosed;
  {
    QuickInstallWindow window(globals, ui, runner);
    QEventLoop loop;
    QObject::connect(&window, &QuickInstallWindow::Ended, &loop, [&result, &loop](int end) {
      result = static_cast<QuickInstallEnd>(end);
      loop.quit();
    });
    if (prepare) prepare(window);
    window.show();
    window.QuickInstallWindowCreated();
    loop.exec();
  }
  QApplication::setQuitOnLastWindowClosed(quit_on_close);
  return result;
}

}  // namespace bw::apps::ui
