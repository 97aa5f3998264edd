/*
 * Builds the process tab and drives it. The constructor places a hint, a refresh button and a
 * list. Showing the tab or pressing refresh calls LoadProcessList, which reads the device's
 * process table on the worker and fills one row per app process, storing the package and process
 * names in item roles. A left click on a row asks and then force-stops that package, followed by a
 * fresh listing. A right click copies the package name and passes it to show_package_. The members
 * generation_ and run_ let a newer listing discard an older one, and ending_ allows only one stop
 * at a time.
 */
#include "apps/ui/process_page.h"

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QStyle>

#include "apps/package_ops.h"
#include "apps/process_list.h"
#include "apps/tool_runs.h"
#include "core/adb_commands.h"
#include "core/device_quote.h"
#include "shell/main_window_widgets.h"

namespace bw::apps::ui {

namespace {

// Every visible text here is a UTF-8 literal, so each one goes through fromUtf8 before reaching
// Qt.
QString U(const char* text) { return QString::fromUtf8(text); }

// Both roles sit above Qt::UserRole, so they never overwrite the display, icon or tooltip data of
// a row.
constexpr int kPackageRole = Qt::UserRole + 1;  // the package a process belongs to
constexpr int kProcessRole = Qt::UserRole + 2;  // the process name as listed

}  // namespace

// The services' pointers are dereferenced and kept as references, so each must be non-null and
// outlive the page.
ProcessPage::ProcessPage(QWidget* tab, ProcessPageServices services, QObject* parent)
    : QObject(parent),
      globals_(*services.globals),
      ui_(*services.ui),
      runner_(*services.runner),
      require_device_(std::move(services.require_device)),
      show_package_(std::move(services.show_package)),
      tab_(tab) {
  setObjectName(U("进程页"));
  shell::PlaceLabel(tab, nullptr, U("提示：鼠标左键结束进程，鼠标右键查看应用信息"), QRect(8, 40, 420, 22));
  auto* refresh = shell::PlaceButton(tab, "超级按钮EX14", U("刷新"), QRect(548, 4, 100, 30));
  connect(refresh, &QPushButton::clicked, this, [this] {
    // An unset guard counts as passing, as in the click handler.
    if (!require_device_ || require_device_()) LoadProcessList();
  });
  list_ = shell::Place<QListWidget>(tab, "图标列表框_进程列表", QRect(8, 66, 640, 318));
  // One process a row across the whole width: a grid cell cuts a package name to its first letters.
  list_->setViewMode(QListView::ListMode);
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The row index is passed rather than the item, so EndProcessItem can check it against the
  // current count.
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { EndProcessItem(list_->row(item)); });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // itemAt gives null over empty space, so a right click there does nothing.
    if (QListWidgetItem* item = list_->itemAt(at)) ShowProcessApp(list_->row(item));
  });
  // The filter on the tab is what delivers its Show events to eventFilter.
  tab->installEventFilter(this);
}

ProcessPage::~ProcessPage() {
  // The filter is removed first, so the tab cannot call into a page that is being destroyed.
  if (tab_ != nullptr) tab_->removeEventFilter(this);
  worker_.Shutdown();
}

bool ProcessPage::eventFilter(QObject* watched, QEvent* event) {
  // Showing the tab reloads only when a device is ready, and it never runs the device guard with
  // its prompts, unlike the refresh button.
  if (watched == tab_ && event->type() == QEvent::Show && !ReadySerial().empty()) LoadProcessList();
  return QObject::eventFilter(watched, event);
}

std::string ProcessPage::ReadySerial() const {
  const core::DeviceChoice device = globals_.Current.Get();
  // A device that is not ready yields an empty serial, which every caller treats as having no
  // device.
  return device.ready() ? device.serial : std::string();
}

void ProcessPage::LoadProcessList() {
  // The generation is raised before anything else. For example, if listing 1 is still running when
  // refresh starts listing 2, the reply of listing 1 compares 1 with 2 and is dropped.
  const unsigned generation = ++generation_;
  if (run_) run_->Cancel();
  // The rows are cleared even when no device is ready, so rows of an earlier device do not linger.
  list_->clear();
  const std::string serial = ReadySerial();
  if (serial.empty()) return;
  run_ = worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir, serial](const core::RunControl& control) {
        const ToolRun run =
            RunUnder(runner, AdbProcessTable(tool_dir, serial), WithLimit(control, kDeviceCallLimit));
        // Parsing happens on the worker, and only the finished vector crosses to the UI thread.
        return ParseAppProcesses(run.text);
      },
      [this, generation](const std::vector<AppProcess>& processes) {
        if (generation != generation_) return;
        // The token is dropped only by the current listing, because an outdated reply returned
        // above.
        run_.reset();
        const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        for (const AppProcess& process : processes) {
          // Each item is parented to list_, so the list owns it and clear() deletes it.
          auto* item = new QListWidgetItem(icon, QString::fromStdString(ProcessItemText(process)), list_);
          item->setData(kPackageRole, QString::fromStdString(PackageOfProcessItem(process.name)));
          item->setData(kProcessRole, QString::fromStdString(process.name));
          item->setToolTip(QString::fromStdString(process.name + "（" + process.user + "）"));
        }
        emit ProcessListLoaded(list_->count());
      });
}

void ProcessPage::EndProcessItem(int index) {
  // ending_ refuses a second click while a question is open or a stop is still running.
  if (ending_ || index < 0 || index >= list_->count()) return;
  if (require_device_ && !require_device_()) return;
  const QListWidgetItem* item = list_->item(index);
  const std::string name = item->data(kPackageRole).toString().toStdString();
  if (!core::IsAndroidPackageName(name)) {
    ui_.MessageBox("非法的软件包名！", "错误", core::mb::kIconError);
    return;
  }
  // A click is easily made by mistake, and ending an app loses what it had not saved.
  const std::string process = item->data(kProcessRole).toString().toStdString();
  const std::string serial = ReadySerial();
  // The flag is set before the modal box, because the box's event loop can still deliver clicks to
  // the list.
  ending_ = true;
  const core::MsgAnswer answer =
      ui_.MessageBox("确定要结束应用 " + name + " 吗？\n进程：" + process + "\n该应用未保存的内容将会丢失。",
                     "询问", core::mb::kIconQuestion | core::mb::kYesNo);
  // The device may have changed while the question was open: the answer was about the other one.
  if (answer != core::MsgAnswer::kYes || serial.empty() || ReadySerial() != serial) {
    ending_ = false;
    return;
  }
  worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir, serial, name](const core::RunControl& control) {
        return RunUnder(runner, core::AdbForceStop(tool_dir, serial, name),
                        WithLimit(control, kDeviceCallLimit));
      },
      [this, name](const ToolRun& run) {
        // The flag is cleared before any box, and the list is reloaded whatever the outcome, so
        // the rows match the device again.
        ending_ = false;
        if (!run.completed || OutputShowsFailure(run.text, {name})) {
          ui_.MessageBox("结束应用失败，ADB返回错误日志：\n" + run.Log(), "错误", core::mb::kIconError);
        } else {
          ui_.MessageBox("已结束应用 " + name, "提示", core::mb::kIconInformation);
        }
        emit ProcessEnded();
        LoadProcessList();
      });
}

void ProcessPage::ShowProcessApp(int index) {
  if (index < 0 || index >= list_->count()) return;
  const std::string name = list_->item(index)->data(kPackageRole).toString().toStdString();
  // A bad name is ignored silently here, whereas a left click shows an error for it.
  if (!core::IsAndroidPackageName(name)) return;
  // The name is copied before show_package_ runs, so the tray notice about the clipboard is true
  // whatever that callback does.
  ui_.SetClipboardText(name);
  if (show_package_) show_package_(name);
  ui_.ShowTrayNotice({"提示", "已复制到剪贴板！", {}, core::NoticeKind::kInformation, 10});
}

}  // namespace bw::apps::ui
