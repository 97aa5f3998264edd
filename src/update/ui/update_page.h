// The update page (page 6) and the update check: the check at start and from the about page, the page's
// captions and change log, the online update (download, digest check, hand-over to the Update program)
// and the manual download page.
#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

#include "shell/area.h"
#include "shell/background_jobs.h"
#include "update/online_update.h"
#include "update/update_check.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace bw::shell {
class Frame;
class ProgressRun;
}  // namespace bw::shell

namespace bw::update::ui {

// The updater's file name beside the main program.
std::string UpdaterFileName();

class UpdatePage : public QObject {
  Q_OBJECT

 public:
  UpdatePage(shell::Frame& frame, const shell::AreaContext& context, UpdateEndpoints endpoints,
             QWidget* page);
  ~UpdatePage() override;

  // Runs the check on a worker. From a button (disabled meanwhile), a check that finds nothing says so
  // ("真棒！"); at start (null) it says nothing.
  void CheckForUpdate(QPushButton* button);
  // Ends the background work without waiting on a tool (close sequence).
  void Stop();

  const std::optional<UpdateDocument>& latest() const { return latest_; }

 private:
  void Build(QWidget* page);
  void ShowUpdate(const UpdateDocument& document);
  void OnOnlineUpdate();
  void OnUpdateDownloaded(const UpdateDownload& result);

  shell::Frame& frame_;
  QWidget* window_;
  QLabel* latest_label_ = nullptr;       // 标签_检查更新_最新版本
  QLabel* current_label_ = nullptr;      // 标签_检查更新_当前版本
  QPlainTextEdit* changelog_ = nullptr;  // 编辑框_检查更新_更新日志
  const shell::AreaContext& context_;
  UpdateEndpoints endpoints_;
  std::optional<UpdateDocument> latest_;  // the newest build the last check found (its link and digest)
  int check_generation_ = 0;              // the latest check wins
  shell::LatestRun check_run_;
  QPointer<shell::ProgressRun> progress_;  // the download under way
  shell::BackgroundJobs jobs_{this};
};

}  // namespace bw::update::ui
