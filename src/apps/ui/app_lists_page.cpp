/*
 * Builds the app-list tab and keeps its two lists in step with the current device. Each list is
 * loaded on worker_, and each load is stamped with a generation number. The user list is filled as
 * soon as its packages are listed, and each item's label is then replaced as it arrives. Answers
 * whose generation is no longer the newest are dropped. A click copies the item's package name,
 * while in multi-select mode clicks only select. The batch buttons collect the selected packages
 * from both lists and run them on the worker behind a progress window. One summary box follows
 * each batch.
 */
#include "apps/ui/app_lists_page.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "apps/label_cache.h"
#include "apps/package_ops.h"
#include "core/device_quote.h"
#include "core/text.h"
#include "shell/main_window_widgets.h"
#include "shell/progress_run.h"

namespace bw::apps::ui {

namespace {

using shell::Place;
using shell::PlaceButton;
using shell::PlaceLabel;

QString U(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

const char kPageName[] = "应用列表页";
const char kSelectAll[] = "全选";
const char kCancelCaption[] = "取消";
const char kMultiSelect[] = "多选";

// The package goes last, after a line break, so PackageOf can read it back and the label may
// itself contain anything.
QString ItemText(const AppEntry& app) { return Q(app.label + "\n" + app.package); }

// The package of an item: the text after its last line break.
std::string PackageOf(const QListWidgetItem* item) {
  const QString text = item->text();
  // "Clock\ncom.x.clock" gives "com.x.clock"; text with no break makes lastIndexOf return -1, so
  // the whole text is taken.
  return text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1).toStdString();
}

QListWidget* PlaceAppList(QWidget* tab, const char* name, const QRect& place) {
  auto* list = Place<QListWidget>(tab, name, place);
  list->setViewMode(QListView::IconMode);
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
  list->setWrapping(true);
  list->setWordWrap(true);
  list->setUniformItemSizes(true);
  list->setGridSize(QSize(140, 76));
  // A long name keeps its end, which tells packages apart (com.example.no… names none); the tip has it all.
  list->setTextElideMode(Qt::ElideMiddle);
  list->setIconSize(QSize(24, 24));
  // Single selection is the start; ToggleMultiSelect switches both lists between this and extended
  // selection.
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

// The lines over a list telling that it could not be read.
QLabel* PlaceLoadState(QListWidget* list, const char* list_name) {
  // As a child of the viewport the label is drawn over the items. Its size is taken once, here,
  // from the list: a 316x250 list gives a 300x234 label inset by 8.
  auto* state = new QLabel(list->viewport());
  state->setObjectName(U(list_name) + U("_状态"));
  state->setAlignment(Qt::AlignCenter);
  state->setWordWrap(true);
  state->setGeometry(8, 8, list->width() - 16, list->height() - 16);
  state->hide();
  return state;
}

}  // namespace

// Only the widgets are emptied. Running loads, their generations and loaded_serial_ are left as
// they are.
void AppListsPage::ClearAppLists() {
  ClearList(user_list_);
  ClearList(system_list_);
}

QPushButton* AppListsPage::SelectAllButtonOf(const QListWidget* list) const {
  // Any list other than the user list maps to the system button.
  return list == user_list_ ? select_user_button_ : select_system_button_;
}

void AppListsPage::ClearList(QListWidget* list) {
  list->clear();
  // An empty error hides the label, so a cleared list shows no old failure.
  ShowLoadState(list, {});
  // Nothing is selected any more: the button offers to select all again.
  SelectAllButtonOf(list)->setText(U(kSelectAll));
}

void AppListsPage::ShowLoadState(QListWidget* list, const std::string& error) {
  QLabel* state = list == user_list_ ? user_state_ : system_state_;
  // In the list itself: a load the user did not ask for (after an installation) does not open a box.
  state->setText(U("无法读取应用列表，ADB返回：\n") + Q(error));
  state->setVisible(!error.empty());
}

AppListsPage::AppListsPage(QWidget* tab, AppListsServices services, QObject* parent)
    : QObject(parent),
      globals_(*services.globals),
      ui_(*services.ui),
      runner_(*services.runner),
      require_device_(std::move(services.require_device)),
      show_package_(std::move(services.show_package)),
      tab_(tab) {
  setObjectName(U(kPageName));
  BuildControls(tab);
  // The tab's Show events reach eventFilter, which loads the lists for a newly ready device.
  tab->installEventFilter(this);
}

AppListsPage::~AppListsPage() {
  if (tab_ != nullptr) tab_->removeEventFilter(this);
  worker_.Shutdown();
}

void AppListsPage::BuildControls(QWidget* tab) {
  PlaceLabel(tab, nullptr, U("用户应用"), QRect(8, 44, 160, 20));
  PlaceLabel(tab, nullptr, U("系统应用"), QRect(332, 44, 160, 20));
  user_list_ = PlaceAppList(tab, "图标列表框_应用列表_用户", QRect(8, 68, 316, 250));
  system_list_ = PlaceAppList(tab, "图标列表框_应用列表_系统", QRect(332, 68, 316, 250));
  user_state_ = PlaceLoadState(user_list_, "图标列表框_应用列表_用户");
  system_state_ = PlaceLoadState(system_list_, "图标列表框_应用列表_系统");
  progress_ = Place<QProgressBar>(tab, "进度条_加载进度", QRect(8, 324, 640, 8));
  progress_->setTextVisible(false);
  progress_->setRange(0, 1);
  progress_->setValue(0);

  // Connects with this as context, so no handler runs for a page that no longer exists.
  auto button = [this, tab](const char* name, const char* caption, const QRect& place, auto handler) {
    QPushButton* b = PlaceButton(tab, name, U(caption), place);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  button("超级按钮EX20", "刷新应用列表", QRect(500, 4, 148, 30), [this] {
    // With no guard supplied, the load goes ahead unchecked.
    if (!require_device_ || require_device_()) LoadAppLists();
  });
  button("按钮EX21", "刷新[兼容模式]", QRect(366, 4, 126, 30), [this] {
    if (!require_device_ || require_device_()) LoadUserAppsCompat();
  });
  multi_button_ = button("按钮EX15", kMultiSelect, QRect(288, 4, 70, 30), [this] { ToggleMultiSelect(); });
  select_user_button_ = button("按钮EX22", kSelectAll, QRect(256, 40, 68, 24), [this] { SelectAllUser(); });
  select_system_button_ =
      button("按钮EX23", kSelectAll, QRect(580, 40, 68, 24), [this] { SelectAllSystem(); });
  batch_buttons_ = {
      button("按钮EX17", "批量卸载已选", QRect(8, 340, 150, 36), [this] { BatchUninstall(); }),
      button("按钮EX18", "批量冻结已选", QRect(166, 340, 150, 36), [this] { BatchFreeze(); }),
      button("按钮EX19", "批量提取已选", QRect(324, 340, 150, 36), [this] { BatchExtract(); }),
  };
  for (QListWidget* list : {user_list_, system_list_}) {
    connect(list, &QListWidget::itemClicked, this,
            [this, list](QListWidgetItem* item) { AppItemClicked(list, list->row(item)); });
    connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
      // A selection emptied by any means, not only this page's buttons, puts the caption back to
      // select-all, so SelectAll's caption test keeps matching the real state.
      if (list->selectedItems().isEmpty()) SelectAllButtonOf(list)->setText(U(kSelectAll));
    });
  }
}

bool AppListsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tab_ && event->type() == QEvent::Show) {
    const std::string serial = ReadySerial();
    // Only LoadUser sets loaded_serial_, and it does so even to "". As a result, a device that
    // becomes ready after an empty load is loaded on the next Show.
    if (!serial.empty() && serial != loaded_serial_) LoadAppLists();
  }
  // The event is passed on, not consumed.
  return QObject::eventFilter(watched, event);
}

std::string AppListsPage::ReadySerial() const {
  const core::DeviceChoice device = globals_.Current.Get();
  return device.ready() ? device.serial : std::string();
}

void AppListsPage::LoadAppLists() {
  // The two loads are independent; each cancels only its own older run.
  LoadSystem();
  LoadUser(false);
}

void AppListsPage::LoadUserAppsCompat() { LoadUser(true); }

void AppListsPage::Fill(QListWidget* list, const std::vector<AppEntry>& apps) {
  const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  // Painting is held off so a long list is drawn once rather than once per item. ClearList also
  // resets the select-all caption and hides the error label.
  list->setUpdatesEnabled(false);
  ClearList(list);
  for (const AppEntry& app : apps) {
    auto* item = new QListWidgetItem(icon, ItemText(app), list);
    item->setToolTip(item->text());  // long names are cut in the grid
  }
  list->setUpdatesEnabled(true);
}

void AppListsPage::LoadUser(bool compat) {
  // The callbacks below keep this number and compare it with user_generation_ on the GUI thread.
  // Any load started since then makes them return without touching the list.
  const unsigned generation = ++user_generation_;
  // Cancelling only shortens the old run; its queued answers are still filtered by generation.
  if (user_run_) user_run_->Cancel();
  ClearList(user_list_);
  user_rows_.clear();
  progress_->setRange(0, 1);
  progress_->setValue(0);
  const std::string serial = ReadySerial();
  // Recorded before the empty check, so eventFilter sees "" and loads again once a device is
  // ready.
  loaded_serial_ = serial;
  if (serial.empty()) return;
  // Observers run on the worker: they only post to this page, which drops answers of an older load.
  AppListObserver observer;
  // The apps vector is copied into the posted lambda, because the worker's reference may not
  // outlive the post.
  observer.listed = [this, generation](const std::vector<AppEntry>& apps) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, apps] {
          if (generation != user_generation_) return;
          Fill(user_list_, apps);
          user_rows_.clear();
          // Package-to-row index, so a later label can find its item without searching the list.
          for (size_t i = 0; i < apps.size(); ++i) user_rows_[apps[i].package] = static_cast<int>(i);
        },
        Qt::QueuedConnection);
  };
  // Each label moves the bar: done 3 of total 40 shows 3/40.
  observer.labelled = [this, generation](const AppEntry& app, int done, int total) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, app, done, total] {
          if (generation != user_generation_) return;
          progress_->setRange(0, total);
          progress_->setValue(done);
          const auto row = user_rows_.find(app.package);
          // A row past the end belongs to a list that was refilled meanwhile, so it is skipped.
          if (row != user_rows_.end() && row->second < user_list_->count()) {
            user_list_->item(row->second)->setText(ItemText(app));
            user_list_->item(row->second)->setToolTip(ItemText(app));
          }
        },
        Qt::QueuedConnection);
  };
  UserAppsOptions options;
  options.cache_path = LabelCache::PathIn(globals_.RunDir);
  options.compat = compat;
  // The worker gets copies of the tool folder, serial, options and observer, so it never reads the
  // page's members while it runs.
  user_run_ = worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir, serial, options,
       observer](const core::RunControl& control) {
        return LoadUserApps(runner, tool_dir, serial, control, options, observer);
      },
      [this, generation](const AppListResult& result) {
        if (generation != user_generation_) return;
        user_run_.reset();
        // Every label is in place by now, also those whose posts a cut-short load never made.
        if (result.ok && user_list_->count() != static_cast<int>(result.apps.size()))
          Fill(user_list_, result.apps);
        progress_->setRange(0, 1);
        progress_->setValue(0);
        // A blank error becomes "?", so the label still appears: an empty text would hide it. "
        // \n" trims to empty and is shown as "?".
        if (!result.ok) ShowLoadState(user_list_, core::Trim(result.error).empty() ? "?" : result.error);
        // Emitted on failure too, with whatever count the list holds.
        emit ListLoaded(true, user_list_->count());
      });
}

void AppListsPage::LoadSystem() {
  const unsigned generation = ++system_generation_;
  if (system_run_) system_run_->Cancel();
  ClearList(system_list_);
  const std::string serial = ReadySerial();
  // The system list touches neither the progress bar nor loaded_serial_.
  if (serial.empty()) return;
  system_run_ = worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir, serial](const core::RunControl& control) {
        return LoadSystemApps(runner, tool_dir, serial, control);
      },
      [this, generation](const AppListResult& result) {
        if (generation != system_generation_) return;
        system_run_.reset();
        // Filled even when the load failed, with whatever apps the result carries, before the
        // error is shown over it.
        Fill(system_list_, result.apps);
        if (!result.ok) ShowLoadState(system_list_, core::Trim(result.error).empty() ? "?" : result.error);
        emit ListLoaded(false, system_list_->count());
      });
}

void AppListsPage::AppItemClicked(QListWidget* list, int index) {
  // In multi-select mode a click only selects, so nothing is copied or shown.
  if (multi_select_ || index < 0 || index >= list->count()) return;
  const std::string package = PackageOf(list->item(index));
  // A text that is not a valid package name goes no further: no clipboard, no app page, no notice.
  if (!core::IsAndroidPackageName(package)) return;
  ui_.SetClipboardText(package);
  if (show_package_) show_package_(package);
  ui_.ShowTrayNotice({"提示", "已复制到剪贴板！", {}, core::NoticeKind::kInformation, 10});
}

void AppListsPage::ToggleMultiSelect() {
  multi_select_ = !multi_select_;
  const auto mode = multi_select_ ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
  user_list_->setSelectionMode(mode);
  system_list_->setSelectionMode(mode);
  if (multi_select_) {
    ui_.ShowTrayNotice({"提示", "按住Ctrl+鼠标左键以多选！", {}, core::NoticeKind::kInformation, 10});
    multi_button_->setText(U(kCancelCaption));
  } else {
    multi_button_->setText(U(kMultiSelect));
  }
}

void AppListsPage::SelectAll(QListWidget* list, QPushButton* button) {
  // The caption is the toggle state: "select all" selects and turns the caption to cancel,
  // anything else clears.
  if (button->text() == U(kSelectAll)) {
    // Through the selection model, so every item is flagged in single mode too.
    if (list->count() > 0) {
      // One range from row 0 to the last row covers all items in a single call.
      list->selectionModel()->select(
          QItemSelection(list->model()->index(0, 0), list->model()->index(list->count() - 1, 0)),
          QItemSelectionModel::Select);
    }
    button->setText(U(kCancelCaption));
  } else {
    // Clearing also fires itemSelectionChanged, whose handler sets the same caption.
    list->clearSelection();
    button->setText(U(kSelectAll));
  }
}

void AppListsPage::SelectAllUser() { SelectAll(user_list_, select_user_button_); }
void AppListsPage::SelectAllSystem() { SelectAll(system_list_, select_system_button_); }

std::vector<std::string> AppListsPage::SelectedPackages(std::set<std::string>* system) const {
  std::vector<std::string> packages;
  // Emptied first, so only this call's system picks remain.
  system->clear();
  for (QListWidget* list : {user_list_, system_list_}) {
    for (int row = 0; row < list->count(); ++row) {
      if (!list->item(row)->isSelected()) continue;
      packages.push_back(PackageOf(list->item(row)));
      // back() is the package just pushed from this system row.
      if (list == system_list_) system->insert(packages.back());
    }
  }
  return packages;
}

void AppListsPage::BatchUninstall() {
  // A batch already running, or a failed device guard, ends the click here.
  if (batch_running_ || (require_device_ && !require_device_())) return;
  BatchSettings settings;
  const std::vector<std::string> packages = SelectedPackages(&settings.system_apps);
  settings.kind = BatchKind::kUninstall;
  // One warning for the whole batch instead of one box per package in the middle of it.
  if (!settings.system_apps.empty()) {
    if (ui_.MessageBox("该应用为系统应用，请谨慎卸载，否则可能会使手机变砖！是否继续？", "警告",
                       core::mb::kIconWarning | core::mb::kOkCancel) != core::MsgAnswer::kOk)
      return;
    // Removal of system apps is allowed only after the user answers OK.
    settings.allow_system_removal = true;
  }
  RunBatch(std::move(settings), packages, "正在卸载，请稍候...");
}

void AppListsPage::BatchFreeze() {
  if (batch_running_ || (require_device_ && !require_device_())) return;
  BatchSettings settings;
  settings.kind = BatchKind::kFreeze;
  const std::vector<std::string> packages = SelectedPackages(&settings.system_apps);
  RunBatch(std::move(settings), packages, "正在冻结，请稍候...");
}

void AppListsPage::BatchExtract() {
  if (batch_running_ || (require_device_ && !require_device_())) return;
  std::set<std::string> system_apps;
  const std::vector<std::string> packages = SelectedPackages(&system_apps);
  // The folder is asked for before any work starts; an empty answer counts as cancelled.
  const std::string folder = ui_.ChooseFolder("请选择保存目录：");
  if (folder.empty()) {
    ui_.MessageBox("用户取消操作！", "错误", core::mb::kIconError);
    return;
  }
  BatchSettings settings;
  settings.kind = BatchKind::kExtract;
  settings.folder = folder;
  RunBatch(std::move(settings), packages, "正在提取，请稍候...");
}

void AppListsPage::RunBatch(BatchSettings settings, const std::vector<std::string>& packages,
                            const char* caption) {
  settings.tool_dir = globals_.ToolDir;
  // Taken from the current choice as it is, without the ready check the list loads use.
  settings.serial = globals_.Current.Serial();
  batch_running_ = true;
  // Kept off until the finish callback, the other half of the batch_running_ guard.
  for (QPushButton* b : batch_buttons_) b->setEnabled(false);

  auto* run = new shell::ProgressRun(worker_, tab_ != nullptr ? tab_->window() : nullptr);
  run->SetCaption(caption);
  run->AllowCancel();
  // Read now, because settings is captured only by the worker lambda and the finish lambda needs
  // the kind.
  const BatchKind kind = settings.kind;
  // Cancel ends the tool running now, not only the packages still to come.
  run->Start(
      [&runner = runner_, settings, packages](const core::RunControl& control,
                                              const shell::ProgressFeed& feed) {
        const int total = static_cast<int>(packages.size());
        const auto before_each = [&feed, total](int index, const std::string& package) {
          feed.SetStep(index, total, package);
          // Always true. Stopping is left to control, whose cancel also ends the running tool.
          return true;
        };
        return apps::RunBatch(runner, control, settings, packages, before_each);
      },
      [this, kind](const std::vector<BatchOutcome>& outcomes, bool /*cancelled*/) {
        batch_running_ = false;
        for (QPushButton* b : batch_buttons_) b->setEnabled(true);
        ui_.MessageBox(BatchSummaryText(kind, outcomes), "提示", core::mb::kIconInformation);
        // Uninstalled apps leave the lists.
        if (kind == BatchKind::kUninstall) LoadAppLists();
        emit BatchFinished();
      });
}

}  // namespace bw::apps::ui
