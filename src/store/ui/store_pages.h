// The app store's pages (home, details, all apps and search, categories) and their handlers. Every request
// and download runs on a worker; lists fill when their answer arrives and get their icons when the one
// picture run of that list has ended. The latest request of a list wins; an older answer is dropped.
// Pictures are decoded on the worker at the size they are shown at, and each list's icons keep within a
// budget.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/area.h"
#include "shell/background_jobs.h"
#include "shell/shown_picture.h"
#include "store/store_api.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace bw::shell {
class Frame;
}

namespace bw::store::ui {

// The bases the store talks to, fixed when the window is created.
struct StoreEndpoints {
  std::string base;          // StoreBaseUrl: the StoreRoute setting
  std::string default_base;  // StoreDefaultBaseUrl: the category list always asks here
  std::string open_platform_url;
  // The picture host's mark, and the route's own host: a store on a route of its own (such as the
  // reference server) serves its pictures itself.
  std::vector<std::string> picture_host_marks;
};
// The built-in values; BRIDGEWICK_STORE_DEFAULT_BASE_URL and BRIDGEWICK_STORE_PICTURE_HOST_MARK replace
// the default base and the picture-host mark (a private or test server).
StoreEndpoints DefaultEndpoints(const std::string& store_base_url);

// Installs a downloaded package on the device with the given serial, then calls done on the UI thread.
using PackageInstaller =
    std::function<void(const std::string& serial, const std::string& apk_path, std::function<void()> done)>;

class StorePages : public QObject {
  Q_OBJECT

 public:
  explicit StorePages(shell::Frame& frame);
  // 澄岚商店缓动, the home page's panel that slides in.
  QWidget* home_panel() const { return home_panel_; }
  ~StorePages() override;

  void BuildHome(QWidget* page);
  void BuildDetails(QWidget* page);
  void BuildList(QWidget* page);
  void BuildCategories(QWidget* page);

  // Reads the bases (once) and fills the home lists, the banners, then all apps; runs once.
  void LoadStoreHome();
  void LoadAllApps();
  void SearchStore();
  void LoadCategory();
  void ShowAppDetails(long app_id, int back_page);
  void InstallStoreApp();

  int back_page() const { return back_page_; }
  void SetInstaller(PackageInstaller installer) { installer_ = std::move(installer); }
  // Ends the running requests and downloads (the close sequence).
  void Stop() { jobs_.Shutdown(); }

 private:
  struct ListFill {
    QListWidget* list = nullptr;
    QLabel* state = nullptr;
    int generation = 0;
    shell::LatestRun run;        // the list's request, then its icons
    std::function<void()> then;  // runs once the list's request has ended or been replaced
    shell::PictureBudget icons{shell::kListPictureBudget};  // what its icons may keep
  };
  void Fill(ListFill& fill, const StoreRequest& request, size_t capacity, bool clear,
            std::function<void()> then = {});
  void FetchIcons(ListFill& fill, int generation, const std::vector<StoreEntry>& entries);
  void LoadBanners();
  void ShowDetailPictures(const AppDetails& details, long app_id);
  void SetState(ListFill& fill, const QString& text);
  void EnsureBases();

  shell::Frame& window_;
  QWidget* home_panel_ = nullptr;
  const shell::AreaContext& context_;
  StoreEndpoints endpoints_;
  bool bases_read_ = false;
  bool home_loaded_ = false;
  ListFill recent_, most_viewed_, all_apps_, category_;
  QListWidget* banners_ = nullptr;
  QLineEdit* search_box_ = nullptr;
  QLabel* list_title_ = nullptr;
  QComboBox* categories_ = nullptr;
  QLabel *name_ = nullptr, *author_ = nullptr, *content_ = nullptr, *summary_ = nullptr;
  QLabel *icon_ = nullptr, *picture1_ = nullptr, *picture2_ = nullptr;
  QPushButton* install_ = nullptr;
  QWidget* details_panel_ = nullptr;
  long current_app_id_ = 0;
  int back_page_ = shell::kStoreHomePage;
  int details_generation_ = 0;
  shell::LatestRun details_run_;
  PackageInstaller installer_;
  shell::BackgroundJobs jobs_{this};
};

}  // namespace bw::store::ui
