// The process tab of the tools page: the device's app processes, one a row; a left click asks, naming the
// app, and then ends it; a right click shows the app on the app page. Listing and stopping run on the page's
// worker.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "apps/ui/app_lists_page.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/run_control.h"
#include "core/user_interaction.h"
#include "shell/background_jobs.h"

class QListWidget;
class QWidget;

namespace bw::apps::ui {

// The process page needs what the app lists need.
using ProcessPageServices = AppListsServices;

class ProcessPage : public QObject {
  Q_OBJECT

 public:
  ProcessPage(QWidget* tab, ProcessPageServices services, QObject* parent = nullptr);
  ~ProcessPage() override;

  void LoadProcessList();
  void EndProcessItem(int index);
  void ShowProcessApp(int index);

 protected:
  // Lists the processes each time the tab is shown.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void ProcessListLoaded(int items);
  void ProcessEnded();

 private:
  std::string ReadySerial() const;

  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  std::function<bool()> require_device_;
  std::function<void(const std::string&)> show_package_;
  QWidget* tab_ = nullptr;
  QListWidget* list_ = nullptr;  // 图标列表框_进程列表
  unsigned generation_ = 0;
  std::optional<core::CancelToken> run_;
  bool ending_ = false;

  shell::BackgroundJobs worker_{this};
};

}  // namespace bw::apps::ui
