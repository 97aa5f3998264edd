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

class QWidget;

namespace bw::shell {
class MainWindow;
class ProgressWindow;
}  // namespace bw::shell

namespace bw::update::ui {

// The updater's file name beside the main program.
const char* UpdaterFileName();

class UpdatePage : public QObject {
  Q_OBJECT

 public:
  UpdatePage(shell::MainWindow* window, const shell::AreaContext& context, UpdateEndpoints endpoints,
             QWidget* page);
  ~UpdatePage() override;

  // Runs the check on a worker. from_button: a check that finds nothing says so ("真棒！").
  void CheckForUpdate(bool from_button);
  // Ends the background work without waiting on a tool (close sequence).
  void Stop();

  const std::optional<UpdateDocument>& latest() const { return latest_; }

 private:
  void Build(QWidget* page);
  void ShowUpdate(const UpdateDocument& document);
  void OnOnlineUpdate();
  void OnUpdateDownloaded(const UpdateDownload& result);

  shell::MainWindow* window_;
  const shell::AreaContext& context_;
  UpdateEndpoints endpoints_;
  std::optional<UpdateDocument> latest_;  // the newest build the last check found (its link and digest)
  int check_generation_ = 0;              // the latest check wins
  shell::LatestRun check_run_;
  QPointer<shell::ProgressWindow> progress_;
  shell::BackgroundJobs jobs_{this};
};

}  // namespace bw::update::ui
