/*
 * Places a label and the 一键关联 button on a settings section and, on a click, runs
 * apps::AssociateApkFiles on the object's worker with the running program's path and the tool
 * folder's apk.ico when that file exists. The button stays disabled from the click until the
 * report comes back on the UI thread, which picks one of three message boxes from it and emits
 * Done with the report's ok flag.
 */
#include "apps/ui/association_button.h"

#include <QPushButton>
#include <QWidget>

#include "apps/file_association.h"
#include "core/files.h"
#include "platform/system.h"
#include "shell/main_window_widgets.h"

namespace bw::apps::ui {

AssociationButton::AssociationButton(QWidget* tab, int top, core::Globals& globals, core::UserInteraction& ui,
                                     core::CommandRunner& runner)
    : QObject(tab), globals_(globals), ui_(ui), runner_(runner) {
  setObjectName(QString::fromUtf8("文件关联"));
  shell::PlaceLabel(tab, nullptr, QString::fromUtf8("关联.APK文件"), QRect(24, top, 140, 30));
  button_ = shell::PlaceButton(tab, "按钮EX8", QString::fromUtf8("一键关联"), QRect(170, top, 100, 30));
  connect(button_, &QPushButton::clicked, this, [this] { AssociateApkFiles(); });
}

AssociationButton::~AssociationButton() { worker_.Shutdown(); }

void AssociationButton::AssociateApkFiles() {
  // Disabled so a second click cannot start a second association; the result handler enables it
  // again on every outcome.
  button_->setEnabled(false);
  // The file that runs: the run folder holds no program when installed or when BRIDGEWICK_RUN_DIR is set.
  const std::string program = platform::ExecutablePath();
  std::string icon = globals_.ToolDir + "apk.ico";
  // A missing icon is passed as an empty string, not as the path of an absent file.
  if (!core::FileExists(icon)) icon.clear();
  worker_.Run(
      [&runner = runner_, program, icon](const core::RunControl& control) {
        return apps::AssociateApkFiles(runner, program, icon, control);
      },
      [this](const AssociationReport& report) {
        button_->setEnabled(true);
        // ok with package_entry gives 已关联, ok alone gives 添加成功, and otherwise each failure is
        // listed on its own line.
        if (report.ok && report.package_entry) {
          ui_.MessageBox("已关联：安装的 Bridgewick 已能打开 .APK 文件，已设为默认打开方式。", "提示",
                         core::mb::kIconInformation);
        } else if (report.ok) {
          ui_.MessageBox("添加成功！", "提示", core::mb::kIconInformation);
        } else {
          std::string text = "关联失败：";
          for (const std::string& failure : report.failures) text += "\n" + failure;
          ui_.MessageBox(text, "错误", core::mb::kIconError);
        }
        emit Done(report.ok);
      });
}

}  // namespace bw::apps::ui
