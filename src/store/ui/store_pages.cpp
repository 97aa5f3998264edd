/*
 * Builds and drives the store's Qt pages: the home with banners, search and two short lists; one
 * list page shared by all apps and search results; a categories page; and an app details page with
 * an install button. Network and picture work runs on jobs_ workers, and the results return to UI
 * callbacks. Each list fill keeps a generation number so that the answer to a replaced request is
 * dropped, and a fill chains its icon fetch after its entries are shown. EnsureBases reads the
 * endpoints lazily, once, before any request is built, and installing downloads the package
 * through a ProgressRun before handing it to the window's APK installer.
 */
#include "store/ui/store_pages.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "apps/install.h"
#include "core/adb_commands.h"
#include "core/endpoints.h"
#include "core/files.h"
#include "core/page_animators.h"
#include "platform/system.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"
#include "shell/progress_run.h"
#include "store/picture_cache.h"
#include "store/picture_check.h"
#include "store/store_client.h"

namespace bw::store::ui {
namespace {

namespace mb = core::mb;

constexpr int kSlideMs = 180;
constexpr int kBannerPeriodMs = 4000;
constexpr int kDetailsLeft = 24;

QString U(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string EnvOr(const char* name, std::string_view fallback) {
  const std::optional<std::string> value = platform::EnvironmentValue(name);
  // An unset or empty variable falls back to the built-in value, so setting a variable to "" does
  // not blank the endpoint.
  return value && !value->empty() ? *value : std::string(fallback);
}

// The device pixels a picture is shown at in a control of this size.
QSize ShownBox(const QWidget* control, QSize size) { return size * control->devicePixelRatioF(); }

QListWidget* PlaceIconList(QWidget* parent, const char* name, const QRect& geometry) {
  auto* list = shell::Place<QListWidget>(parent, name, geometry);
  list->setIconSize(QSize(48, 48));
  list->setSpacing(2);
  list->setUniformItemSizes(true);
  return list;
}

// The line over a list telling that it loads, that the server could not be reached, or that it is empty.
QLabel* PlaceState(QListWidget* list, const char* list_name) {
  // The label is parented to the list's viewport so it draws inside the list area; it stays hidden
  // until SetState gives it text.
  auto* state = new QLabel(list->viewport());
  state->setObjectName(U(list_name) + U("_状态"));
  state->setAlignment(Qt::AlignCenter);
  state->setGeometry(0, 0, list->width(), 40);
  state->hide();
  return state;
}

// answered separates an empty body from a body that parsed to no entries, so the state line can
// tell "unreachable" from "nothing found".
struct ListAnswer {
  bool answered = false;
  AnswerRefusal refusal = AnswerRefusal::kNone;
  std::vector<StoreEntry> entries;
};

// The three vectors run parallel to the wanted list, with one element per picture even when that
// picture is missing.
struct PictureJob {
  std::vector<std::string> names;  // per wanted picture, in order: its cache name
  std::vector<QImage> images;      // decoded to fit the box; null when missing, not sane or refused
  std::vector<QSize> full_sizes;   // the sizes the pictures declare
};

// Runs on a worker: fetches the missing pictures and decodes each at the size it is shown at.
PictureJob FetchAndDecode(core::CommandRunner& runner, const std::string& tool_dir, const std::string& folder,
                          const std::vector<PictureWanted>& wanted, QSize box,
                          const core::RunControl& control) {
  // The fetch count is ignored, because each picture is read back from the cache whether this run
  // or an earlier one stored it.
  FetchMissingPictures(runner, tool_dir, folder, wanted, control);
  PictureJob job;
  std::vector<std::string> bytes;
  for (const PictureWanted& picture : wanted) {
    job.names.push_back(picture.file_name);
    // A missing or oversized picture gives empty bytes, which DeclaredPictureSize turns into an
    // invalid QSize.
    bytes.push_back(ReadCachedPicture(folder, picture.file_name));
    const std::optional<PictureSize> size = DeclaredPictureSize(bytes.back());
    job.full_sizes.push_back(size ? QSize(size->width, size->height) : QSize());
  }
  // Decoded after every read, so the images line up index for index with names.
  job.images = shell::DecodeAllToFit(job.names, bytes, box);
  return job;
}

}  // namespace

StoreEndpoints DefaultEndpoints(const std::string& store_base_url) {
  StoreEndpoints endpoints;
  endpoints.default_base = EnvOr("BRIDGEWICK_STORE_DEFAULT_BASE_URL", core::StoreDefaultBaseUrl);
  // An empty configured base falls back to the default base, which may itself come from the
  // environment.
  endpoints.base = store_base_url.empty() ? endpoints.default_base : store_base_url;
  endpoints.open_platform_url = std::string(core::StoreOpenPlatformUrl);
  // The second mark is the chosen base's own host, so img2 URLs served by the store host also
  // count in HasSecondPicture.
  endpoints.picture_host_marks = {EnvOr("BRIDGEWICK_STORE_PICTURE_HOST_MARK", core::StorePictureHostMark),
                                  HostMark(endpoints.base)};
  return endpoints;
}

StorePages::StorePages(shell::Frame& frame) : window_(frame), context_(frame.context()) {
  // The app page's run: its progress window, the watch steps, the list reload, one installation at a time.
  installer_ = [this](const std::string& serial, const std::string& apk_path, std::function<void()> done) {
    shell::ApkInstaller* installer = window_.apk_installer();
    if (installer == nullptr) {
      context_.ui->MessageBox("无法安装：应用页不可用。", "错误", mb::kIconError);
      done();
      return;
    }
    if (!installer->Install(serial, apk_path, done)) {
      context_.ui->MessageBox(std::string(apps::kInstallBusyText), "提示", mb::kIconInformation);
      done();
    }
  };
}

// The destructor body runs before any member is destroyed, so jobs_ is shut down while the lists
// and labels its callbacks use still exist.
StorePages::~StorePages() { jobs_.Shutdown(); }

void StorePages::BuildHome(QWidget* page) {
  QWidget* panel = shell::Place<QWidget>(page, "澄岚商店缓动", QRect(0, 0, 800, 480));
  home_panel_ = panel;
  auto* title = shell::PlaceTitle(panel, "标签EX24", U("澄岚应用商店"), QRect(72, 0, 600, 36));
  title->setAlignment(Qt::AlignCenter);
  window_.AddMoveHandle(title);
  QWidget* body = shell::PlacePanel(panel, nullptr, QRect(24, 40, 752, 420));
  banners_ = shell::Place<QListWidget>(body, "轮播框_澄岚商店公告", QRect(12, 8, 728, 100));
  banners_->setFlow(QListView::LeftToRight);
  banners_->setIconSize(QSize(360, 90));
  banners_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rotate = new QTimer(banners_);
  connect(rotate, &QTimer::timeout, banners_, [list = banners_] {
    // Advances to the next row and wraps: with three banners, row 2 goes to row 0; with no
    // selection currentRow is -1, so the first tick picks row 0; a single banner is left alone.
    if (list->count() > 1) list->scrollToItem(list->item((list->currentRow() + 1) % list->count()));
    if (list->count() > 1) list->setCurrentRow((list->currentRow() + 1) % list->count());
  });
  rotate->start(kBannerPeriodMs);

  search_box_ = shell::Place<QLineEdit>(body, "澄岚商店搜索框", QRect(12, 116, 420, 30));
  search_box_->setPlaceholderText(U("搜索应用"));
  auto* search = shell::PlaceButton(body, "超级按钮EX16", U("搜索"), QRect(440, 116, 70, 30));
  // Both the button and the Enter key in the box start the same search.
  connect(search, &QPushButton::clicked, this, &StorePages::SearchStore);
  connect(search_box_, &QLineEdit::returnPressed, this, &StorePages::SearchStore);

  auto button = [body](const char* name, const char* caption, int left) {
    return shell::PlaceButton(body, name, U(caption), QRect(left, 154, 110, 30));
  };
  connect(button("超级按钮_澄岚商店_开放平台", "开放平台", 12), &QPushButton::clicked, this, [this] {
    // The open-platform URL comes from the endpoints, so they must be read first.
    EnsureBases();
    context_.ui->OpenUrl(endpoints_.open_platform_url);
  });
  connect(button("超级按钮_澄岚商店_抽奖", "试试手气", 132), &QPushButton::clicked, this,
          [this] { ShowAppDetails(RandomAppId(), shell::kStoreHomePage); });
  connect(button("超级按钮_澄岚商店_所有应用", "所有应用", 252), &QPushButton::clicked, this, [this] {
    window_.ShowBackButton();
    // Slides the list in from -800 to its own x, then reloads all apps on every press, which also
    // resets a search's title and entries.
    window_.StartSlide(core::PageAnimators::kAppStore, all_apps_.list, -800, all_apps_.list->x(), kSlideMs);
    window_.SelectPage(shell::kAppListPage);
    LoadAllApps();
  });
  connect(button("超级按钮_澄岚商店_应用分类", "应用分类", 372), &QPushButton::clicked, this, [this] {
    window_.ShowBackButton();
    window_.SelectPage(shell::kAppCategoriesPage);
    LoadCategory();
  });

  shell::PlaceLabel(body, nullptr, U("最近更新"), QRect(12, 192, 360, 24));
  shell::PlaceLabel(body, nullptr, U("最多浏览"), QRect(380, 192, 360, 24));
  recent_.list = PlaceIconList(body, "图标列表框_最近更新", QRect(12, 218, 360, 194));
  recent_.state = PlaceState(recent_.list, "图标列表框_最近更新");
  most_viewed_.list = PlaceIconList(body, "图标列表框_最多浏览", QRect(380, 218, 360, 194));
  most_viewed_.state = PlaceState(most_viewed_.list, "图标列表框_最多浏览");
  for (QListWidget* list : {recent_.list, most_viewed_.list}) {
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
      // Items carry the app id in UserRole; an id of 0, from non-numeric appid text, is ignored.
      const long id = item->data(Qt::UserRole).toLongLong();
      if (id > 0) ShowAppDetails(id, shell::kStoreHomePage);
    });
  }
}

void StorePages::BuildDetails(QWidget* page) {
  QWidget* panel = shell::PlacePanel(page, nullptr, QRect(kDetailsLeft, 40, 752, 420));
  details_panel_ = panel;
  icon_ = shell::Place<QLabel>(panel, "图片框EX9", QRect(16, 12, 72, 72));
  icon_->setScaledContents(true);
  name_ = shell::PlaceTitle(panel, "appinfo_name", {}, QRect(100, 12, 520, 36));
  author_ = shell::PlaceLabel(panel, "appinfo_author", {}, QRect(100, 52, 520, 24));
  install_ = shell::PlaceButton(panel, "按钮_安装应用", U("安装"), QRect(636, 24, 100, 36));
  connect(install_, &QPushButton::clicked, this, &StorePages::InstallStoreApp);
  content_ = shell::PlaceLabel(panel, "appinfo_content", {}, QRect(16, 96, 340, 60));
  content_->setWordWrap(true);
  shell::PlaceLabel(panel, nullptr, U("应用简介"), QRect(16, 160, 340, 24));
  summary_ = shell::PlaceLabel(panel, "appinfo_jianjie", {}, QRect(16, 188, 340, 220));
  summary_->setWordWrap(true);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture1_ = shell::Place<QLabel>(panel, "应用图片1", QRect(372, 96, 178, 312));
  picture2_ = shell::Place<QLabel>(panel, "应用图片2", QRect(560, 96, 178, 312));
  for (QLabel* picture : {picture1_, picture2_}) picture->setScaledContents(true);
}

void StorePages::BuildList(QWidget* page) {
  list_title_ = shell::PlaceTitle(page, "标签EX27", U("所有应用"), QRect(72, 0, 600, 36));
  list_title_->setAlignment(Qt::AlignCenter);
  all_apps_.list = PlaceIconList(page, "图标列表框_澄岚商店_所有应用", QRect(48, 48, 704, 404));
  all_apps_.state = PlaceState(all_apps_.list, "图标列表框_澄岚商店_所有应用");
  connect(all_apps_.list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const long id = item->data(Qt::UserRole).toLongLong();
    if (id > 0) ShowAppDetails(id, shell::kAppListPage);
  });
}

void StorePages::BuildCategories(QWidget* page) {
  shell::PlaceTitle(page, nullptr, U("应用分类"), QRect(72, 0, 600, 36))->setAlignment(Qt::AlignCenter);
  categories_ = shell::Place<QComboBox>(page, "商店分类选择", QRect(48, 48, 200, 30));
  for (const std::string& name : StoreCategories()) categories_->addItem(Q(name));
  connect(categories_, &QComboBox::activated, this, [this](int) { LoadCategory(); });
  category_.list = PlaceIconList(page, "图标列表框EX3", QRect(48, 86, 704, 366));
  category_.state = PlaceState(category_.list, "图标列表框EX3");
  connect(category_.list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const long id = item->data(Qt::UserRole).toLongLong();
    if (id > 0) ShowAppDetails(id, shell::kAppCategoriesPage);
  });
}

void StorePages::EnsureBases() {
  // Read once per object: a later change to StoreBaseUrl is not picked up here.
  if (bases_read_) return;
  endpoints_ = DefaultEndpoints(context_.globals->StoreBaseUrl.Get());
  bases_read_ = true;
}

void StorePages::SetState(ListFill& fill, const QString& text) {
  fill.state->setText(text);
  // Empty text hides the label, and raise keeps it above the list's items.
  fill.state->setVisible(!text.isEmpty());
  fill.state->raise();
}

void StorePages::Fill(ListFill& fill, const StoreRequest& request, size_t capacity, bool clear,
                      std::function<void()> then) {
  // Only the home lists pass false, and they fill once per object.
  if (clear) {
    fill.list->clear();
    fill.icons.Clear();
  }
  // The request this one replaces will never finish: what waited for it (the search box) waits no more.
  if (std::function<void()> earlier = std::exchange(fill.then, {})) earlier();
  fill.then = std::move(then);
  // Both callbacks compare this generation, so once another Fill on this list starts, the older
  // answer and its icons are dropped.
  const int generation = ++fill.generation;
  SetState(fill, U("正在加载..."));
  // A pointer to the member fill lets the UI callback update the same list after this call
  // returns.
  ListFill* target = &fill;
  fill.run.Replace(jobs_.Run(
      [web = context_.web, request, capacity](const core::RunControl& control) {
        ListAnswer result;
        const std::string answer = FetchAnswer(*web, request, control.cancel, &result.refusal);
        // An empty body counts as no answer, and parsing happens only when a body exists.
        result.answered = !answer.empty();
        if (result.answered) result.entries = ParseStoreList(answer, capacity, &result.refusal);
        return result;
      },
      [this, target, generation](const ListAnswer& result) {
        if (generation != target->generation) return;
        const std::vector<StoreEntry>& entries = result.entries;
        // The refusal is tested first because a too-large answer also leaves answered false; a
        // reachable server with an empty list shows the no-apps line, and any entries hide the
        // label.
        SetState(*target, result.refusal != AnswerRefusal::kNone ? Q(RefusalText(result.refusal))
                          : !result.answered                     ? U("无法连接到应用商店服务器")
                          : entries.empty()                      ? U("没有找到应用")
                                                                 : QString());
        for (const StoreEntry& entry : entries) {
          auto* item = new QListWidgetItem(Q(ListItemText(entry)), target->list);
          item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(entry.app_id));
        }
        // The icon fetch replaces this fill's run handle and reuses the generation, so a newer
        // fill drops these icons too.
        FetchIcons(*target, generation, entries);
        // exchange clears then before calling it, so it runs once, whether here or from a later
        // Fill.
        if (std::function<void()> done = std::exchange(target->then, {})) done();
      }));
}

void StorePages::FetchIcons(ListFill& fill, int generation, const std::vector<StoreEntry>& entries) {
  if (entries.empty()) return;
  std::vector<PictureWanted> wanted;
  // Entries whose URL yields no safe cache name get an empty name, which FetchMissingPictures
  // skips and ReadCachedPicture reads as missing.
  for (const StoreEntry& entry : entries) wanted.push_back({entry.icon_url, CacheFileName(entry.icon_url)});
  // The new entries were just appended, so the first of them sits at count minus their number: 20
  // rows with 20 new entries gives row 0.
  const int first_row = fill.list->count() - static_cast<int>(entries.size());
  ListFill* target = &fill;
  fill.run.Replace(jobs_.Run(
      [runner = context_.runner, tool_dir = context_.tool_dir(), folder = IconFolder(context_.run_dir()),
       wanted, box = ShownBox(fill.list, fill.list->iconSize())](const core::RunControl& control) {
        return FetchAndDecode(*runner, tool_dir, folder, wanted, box, control);
      },
      [target, generation, first_row](const PictureJob& job) {
        if (generation != target->generation) return;
        shell::ShowListIcons(target->list, first_row, job.names, job.images, target->icons);
      }));
}

void StorePages::LoadStoreHome() {
  // Both the home slide-in and the creation hook call this, and only the first call loads.
  if (home_loaded_) return;
  home_loaded_ = true;
  EnsureBases();
  // The result is ignored; each fetch creates its own folder again.
  core::CreateDirectoryTree(StoreRoot(context_.run_dir()));
  Fill(recent_, HomeListRequest(endpoints_.base, 0), kHomeListCapacity, false);
  Fill(most_viewed_, HomeListRequest(endpoints_.base, 1), kHomeListCapacity, false);
  LoadBanners();
  // All apps are loaded alongside the home, so the list page already has its entries when it is
  // first opened.
  LoadAllApps();
}

void StorePages::LoadBanners() {
  jobs_.Run(
      [web = context_.web, runner = context_.runner, tool_dir = context_.tool_dir(),
       folder = NoticeFolder(context_.run_dir()), box = ShownBox(banners_, banners_->iconSize()),
       request = BannerRequest(endpoints_.base)](const core::RunControl& control) {
        std::vector<PictureWanted> wanted;
        // A failed or refused fetch gives an empty answer, hence no banners and nothing to fetch.
        for (const BannerEntry& banner : ParseBanners(FetchAnswer(*web, request, control.cancel))) {
          wanted.push_back({banner.picture_url, CacheFileName(banner.picture_url)});
        }
        return FetchAndDecode(*runner, tool_dir, folder, wanted, box, control);
      },
      [this](const PictureJob& job) {
        const int first_row = banners_->count();
        for (size_t i = 0; i < job.images.size(); ++i) {
          auto* item = new QListWidgetItem(banners_);
          // Each item is sized to half the picture's declared size, so 720×180 gives 360×90; a
          // missing picture keeps the default item size.
          if (!job.images[i].isNull()) item->setSizeHint(job.full_sizes[i] / 2);
        }
        shell::PictureBudget budget(shell::kListPictureBudget);
        shell::ShowListIcons(banners_, first_row, job.names, job.images, budget);
      });
}

void StorePages::LoadAllApps() {
  EnsureBases();
  list_title_->setText(U("所有应用"));
  Fill(all_apps_, AllAppsRequest(endpoints_.base), kAllAppsCapacity, true,
       [box = QPointer<QLineEdit>(search_box_)] {
         if (box) box->setEnabled(true);
       });
  // After Fill, which has let go of any earlier request's wait.
  search_box_->setEnabled(false);
}

void StorePages::SearchStore() {
  const std::string keyword = search_box_->text().toStdString();
  if (keyword.empty()) {
    context_.ui->MessageBox("请输入搜索关键词！", "提示", mb::kIconWarning);
    return;
  }
  EnsureBases();
  list_title_->setText(U("搜索-") + Q(keyword));
  // Cleared at once so the previous results do not show while the list slides in.
  all_apps_.list->clear();
  window_.ShowBackButton();
  window_.StartSlide(core::PageAnimators::kAppStore, all_apps_.list, -800, 48, kSlideMs);
  window_.SelectPage(shell::kAppListPage);
  // Passing no then still runs the all-apps wait, which re-enables the search box even if all apps
  // were still loading.
  Fill(all_apps_, SearchRequest(endpoints_.base, keyword), kSearchCapacity, true);
}

void StorePages::LoadCategory() {
  EnsureBases();
  const std::string category = categories_->currentText().toStdString();
  // Category lists use the default base, as CategoryRequest's parameter name says.
  Fill(category_, CategoryRequest(endpoints_.default_base, category), kAllAppsCapacity, true);
}

void StorePages::ShowAppDetails(long app_id, int back_page) {
  EnsureBases();
  back_page_ = back_page;
  current_app_id_ = app_id;
  // Cleared first so that an earlier app's pictures never show under the new name.
  for (QLabel* picture : {picture1_, picture2_, icon_}) picture->clear();
  const int generation = ++details_generation_;
  details_run_.Replace(jobs_.Run(
      [web = context_.web,
       request = DetailsRequest(endpoints_.base, app_id)](const core::RunControl& control) {
        AnswerRefusal refusal = AnswerRefusal::kNone;
        const std::string answer = FetchAnswer(*web, request, control.cancel, &refusal);
        // An empty body skips parsing, and the empty details make the name test below report
        // nothing found unless the fetch already set a refusal.
        AppDetails details = answer.empty() ? AppDetails{} : ParseAppDetails(answer, &refusal);
        return std::make_pair(std::move(details), refusal);
      },
      [this, generation, app_id](const std::pair<AppDetails, AnswerRefusal>& result) {
        if (generation != details_generation_) return;
        const auto& [details, refusal] = result;
        // Set before the checks, so a failed lookup blanks the earlier app's name and author line.
        name_->setText(Q(details.name));
        author_->setText(Q(AuthorLine(details)));
        if (refusal != AnswerRefusal::kNone) {
          context_.ui->MessageBox(RefusalText(refusal), "错误", mb::kIconError);
          window_.SelectPage(shell::kStoreHomePage);
          return;
        }
        // An empty name stands for no app, for instance a random id the store does not have, or a
        // failed fetch.
        if (details.name.empty()) {
          context_.ui->MessageBox("恭喜你，什么都没抽到！", "提示", mb::kIconInformation);
          window_.SelectPage(shell::kStoreHomePage);
          return;
        }
        const ContentParts parts = SplitContent(details.content);
        content_->setText(Q(parts.note));
        summary_->setText(Q(parts.summary));
        window_.ShowBackButton();
        window_.StartSlide(core::PageAnimators::kAppDetails, details_panel_, -800, kDetailsLeft, kSlideMs);
        window_.SelectPage(shell::kAppDetailsPage);
        // Pictures are fetched only after the page is shown, so text appears without waiting for
        // images.
        ShowDetailPictures(details, app_id);
      }));
}

void StorePages::ShowDetailPictures(const AppDetails& details, long app_id) {
  const std::string run_dir = context_.run_dir();
  struct Wanted {
    std::string folder;
    PictureWanted picture;
  };
  // The order icon, picture, second picture matches the labels and boxes below; icons share the
  // folder that list icons use.
  std::vector<Wanted> wanted = {
      {IconFolder(run_dir), {details.icon_url, CacheFileName(details.icon_url)}},
      {PictureFolder(run_dir), {details.picture_url, CacheFileName(details.picture_url)}}};
  if (HasSecondPicture(details.picture2_url, endpoints_.picture_host_marks)) {
    wanted.push_back({PictureFolder(run_dir), {details.picture2_url, CacheFileName(details.picture2_url)}});
  }
  // The generation is taken without incrementing, because these pictures belong to the details run
  // that just finished.
  const int generation = details_generation_;
  std::vector<QSize> boxes;
  for (const QLabel* label : {icon_, picture1_, picture2_}) boxes.push_back(ShownBox(label, label->size()));
  jobs_.Run(
      [runner = context_.runner, tool_dir = context_.tool_dir(), wanted,
       boxes](const core::RunControl& control) {
        std::vector<QImage> images(wanted.size());
        std::vector<std::thread> runs;
        for (size_t i = 0; i < wanted.size(); ++i) {
          // One thread per picture keeps a slow screenshot from holding back the icon; each thread
          // writes only its own slot of images.
          runs.emplace_back([&, i] {
            images[i] =
                FetchAndDecode(*runner, tool_dir, wanted[i].folder, {wanted[i].picture}, boxes[i], control)
                    .images[0];
          });
        }
        // The threads capture images, wanted and boxes by reference, so they must all end before
        // returning.
        for (std::thread& run : runs) run.join();
        return images;
      },
      [this, generation, app_id](const std::vector<QImage>& images) {
        // The app id is also compared, so the pictures land only while the same app is still
        // shown.
        if (generation != details_generation_ || app_id != current_app_id_) return;
        QLabel* labels[] = {icon_, picture1_, picture2_};
        // With two pictures wanted, picture2_ keeps the clear state set by ShowAppDetails.
        for (size_t i = 0; i < images.size() && i < 3; ++i)
          labels[i]->setPixmap(QPixmap::fromImage(images[i]));
      });
}

void StorePages::InstallStoreApp() {
  EnsureBases();
  const long app_id = current_app_id_;
  // current_app_id_ stays 0 until an app has been shown, so nothing is installed before then.
  if (app_id <= 0) return;
  // No download that could only be refused afterwards.
  if (const shell::ApkInstaller* installer = window_.apk_installer();
      installer != nullptr && installer->Installing()) {
    context_.ui->MessageBox(std::string(apps::kInstallBusyText), "提示", mb::kIconInformation);
    return;
  }
  // Disabled for the whole download; every end of the callback below re-enables the button before
  // any return.
  install_->setEnabled(false);
  auto* run = new shell::ProgressRun(jobs_, window_.widget());
  run->SetCaption("正在下载，请稍候");
  run->SetModal(false);
  run->AllowCancel();
  run->Start(
      [web = context_.web, runner = context_.runner, tool_dir = context_.tool_dir(),
       run_dir = context_.run_dir(), base = endpoints_.base, app_id](const core::RunControl& control) {
        return DownloadAppPackage(*web, *runner, tool_dir, run_dir, base, app_id, control);
      },
      [this](const PackageDownload& result, bool /*cancelled*/) {
        install_->setEnabled(true);
        // A cancelled download ends silently, and the user has already seen the progress window
        // close.
        if (result.download.end == toolkit::DownloadEnd::kCancelled) return;
        if (!result.download.ok()) {
          context_.ui->MessageBox("安装包下载失败：" + result.download.error, "错误", mb::kIconError);
          return;
        }
        const core::DeviceChoice device = context_.device->Get();
        // With no device, the package stays in the Temp folder.
        if (device.empty()) {
          context_.ui->MessageBox("当前无设备连接，已为您保存安装包！", "提示", mb::kIconInformation);
          return;
        }
        // The button was re-enabled above, so a refused device check leaves it usable.
        if (!window_.RequireDevice()) return;
        install_->setEnabled(false);
        // The done callback deletes the whole Temp folder, including this package, and re-enables
        // the button.
        installer_(device.serial, result.download.saved_path, [this] {
          std::error_code error;
          std::filesystem::remove_all(core::FsPath(TempFolder(context_.run_dir())), error);
          install_->setEnabled(true);
        });
      });
}

}  // namespace bw::store::ui
