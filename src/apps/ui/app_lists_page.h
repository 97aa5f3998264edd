// The app-list tab of the tools page: the user and system app lists with their progress bar, the two
// refresh buttons, the multi-select switch, one select-all button per list and the three batch buttons.
// Lists are loaded on workers and fill as the answers arrive; batches run on a worker behind the progress
// window and end with one summary.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/app_lists.h"
#include "apps/batch_ops.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/run_control.h"
#include "core/user_interaction.h"
#include "shell/background_jobs.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QWidget;

namespace bw::apps::ui {

struct AppListsServices {
  core::Globals* globals = nullptr;
  core::UserInteraction* ui = nullptr;
  core::CommandRunner* runner = nullptr;
  // The device guard: true when a device is current; otherwise it tells the user.
  std::function<bool()> require_device;
  // Puts a package into the app page's package box and shows the app page.
  std::function<void(const std::string& package)> show_package;
};

class AppListsPage : public QObject {
  Q_OBJECT

 public:
  AppListsPage(QWidget* tab, AppListsServices services, QObject* parent = nullptr);
  ~AppListsPage() override;

  // Both lists from the current device; a load still running is cancelled and its answers dropped.
  void LoadAppLists();
  // Both lists emptied: the device they described could not be read.
  void ClearAppLists();
  // The user list by the slower listing, with every label read again.
  void LoadUserAppsCompat();
  void AppItemClicked(QListWidget* list, int index);
  void ToggleMultiSelect();
  void SelectAllUser();
  void SelectAllSystem();
  void BatchUninstall();
  void BatchFreeze();
  void BatchExtract();

  bool multi_select() const { return multi_select_; }

 protected:
  // Loads the lists when the tab is shown and they are not those of the current device.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // A load of the user list (user) or of the system list (!user) has ended, with the number of items.
  void ListLoaded(bool user, int items);
  // A batch has ended and its summary was shown.
  void BatchFinished();

 private:
  void BuildControls(QWidget* tab);
  void LoadUser(bool compat);
  void LoadSystem();
  void Fill(QListWidget* list, const std::vector<AppEntry>& apps);
  void SelectAll(QListWidget* list, QPushButton* button);
  // The selected packages in list order; those of the system list also go into system.
  std::vector<std::string> SelectedPackages(std::set<std::string>* system) const;
  QPushButton* SelectAllButtonOf(const QListWidget* list) const;
  void ClearList(QListWidget* list);
  // Shows over list why it could not be read (adb's answer); an empty error hides it.
  void ShowLoadState(QListWidget* list, const std::string& error);
  void RunBatch(BatchSettings settings, const std::vector<std::string>& packages, const char* caption);
  std::string ReadySerial() const;

  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  std::function<bool()> require_device_;
  std::function<void(const std::string&)> show_package_;

  QListWidget* user_list_ = nullptr;    // 图标列表框_应用列表_用户
  QListWidget* system_list_ = nullptr;  // 图标列表框_应用列表_系统
  QLabel* user_state_ = nullptr;        // over the user list when it could not be read
  QLabel* system_state_ = nullptr;
  QProgressBar* progress_ = nullptr;             // 进度条_加载进度
  QPushButton* multi_button_ = nullptr;          // 按钮EX15
  QPushButton* select_user_button_ = nullptr;    // 按钮EX22
  QPushButton* select_system_button_ = nullptr;  // 按钮EX23
  std::vector<QPushButton*> batch_buttons_;      // 按钮EX17, 按钮EX18, 按钮EX19
  bool multi_select_ = false;
  bool batch_running_ = false;

  // Only the newest load may write its list.
  unsigned user_generation_ = 0;
  unsigned system_generation_ = 0;
  std::optional<core::CancelToken> user_run_;
  std::optional<core::CancelToken> system_run_;
  std::string loaded_serial_;
  QWidget* tab_ = nullptr;
  std::map<std::string, int> user_rows_;

  shell::BackgroundJobs worker_{this};
};

}  // namespace bw::apps::ui
