/*
 * Runs the app tab: an APK path box, an information box, package and activity boxes, eight
 * operation buttons and a foreground-capture switch. Edits to either path or package restart a 250
 * ms single-shot timer. When it fires, one lookup runs on the worker, either a badging dump of the
 * local APK or a query of the installed package. Only the newest request's answer is shown. With
 * capture on, a one-second timer reads the device's foreground window and writes the package and
 * activity boxes, and the package change starts an installed-app lookup in turn.
 */
#include "apps/ui/app_page.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "apps/apk_badge.h"
#include "apps/badging_dump.h"
#include "apps/package_ops.h"
#include "apps/tool_runs.h"
#include "core/adb_commands.h"
#include "core/tool_output.h"
#include "shell/main_window_widgets.h"

namespace bw::apps::ui {

namespace {

using shell::Place;
using shell::PlaceButton;
using shell::PlaceLabel;

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kCaptureIntervalMs = 1000;
// Long enough to span the keystrokes of a typed path, short enough to feel immediate.
constexpr int kTypingPauseMs = 250;
// Applied to the package and activity boxes while capture fills them.
const char kMutedBoxStyle[] = "QLineEdit { color: #8c8c8c; background-color: #3a3a3e; }";

}  // namespace

AppPage::AppPage(QWidget* tab, AppPageServices services, QObject* parent)
    : QObject(parent),
      globals_(*services.globals),
      ui_(*services.ui),
      runner_(*services.runner),
      require_device_(std::move(services.require_device)) {
  setObjectName(QString::fromUtf8("应用页"));
  BuildControls(tab);
  ConnectControls();
}

void AppPage::ShowPackage(const std::string& package) {
  package_box_->setText(QString::fromStdString(package));
}

void AppPage::SetInstallPath(const QString& path) { install_box_->setText(path); }

AppPage::~AppPage() {
  // Timers stop first, so no tick starts new work on a worker that is shutting down.
  capture_timer_->stop();
  info_timer_->stop();
  worker_.Shutdown();
}

void AppPage::BuildControls(QWidget* tab) {
  PlaceLabel(tab, nullptr, QString::fromUtf8("安装包路径："), QRect(24, 56, 96, 28));
  install_box_ = Place<QLineEdit>(tab, "编辑框_应用_安装", QRect(120, 56, 420, 28));
  choose_button_ =
      PlaceButton(tab, "按钮_应用_上传文件", QString::fromUtf8("选择文件"), QRect(548, 56, 92, 28));

  info_box_ = Place<QPlainTextEdit>(tab, "编辑框_应用_应用信息", QRect(24, 120, 276, 224));
  info_box_->setReadOnly(true);

  auto* group = Place<QGroupBox>(tab, "分组框_应用_卸载", QRect(312, 120, 324, 224));
  group->setTitle(QString::fromUtf8("应用操作"));
  PlaceLabel(group, nullptr, QString::fromUtf8("包名："), QRect(8, 24, 44, 26));
  package_box_ = Place<QLineEdit>(group, "编辑框_应用_包名", QRect(52, 24, 264, 26));
  PlaceLabel(group, nullptr, QString::fromUtf8("活动："), QRect(8, 56, 44, 26));
  activity_box_ = Place<QLineEdit>(group, "编辑框_应用_活动名", QRect(52, 56, 264, 26));

  struct ButtonSpec {
    const char* name;
    const char* caption;
    void (AppPage::*handler)(Done);
  };
  const ButtonSpec buttons[] = {
      {"按钮_提取安装包", "提取安装包", &AppPage::ExtractApk},
      {"按钮_卸载", "卸载", &AppPage::UninstallPackage},
      {"按钮_卸载_保留数据", "保留数据卸载", &AppPage::UninstallKeepData},
      {"按钮_冻结", "冻结", &AppPage::FreezePackage},
      {"按钮_解冻", "解冻", &AppPage::UnfreezePackage},
      {"按钮_应用_强行停止", "强行停止", &AppPage::ForceStopPackage},
      {"按钮_应用_清除数据", "清除数据", &AppPage::ClearPackageData},
      {"按钮_卸载_启动", "启动(请填入活动)", &AppPage::LaunchActivity},
  };
  int i = 0;
  for (const ButtonSpec& entry : buttons) {
    // Three per row, 104 px apart. Entry 7 lands at x 8+104=112, y 90+2*32=154, with width 204.
    const QRect place(8 + (i % 3) * 104, 90 + (i / 3) * 32, i == 7 ? 204 : 100, 28);
    QPushButton* button = PlaceButton(group, entry.name, QString::fromUtf8(entry.caption), place);
    auto handler = entry.handler;
    // The button stays off until its own operation is over, so a second click cannot start it twice.
    connect(button, &QPushButton::clicked, this, [this, button, handler] {
      button->setEnabled(false);
      (this->*handler)([button = QPointer<QPushButton>(button)] {
        if (button) button->setEnabled(true);
      });
    });
    ++i;
  }
  capture_switch_ = shell::PlaceSwitch(group, "滑动按钮_截取包名开关",
                                       QString::fromUtf8("自动截取前台应用包名/活动"), 8, 194, 200);

  capture_timer_ = new QTimer(this);
  capture_timer_->setObjectName(QString::fromUtf8("时钟_截取包名"));
  capture_timer_->setInterval(kCaptureIntervalMs);

  info_timer_ = new QTimer(this);
  // Single-shot and restarted by each RequestInfo, so a burst of keystrokes yields one lookup 250
  // ms after the last.
  info_timer_->setSingleShot(true);
  info_timer_->setInterval(kTypingPauseMs);
}

void AppPage::ConnectControls() {
  connect(install_box_, &QLineEdit::textChanged, this, [this] { ShowApkFileInfo(); });
  connect(package_box_, &QLineEdit::textChanged, this, [this] { ShowInstalledAppInfo(); });
  connect(choose_button_, &QPushButton::clicked, this, [this] { ChooseApkFile(); });
  connect(capture_switch_, &QAbstractButton::toggled, this, [this](bool on) { SetCaptureOn(on); });
  connect(capture_timer_, &QTimer::timeout, this, [this] { CaptureForeground(); });
  connect(info_timer_, &QTimer::timeout, this, [this] { StartInfoLookup(); });
}

std::string AppPage::Serial() const { return globals_.Current.Serial(); }

std::string AppPage::ReadySerial() const {
  const core::DeviceChoice device = globals_.Current.Get();
  return device.ready() ? device.serial : std::string();
}

void AppPage::ShowApkFileInfo() { RequestInfo(InfoSource::kApkFile); }

void AppPage::ShowInstalledAppInfo() { RequestInfo(InfoSource::kInstalled); }

void AppPage::RequestInfo(InfoSource source) {
  // Any answer already in flight is now stale and will not be shown.
  ++info_generation_;
  // Its answer could only be dropped now; ending it early spares the device and the tool.
  if (info_run_) info_run_->Cancel();
  info_run_.reset();
  // If both boxes change within one pause, only the last source is looked up.
  pending_source_ = source;
  info_timer_->start();
}

void AppPage::StartInfoLookup() {
  // Stamped when the timer fires; a later RequestInfo makes this answer stale.
  const unsigned generation = info_generation_;
  std::function<std::string(const core::RunControl&)> lookup;
  if (pending_source_ == InfoSource::kApkFile) {
    lookup = [&runner = runner_, tool_dir = globals_.ToolDir,
              path = install_box_->text().toStdString()](const core::RunControl& control) {
      const std::string dump = DumpLocalBadging(runner, tool_dir, path, WithLimit(control, kLocalDumpLimit));
      // A failed dump yields the fixed invalid-APK text instead of parsed fields.
      return core::BadgingFailed(dump) ? std::string(kInvalidApkText) : FormatApkInfo(ParseBadging(dump));
    };
  } else {
    // A device that cannot answer is not asked: the lookup then shows the empty six lines at once.
    lookup = [&runner = runner_, tool_dir = globals_.ToolDir, serial = ReadySerial(),
              name = package_box_->text().toStdString()](const core::RunControl& control) {
      bool has_path = false;
      const std::string dump = DumpInstalledBadging(runner, tool_dir, serial, name,
                                                    WithLimit(control, kDeviceCallLimit), &has_path);
      return InstalledInfoText(name, dump, has_path);
    };
  }
  info_run_ = worker_.Run(std::move(lookup), [this, generation](const std::string& output) {
    // Stale answers are dropped but still signalled, with false, so listeners can count every
    // finished lookup.
    const bool newest = generation == info_generation_;
    if (newest) {
      info_run_.reset();
      ShowInfo(output);
    }
    emit InfoAnswered(newest);
  });
}

void AppPage::ShowInfo(const std::string& text) { info_box_->setPlainText(Q(text)); }

void AppPage::ChooseApkFile() {
  const std::string path = ui_.ChooseOpenFile("请选择APK文件：", "Android 软件程序包(*.apk)|*.apk");
  if (!path.empty()) install_box_->setText(Q(path));
}

void AppPage::SetCaptureOn(bool on) {
  if (on) {
    capture_timer_->start();
  } else {
    capture_timer_->stop();
    // The activity box is cleared and the package is kept, so the information shown stays valid.
    activity_box_->clear();
  }
  SetMuted(on);
}

void AppPage::SetMuted(bool muted) {
  for (QLineEdit* box : {package_box_, activity_box_}) {
    // The property is set alongside the style sheet for anything that checks it.
    box->setProperty("bwMuted", muted);
    box->setStyleSheet(muted ? QString::fromLatin1(kMutedBoxStyle) : QString());
  }
}

void AppPage::CaptureForeground() {
  // A tick that fires while the previous one still waits for adb would only pile up calls.
  if (capture_running_) return;
  // Cleared only in the finish callback, so at most one dump is outstanding at a time.
  capture_running_ = true;
  worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir,
       serial = ReadySerial()](const core::RunControl& control) {
        const ToolRun dump = RunUnder(runner, core::AdbDumpsys(tool_dir, serial, "window"),
                                      WithLimit(control, kDeviceCallLimit));
        // A run that did not finish says nothing about the foreground: the boxes stay as they are.
        return dump.completed ? std::optional(ParseForegroundApp(dump.text)) : std::nullopt;
      },
      [this](const std::optional<ForegroundApp>& found) {
        capture_running_ = false;
        if (!found) return;
        const ForegroundApp& app = *found;
        // Switched off meanwhile: the boxes are the user's again.
        if (capture_timer_->isActive() &&
            (Q(app.package) != package_box_->text() || Q(app.activity) != activity_box_->text())) {
          package_box_->setText(Q(app.package));  // shows the package's information
          activity_box_->setText(Q(app.activity));
        }
      });
}

}  // namespace bw::apps::ui
