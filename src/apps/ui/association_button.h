// The settings page's "一键关联" (按钮EX8): makes the program the user's handler for .apk and .apk.1 files.
#pragma once

#include <QObject>
#include <string>

#include "core/command_runner.h"
#include "core/globals.h"
#include "core/user_interaction.h"
#include "shell/background_jobs.h"

class QPushButton;
class QWidget;

namespace bw::apps::ui {

class AssociationButton : public QObject {
  Q_OBJECT

 public:
  // Places the label and the button on tab at top. The services must outlive the button.
  AssociationButton(QWidget* tab, int top, core::Globals& globals, core::UserInteraction& ui,
                    core::CommandRunner& runner);
  ~AssociationButton() override;

  // AssociateApkFiles: makes the running program the handler of APK files on a worker, then "添加成功！" when
  // every write succeeded ("已关联" when the installed package's entry already opens them), otherwise an
  // error box naming what failed.
  void AssociateApkFiles();

 signals:
  void Done(bool ok);

 private:
  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  QPushButton* button_ = nullptr;
  shell::BackgroundJobs worker_{this};
};

}  // namespace bw::apps::ui
