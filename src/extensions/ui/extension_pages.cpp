/*
 * Builds and drives the extension screens: the installed-extension grid on the tools tab, the
 * store catalogue with rotating banners, the details page with its install or start button, and
 * the cache button in settings. Network requests, picture downloads and decoding, and installs are
 * handed to jobs_ as a pair of callbacks, where the first computes a result and the second applies
 * it to the widgets. catalogue_run_ and details_run_ each hold the latest run, and a generation
 * counter makes a result that arrives after a newer load be dropped. installed_ mirrors
 * installed_list_ row for row, so a clicked row indexes it directly. The Build methods create the
 * widgets every other method uses, so they must run first.
 */
#include "extensions/ui/extension_pages.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "core/encoding.h"
#include "core/files.h"
#include "core/page_animators.h"
#include "core/user_interaction.h"
#include "net/share_link.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"
#include "shell/shown_picture.h"
#include "store/picture_cache.h"
#include "store/picture_check.h"
#include "store/store_client.h"

namespace bw::extensions::ui {
namespace {

namespace mb = core::mb;

// Milliseconds the store panel takes to slide in, in OpenExtensionStore.
constexpr int kSlideMs = 180;
// The install bar steps by one per tick, so it goes from 0 to 100 in about 100 × 15 ms = 1.5 s,
// however far the install itself has got.
constexpr int kTimerPeriodMs = 15;

QString U(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Empty bytes, and bytes Qt cannot decode, both give a null pixmap, which callers test with
// isNull.
QPixmap Picture(const std::string& bytes) {
  QPixmap pixmap;
  if (!bytes.empty())
    pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
  return pixmap;
}

// The size hint of each banner item and, multiplied by the device pixel ratio, the box banners are
// decoded to; it matches the icon size set on banners_.
constexpr QSize kBannerSize(775, 145);

// An unset PATH gives an empty string; ExtensionLaunchFor searches this value for a terminal
// emulator.
std::string PathValue() { return platform::EnvironmentValue("PATH").value_or(std::string()); }

// Wraps the platform check in a plain function so it can be passed as the IsExecutable callback.
bool IsExecutableFile(const std::string& path) { return platform::IsExecutableFile(path); }

// Decoded on the worker at the size they are shown at.
struct CataloguePictures {
  // One name per catalogue entry in entry order, so index i lines up with catalogue row i and with
  // icons[i].
  std::vector<std::string> icon_names;  // per catalogue entry
  std::vector<QImage> icons;
  std::vector<QImage> banners;  // per banner shown
};

}  // namespace

// Both the frame and its context are held by reference, so they must outlive this object.
ExtensionPages::ExtensionPages(shell::Frame& frame) : window_(frame), context_(frame.context()) {}

// The jobs are shut down first because their callbacks capture this and use its widgets and
// members.
ExtensionPages::~ExtensionPages() { jobs_.Shutdown(); }

void ExtensionPages::BuildToolsTab(QWidget* tab) {
  // Items are added in the order of installed_, so the row of a clicked item is also its index
  // there.
  installed_list_ = shell::Place<QListWidget>(tab, "图标列表框_已安装扩展列表", QRect(24, 56, 520, 280));
  installed_list_->setViewMode(QListView::IconMode);
  installed_list_->setIconSize(QSize(48, 48));
  installed_list_->setGridSize(QSize(100, 84));
  installed_list_->setMovement(QListView::Static);
  installed_list_->setContextMenuPolicy(Qt::CustomContextMenu);
  installed_list_->setToolTip(U("单击运行扩展，右击删除扩展"));
  connect(installed_list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { RunExtension(installed_list_->row(item)); });
  // An empty list says where extensions come from, rather than leaving a blank box.
  installed_state_ = new QLabel(U("还没有安装扩展：打开扩展商店，或用“安装扩展”选择一个 .7z 扩展包。"),
                                installed_list_->viewport());
  // As a child of the list's viewport, the label overlays the list area instead of sitting beside
  // it.
  installed_state_->setObjectName(U("图标列表框_已安装扩展列表_状态"));
  // Inset 16 px on each side, hence the width minus 32.
  installed_state_->setGeometry(16, 8, installed_list_->width() - 32, 56);
  installed_state_->setAlignment(Qt::AlignCenter);
  installed_state_->setWordWrap(true);
  installed_state_->hide();
  connect(installed_list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // itemAt gives null over empty space, so a right click there does nothing.
    if (QListWidgetItem* item = installed_list_->itemAt(at)) DeleteExtension(installed_list_->row(item));
  });
  auto* store = shell::PlaceButton(tab, "超级按钮EX3", U("扩展商店"), QRect(24, 352, 140, 36));
  connect(store, &QPushButton::clicked, this, &ExtensionPages::OpenExtensionStore);
  auto* local = shell::PlaceButton(tab, "超级按钮EX4", U("安装扩展"), QRect(180, 352, 140, 36));
  // Kept so InstallLocalExtension can disable this button while its install runs.
  install_local_ = local;
  connect(local, &QPushButton::clicked, this, &ExtensionPages::InstallLocalExtension);
}

void ExtensionPages::BuildCatalogue(QWidget* page) {
  store_panel_ = shell::PlacePanel(page, "扩展商店", QRect(0, 40, 800, 412));
  title_ = shell::PlaceTitle(store_panel_, "扩展商店标题", U("扩展商店"), QRect(48, 4, 600, 40));
  banners_ = shell::Place<QListWidget>(store_panel_, "轮播框_公告", QRect(12, 48, 776, 150));
  banners_->setFlow(QListView::LeftToRight);
  banners_->setIconSize(QSize(775, 145));
  banners_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Parented to the banner list, so it goes away with it; every 4000 ms it advances the selection
  // with wrap-around, e.g. with three banners 0 → 1 → 2 → 0, and does nothing with one banner or
  // none.
  auto* rotate = new QTimer(banners_);
  connect(rotate, &QTimer::timeout, banners_, [list = banners_] {
    if (list->count() > 1) list->setCurrentRow((list->currentRow() + 1) % list->count());
  });
  rotate->start(4000);
  catalogue_list_ = shell::Place<QListWidget>(store_panel_, "图标列表框_扩展列表", QRect(12, 206, 776, 198));
  catalogue_list_->setIconSize(QSize(40, 40));
  // Overlays the catalogue for the loading and error texts that SetState sets.
  catalogue_state_ = new QLabel(catalogue_list_->viewport());
  catalogue_state_->setObjectName(U("图标列表框_扩展列表_状态"));
  catalogue_state_->setGeometry(0, 0, 776, 40);
  catalogue_state_->setAlignment(Qt::AlignCenter);
  catalogue_state_->hide();
  connect(catalogue_list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ShowExtensionDetails(catalogue_list_->row(item)); });
}

void ExtensionPages::BuildDetails(QWidget* page) {
  QWidget* panel = shell::PlacePanel(page, nullptr, QRect(48, 48, 704, 404));
  icon_ = shell::Place<QLabel>(panel, "图片框_扩展图标", QRect(16, 8, 64, 64));
  // Stretches whatever pixmap ShowExtensionDetails sets to the 64 × 64 frame.
  icon_->setScaledContents(true);
  name_ = shell::PlaceTitle(panel, "标签_扩展名", U("Unknown Addon"), QRect(96, 8, 420, 40));
  author_ = shell::PlaceLabel(panel, "标签_扩展作者", U("Author"), QRect(96, 48, 420, 24));
  install_ = shell::PlaceButton(panel, "按钮_安装扩展", U("安装"), QRect(560, 20, 120, 36));
  connect(install_, &QPushButton::clicked, this, &ExtensionPages::InstallOrStartExtension);
  progress_ = shell::Place<QProgressBar>(panel, "进度条_安装进度", QRect(540, 205, 150, 16));
  // The timer's tick stops the bar at 100, the top of this range.
  progress_->setRange(0, 100);
  progress_->hide();
  status_ = shell::PlaceLabel(panel, "标签EX9", {}, QRect(540, 60, 150, 24));
  status_->hide();
  description_ = shell::Place<QPlainTextEdit>(panel, "编辑框_详细信息", QRect(16, 88, 508, 300));
  description_->setReadOnly(true);
  // Started by InstallOrStartExtension; nothing else starts it.
  timer_ = new QTimer(panel);
  timer_->setObjectName(U("时钟1"));
  timer_->setInterval(kTimerPeriodMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    progress_->setValue(progress_->value() + 1);
    // The bar then stays full until the install result hides it.
    if (progress_->value() >= 100) timer_->stop();
  });
}

void ExtensionPages::AddSettingsRows(shell::AreaRegistry& registry) {
  registry.AddSettingsRow(
      {shell::SettingsSection::kAdvanced, 0, 44, [this](QWidget* section, int top) {
         // The row builder gets the section widget and the vertical offset at which to place the
         // button.
         auto* clear = shell::PlaceButton(section, "按钮EX9", U("立即清除缓存"), QRect(24, top, 140, 32));
         connect(clear, &QPushButton::clicked, this, &ExtensionPages::ClearExtensionCache);
       }});
}

void ExtensionPages::SetState(const QString& text) {
  // An empty text hides the label; raise keeps it above the list's items.
  catalogue_state_->setText(text);
  catalogue_state_->setVisible(!text.isEmpty());
  catalogue_state_->raise();
}

void ExtensionPages::OpenExtensionStore() {
  window_.ShowBackButton();
  // Slides store_panel_ from x = -500 to 0 over kSlideMs.
  window_.StartSlide(core::PageAnimators::kAppStore, store_panel_, -500, 0, kSlideMs);
  window_.SelectPage(shell::kExtensionStorePage);
  // The catalogue is fetched again every time the store is opened.
  LoadExtensionCatalogue();
}

void ExtensionPages::LoadExtensionCatalogue() {
  const std::string base = context_.globals->ExtensionStoreBaseUrl.Get();
  // Each load takes a new number, so a late callback can recognise itself as stale; e.g. opening
  // the store twice gives 1 and then 2, and if the first answer arrives last, 1 != 2 and it is
  // dropped.
  const int generation = ++catalogue_generation_;
  catalogue_list_->clear();
  banners_->clear();
  SetState(U("正在加载..."));
  catalogue_run_.Replace(jobs_.Run(
      [web = context_.web, base](const core::RunControl& control) {
        // An empty answer counts as no connection; it is still passed to ParseCatalogue.
        const std::string answer = store::FetchAnswer(*web, {SourceUrl(base), false, {}}, control.cancel);
        return std::make_pair(!answer.empty(), ParseCatalogue(answer));
      },
      [this, generation, base](const std::pair<bool, Catalogue>& result) {
        if (generation != catalogue_generation_) return;
        // catalogue_ is replaced only by the current load, so its entries stay aligned with the
        // rows ShowExtensionDetails reads.
        catalogue_ = result.second;
        title_->setText(Q(catalogue_.title));
        // No answer gives the connection message, an answer without entries gives the empty-store
        // message, and any entries hide the label.
        SetState(!result.first                ? U("无法连接到扩展商店")
                 : catalogue_.entries.empty() ? U("扩展商店中没有扩展")
                                              : QString());
        for (const CatalogueEntry& entry : catalogue_.entries) {
          // One row per entry in entry order, with the name and description on two lines.
          new QListWidgetItem(Q(entry.name + "\n" + entry.description), catalogue_list_);
        }
        std::vector<store::PictureWanted> icons;
        for (const CatalogueEntry& entry : catalogue_.entries)
          icons.push_back({entry.icon_url, entry.icon_file});
        // The picture run takes the catalogue run's place in catalogue_run_ and keeps the same
        // generation number.
        catalogue_run_.Replace(jobs_.Run(
            [web = context_.web, runner = context_.runner, tool_dir = context_.tool_dir(),
             run_dir = context_.run_dir(), base, icons,
             icon_box = catalogue_list_->iconSize() * catalogue_list_->devicePixelRatioF(),
             banner_box = kBannerSize * banners_->devicePixelRatioF()](const core::RunControl& control) {
              CataloguePictures pictures;
              // Fetches into the icon folder, then every wanted icon is read back from that
              // folder, so icon_bytes holds one item per entry in entry order.
              store::FetchMissingPictures(*runner, tool_dir, IconFolder(run_dir), icons, control);
              std::vector<std::string> icon_bytes;
              for (const store::PictureWanted& icon : icons) {
                pictures.icon_names.push_back(icon.file_name);
                icon_bytes.push_back(store::ReadCachedPicture(IconFolder(run_dir), icon.file_name));
              }
              pictures.icons = shell::DecodeAllToFit(pictures.icon_names, icon_bytes, icon_box);
              std::vector<store::PictureWanted> banners;
              // The notice names come from a second request; each becomes a banner with its own
              // URL and file name.
              for (const std::string& name :
                   ParseNoticeNames(store::FetchAnswer(*web, {NoticeUrl(base), false, {}}, control.cancel))) {
                banners.push_back({NoticePictureUrl(base, name), name});
              }
              store::FetchMissingPictures(*runner, tool_dir, NoticeFolder(run_dir), banners, control);
              for (const store::PictureWanted& banner : banners) {
                const std::string bytes = store::ReadCachedPicture(NoticeFolder(run_dir), banner.file_name);
                // Shown stretched to the banner's box, as the whole picture was before.
                QImage image = shell::DecodeToFit(bytes, banner_box);
                // Scaling is skipped for a null image, which is kept as it is.
                if (!image.isNull()) image = image.scaled(banner_box);
                pictures.banners.push_back(std::move(image));
              }
              return pictures;
            },
            [this, generation](const CataloguePictures& pictures) {
              // Pictures from a superseded load are dropped here as well.
              if (generation != catalogue_generation_) return;
              // The budget is emptied before the new icons are counted against it.
              catalogue_icons_.Clear();
              // Icons are applied starting at row 0, pairing each name with its decoded image.
              shell::ShowListIcons(catalogue_list_, 0, pictures.icon_names, pictures.icons, catalogue_icons_);
              for (const QImage& image : pictures.banners) {
                // An item is created even for a null image, so the number of banner items equals
                // the number of notice names; such an item gets no icon and no size hint.
                auto* item = new QListWidgetItem(banners_);
                if (image.isNull()) continue;
                QPixmap pixmap = QPixmap::fromImage(image);
                // The image is in device pixels, so the ratio makes it show at kBannerSize in
                // logical pixels.
                pixmap.setDevicePixelRatio(banners_->devicePixelRatioF());
                item->setIcon(QIcon(pixmap));
                item->setSizeHint(kBannerSize);
              }
            }));
      }));
}

void ExtensionPages::ShowExtensionDetails(int row) {
  // Rejects rows with no matching entry in catalogue_.
  if (row < 0 || row >= static_cast<int>(catalogue_.entries.size())) return;
  const CatalogueEntry& entry = catalogue_.entries[static_cast<size_t>(row)];
  const QListWidgetItem* item = catalogue_list_->item(row);
  // Reuses the icon the catalogue row already shows instead of fetching it again; a missing item
  // gives an empty picture.
  icon_->setPixmap(item != nullptr ? item->icon().pixmap(64, 64) : QPixmap());
  name_->setText(Q(entry.name));
  author_->setText(Q(entry.author));
  selected_url_ = entry.package_url;
  // Stored one-based so that 0 means nothing is selected, which InstallOrStartExtension checks.
  selected_index_ = row + 1;
  selected_folder_ = entry.folder;
  description_->setPlainText(U("加载中..."));
  const bool installed =
      !entry.folder.empty() && core::IsDirectory(InstalledFolder(context_.run_dir()) + "/" + entry.folder);
  install_->setText(installed ? U("启动") : U("安装"));
  window_.ShowBackButton();
  window_.SelectPage(shell::kExtensionDetailsPage);
  // Works like the catalogue generation, so a slow description for an earlier entry never
  // overwrites the current one.
  const int generation = ++details_generation_;
  details_run_.Replace(jobs_.Run(
      [web = context_.web, url = DescriptionUrl(context_.globals->ExtensionStoreBaseUrl.Get(), entry.name)](
          const core::RunControl& control) {
        return core::Utf8ToText(store::FetchAnswer(*web, {url, false, {}}, control.cancel));
      },
      [this, generation](const std::string& text) {
        if (generation == details_generation_) description_->setPlainText(Q(text));
      }));
}

void ExtensionPages::InstallOrStartExtension() {
  // Nothing has been selected yet.
  if (selected_index_ <= 0) return;
  // The button's own text records the state: ShowExtensionDetails sets it from the folder check,
  // and a successful install sets it to start.
  if (install_->text() == U("启动")) {
    // Searches the list in memory first, then reloads it from disk and searches once more; if the
    // folder is still missing, nothing is run.
    for (size_t i = 0; i < installed_.size(); ++i) {
      if (installed_[i].folder == selected_folder_) return RunExtension(static_cast<int>(i));
    }
    LoadInstalledExtensions();
    for (size_t i = 0; i < installed_.size(); ++i) {
      if (installed_[i].folder == selected_folder_) return RunExtension(static_cast<int>(i));
    }
    return;
  }
  progress_->setValue(0);
  progress_->show();
  install_->hide();
  status_->setText(U("正在下载..."));
  status_->show();
  timer_->start();
  jobs_.Run(
      [web = context_.web, runner = context_.runner, tool_dir = context_.tool_dir(),
       run_dir = context_.run_dir(), url = selected_url_](const core::RunControl& control) {
        // The URL was copied into the job, so selecting another entry meanwhile does not change
        // what gets installed.
        return InstallFromStore(*web, *runner, tool_dir, run_dir, url, net::CloudDriveSettings{}, control);
      },
      [this](const InstallResult& result) {
        status_->hide();
        progress_->hide();
        install_->show();
        if (result.ok) {
          // Success switches the button to start, so the next click runs the extension.
          install_->setText(U("启动"));
        } else {
          ShowInstallFailure("扩展安装失败：", result);
        }
        // Reloaded whether or not the install succeeded, so the grid shows what is on disk.
        LoadInstalledExtensions();
      });
}

void ExtensionPages::ShowInstallFailure(const std::string& caption, const InstallResult& result) {
  // The error text from InstallResult is appended directly after the caption.
  context_.ui->MessageBox(caption + result.error, "错误", mb::kIconError);
}

void ExtensionPages::InstallLocalExtension() {
  const std::string archive = context_.ui->ChooseOpenFile("请选择扩展压缩包：", "7-Zip压缩文件(*.7z)|*.7z");
  // The dialog returns an empty path when cancelled; the list is still refreshed.
  if (archive.empty()) {
    LoadInstalledExtensions();
    return;
  }
  // QPointer becomes null if the button is destroyed before the job ends, so the callback then
  // skips it; disabling the button prevents a second install from it while one runs.
  QPointer<QPushButton> button = install_local_;
  if (button != nullptr) button->setEnabled(false);
  jobs_.Run(
      [runner = context_.runner, tool_dir = context_.tool_dir(), run_dir = context_.run_dir(),
       archive](const core::RunControl& control) {
        // Uses the default InstallLimits.
        return InstallArchive(*runner, tool_dir, run_dir, archive, control);
      },
      [this, button](const InstallResult& result) {
        if (button != nullptr) button->setEnabled(true);
        if (result.ok) {
          context_.ui->MessageBox("扩展安装成功！", "提示", mb::kIconInformation | mb::kForeground);
        } else {
          ShowInstallFailure("扩展安装失败：", result);
        }
        LoadInstalledExtensions();
      });
}

void ExtensionPages::LoadInstalledExtensions() {
  // Cleared and refilled from disk together, so rows and installed_ stay aligned.
  installed_list_->clear();
  installed_ = ListInstalledExtensions(context_.run_dir());
  const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
  for (const InstalledExtension& extension : installed_) {
    std::string bytes;
    QIcon icon = fallback;
    bool own_icon = false;
    // The .ico file is reduced to a single image and its size checked before it is decoded; a
    // failure at any step keeps the fallback icon.
    if (!extension.icon_path.empty() && core::ReadFileBytes(extension.icon_path, &bytes)) {
      const std::string single = core::PickIcoAsSingleIco(bytes);
      const QPixmap pixmap = store::PictureSizeSane(single) ? Picture(single) : QPixmap();
      if (!pixmap.isNull()) {
        icon = QIcon(pixmap);
        own_icon = true;
      }
    }
    auto* item = new QListWidgetItem(icon, Q(extension.display_name), installed_list_);
    // The extension's full path travels with the item.
    item->setData(Qt::UserRole, Q(extension.path));
    // Whether the extension's own icon is shown (the default picture otherwise).
    item->setData(Qt::UserRole + 1, own_icon);
  }
  // The empty-state label is shown exactly when nothing is installed.
  installed_state_->setVisible(installed_.empty());
}

void ExtensionPages::RunExtension(int row) {
  if (row < 0 || row >= static_cast<int>(installed_.size())) return;
  const std::optional<ExtensionLaunch> launch =
      ExtensionLaunchFor(installed_[static_cast<size_t>(row)].path, context_.run_dir(), context_.tool_dir(),
                         PathValue(), IsExecutableFile);
  // nullopt means no terminal emulator was found on PATH.
  if (!launch) {
    context_.ui->MessageBox(core::NoTerminalMessage(), "错误", mb::kIconError);
    return;
  }
  // Detached, so several extensions run at once and each outlives a closed program like a console would.
  const platform::ProcessRequest request{
      launch->program, launch->args, launch->working_dir, {{"PATH", launch->path_value}}};
  // On failure the error text is filled in and shown together with the program that could not
  // start.
  if (std::string error; !platform::StartDetached(request, &error)) {
    context_.ui->MessageBox("无法启动终端程序：" + launch->program + "\n" + error, "错误", mb::kIconError);
  }
}

void ExtensionPages::DeleteExtension(int row) {
  if (row < 0 || row >= static_cast<int>(installed_.size())) return;
  const std::string path = installed_[static_cast<size_t>(row)].path;
  // Anything other than a yes answer leaves the folder in place.
  if (context_.ui->MessageBox("是否删除？", "询问", mb::kIconQuestion | mb::kYesNo) != core::MsgAnswer::kYes)
    return;
  // DeleteFolder fails when the folder is still there afterwards; the list is reloaded either way,
  // so what remains on disk is shown.
  if (!DeleteFolder(path)) context_.ui->MessageBox("删除失败：" + path, "错误", mb::kIconError);
  LoadInstalledExtensions();
}

// Passes the run directory to the extensions-level function, which does not touch
// Data/Addon/Installed, so the grid needs no reload.
void ExtensionPages::ClearExtensionCache() { extensions::ClearExtensionCache(context_.run_dir()); }

}  // namespace bw::extensions::ui
