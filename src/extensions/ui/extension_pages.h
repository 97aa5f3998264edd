// The extension store's pages (catalogue, details) and the installed list on the tools tab. Requests,
// downloads and unpacking run on workers; the catalogue fills when its answer arrives and gets its icons and
// banners when their one picture run has ended.
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "extensions/catalogue.h"
#include "extensions/installed.h"
#include "shell/area.h"
#include "shell/background_jobs.h"
#include "shell/shown_picture.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace bw::shell {
class Frame;
}

namespace bw::extensions::ui {

class ExtensionPages : public QObject {
  Q_OBJECT

 public:
  explicit ExtensionPages(shell::Frame& frame);
  ~ExtensionPages() override;

  void BuildToolsTab(QWidget* tab);
  void BuildCatalogue(QWidget* page);
  void BuildDetails(QWidget* page);
  // Wires the settings page's cache button (built by the settings area).
  // The button that clears the extension cache, on the advanced section of the settings page.
  void AddSettingsRows(shell::AreaRegistry& registry);

  void OpenExtensionStore();
  void LoadExtensionCatalogue();
  void ShowExtensionDetails(int row);
  void InstallOrStartExtension();
  void InstallLocalExtension();
  void LoadInstalledExtensions();
  void RunExtension(int row);
  void DeleteExtension(int row);
  void ClearExtensionCache();

  void Stop() { jobs_.Shutdown(); }

 private:
  void SetState(const QString& text);
  void ShowInstallFailure(const std::string& caption, const InstallResult& result);

  shell::Frame& window_;
  QPushButton* install_local_ = nullptr;  // 超级按钮EX4
  const shell::AreaContext& context_;
  Catalogue catalogue_;
  std::vector<InstalledExtension> installed_;
  int catalogue_generation_ = 0;
  int details_generation_ = 0;
  shell::LatestRun catalogue_run_;  // the catalogue, then its pictures
  shell::LatestRun details_run_;
  int selected_index_ = 0;  // SelectedAddonIndex: 1-based; 0 = none
  std::string selected_url_;
  std::string selected_folder_;
  QListWidget* installed_list_ = nullptr;
  QLabel* installed_state_ = nullptr;  // shown while nothing is installed
  QWidget* store_panel_ = nullptr;
  QLabel* title_ = nullptr;
  QListWidget* banners_ = nullptr;
  QListWidget* catalogue_list_ = nullptr;
  shell::PictureBudget catalogue_icons_{shell::kListPictureBudget};  // what the catalogue's icons may keep
  QLabel* catalogue_state_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* author_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QPushButton* install_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* timer_ = nullptr;
  shell::BackgroundJobs jobs_{this};
};

}  // namespace bw::extensions::ui
