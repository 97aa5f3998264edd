/*
 * Carries the install button's click through its checks before anything touches the device. The
 * box's file is dumped with the local badging tool on the worker, and a dump that fails or names
 * no package ends the click with a tray notice. Next comes the device guard, then, for a forced
 * install of a valid package name, a presence check and a confirmation, and only then
 * InstallRun::Start. busy_ spans the whole click with the button disabled, and Done() clears it
 * and emits InstallFinished on every exit path. The three option boxes keep install_options_ in
 * step as they are toggled.
 */
#include "apps/ui/install_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "apps/badging_dump.h"
#include "apps/install.h"
#include "apps/tool_runs.h"
#include "apps/ui/install_run.h"
#include "core/device_quote.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "shell/main_window_widgets.h"

namespace bw::apps::ui {

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

}  // namespace

InstallControls::InstallControls(QWidget* tab, QLineEdit* install_box, InstallControlsServices services,
                                 QObject* parent)
    : QObject(parent),
      globals_(*services.globals),
      ui_(*services.ui),
      runner_(*services.runner),
      require_device_(std::move(services.require_device)),
      install_box_(install_box) {
  setObjectName(U("安装控件"));
  // Ties each box's object name and caption to the option word it switches in install_options_ and
  // to the member that keeps the box.
  struct OptionBox {
    const char* name;
    const char* caption;
    std::string_view word;
    QCheckBox** box;
  };
  const OptionBox boxes[] = {
      {"选择框_软件_授予权限", "授予所有权限", kGrantWord, &grant_box_},
      {"选择框_软件_强制安装", "强制安装", kReplaceWord, &replace_box_},
      {"选择框_软件_降级安装", "降级安装", kDowngradeWord, &downgrade_box_},
  };
  // The boxes go left to right in 112-pixel steps: 120, 232 and 344, each 110 wide, so the last
  // ends at 454, clear of the install button at 548.
  int left = 120;
  for (const OptionBox& option : boxes) {
    QCheckBox* box = shell::Place<QCheckBox>(tab, option.name, QRect(left, 88, 110, 26));
    box->setText(U(option.caption));
    *option.box = box;
    // Each toggle hands the current options, this box's word and its new state to SetOptionWord
    // and keeps what it returns.
    connect(box, &QCheckBox::toggled, this, [this, word = option.word](bool checked) {
      install_options_ = SetOptionWord(install_options_, word, checked);
    });
    left += 112;
  }
  install_button_ = shell::PlaceButton(tab, "按钮_软件_一键安装", U("一键安装"), QRect(548, 88, 92, 26));
  connect(install_button_, &QPushButton::clicked, this, [this] { InstallButtonClicked(); });
  watch_label_ = shell::PlaceLabel(tab, "标签_华为模式", U("华为Watch模式已开启"), QRect(480, 352, 160, 36));
  // Hidden at first; shown by the run's WatchModeChanged or by ShowWatchMode from the device
  // facts.
  watch_label_->hide();

  // The run's progress window takes the tab's top-level window as parent, and the run is a child
  // of these controls.
  run_ = new InstallRun(globals_, ui_, runner_, tab->window(), this);
  connect(run_, &InstallRun::WatchModeChanged, watch_label_, &QWidget::setVisible);
  // The package name carried by Installed is dropped; only the reload request is passed on.
  connect(run_, &InstallRun::Installed, this, [this] { emit AppListsReloadRequested(); });
}

void InstallControls::ShowWatchMode(bool on) { watch_label_->setVisible(on); }

InstallControls::~InstallControls() { worker_.Shutdown(); }

void InstallControls::SetBusy(bool busy) {
  busy_ = busy;
  install_button_->setEnabled(!busy);
}

void InstallControls::InstallButtonClicked() {
  // busy_ covers the checks that run before the installation starts, when run_->running() is still
  // false and would let a second click through.
  if (busy_) return;
  // The store installs through the same run.
  if (run_->running()) {
    ui_.MessageBox(std::string(kInstallBusyText), "提示", core::mb::kIconInformation);
    return;
  }
  SetBusy(true);
  // The path is read once, at the click; with no install box it is empty and the dump judges that.
  const std::string path = install_box_ != nullptr ? install_box_->text().toStdString() : std::string();
  // The file is judged before the device guard, so a bad file is named even with no device attached.
  worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir, path](const core::RunControl& control) {
        return DumpLocalBadging(runner, tool_dir, path, WithLimit(control, kLocalDumpLimit));
      },
      [this, path](const std::string& dump) {
        // Both a failed dump and a dump with nothing between the package marker and the next quote
        // count as "not an APK".
        if (core::BadgingFailed(dump) || core::TextBetween(dump, core::kBadgingPackageMarker, "'").empty()) {
          core::TrayNoticeRequest notice;
          notice.title = "错误";
          notice.text = std::string(kNotApkNotice);
          notice.kind = core::NoticeKind::kError;
          notice.timeout_seconds = 5;
          ui_.ShowTrayNotice(notice);
          Done();
          return;
        }
        // A missing guard ends the click just as a refusing one does; the guard itself tells the
        // user.
        if (!require_device_ || !require_device_()) {
          Done();
          return;
        }
        InstallSettings settings;
        settings.option_words = install_options_;
        settings.uninstall_first = replace_box_->isChecked();  // read now, as the box stands
        // Only a fallback: Start is called with detect_watch set, so a non-empty serial makes the
        // device's product name decide again.
        settings.watch_mode = run_->watch_mode();
        const std::string package = core::TextBetween(dump, core::kBadgingPackageMarker, "'");
        // Read only now, after the guard has confirmed a current device.
        const std::string serial = globals_.Current.Serial();
        // A name that fails the grammar is never uninstalled (the routine refuses it), so nothing to ask.
        if (!settings.uninstall_first || !core::IsAndroidPackageName(package)) {
          StartRun(serial, path, settings);
          return;
        }
        AskBeforeForceInstall(serial, path, package, settings);
      });
}

void InstallControls::AskBeforeForceInstall(const std::string& serial, const std::string& path,
                                            const std::string& package, const InstallSettings& settings) {
  worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir, serial, package](const core::RunControl& control) {
        return PackagePresenceOn(runner, tool_dir, serial, package, WithLimit(control, kDeviceCallLimit));
      },
      [this, serial, path, package, settings](PackagePresence presence) {
        // Only a package known to be absent has no data to lose; a device that did not say is asked about.
        if (presence != PackagePresence::kAbsent &&
            ui_.MessageBox(ForceInstallQuestion(package), "警告",
                           core::mb::kYesNo | core::mb::kIconWarning) != core::MsgAnswer::kYes) {
          Done();
          return;
        }
        StartRun(serial, path, settings);
      });
}

void InstallControls::StartRun(const std::string& serial, const std::string& path,
                               const InstallSettings& settings) {
  const bool started =
      run_->Start(serial, path, settings, /*detect_watch=*/true, [this](const InstallResult&) { Done(); });
  // Start refuses while another installation runs; the store may have begun one during this
  // click's checks.
  if (!started) {
    ui_.MessageBox(std::string(kInstallBusyText), "提示", core::mb::kIconInformation);
    Done();
  }
}

void InstallControls::Done() {
  // Reached from every end of the click, so the button never stays disabled.
  SetBusy(false);
  emit InstallFinished();
}

}  // namespace bw::apps::ui
