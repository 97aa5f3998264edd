/*
 * Builds and runs the frameless main window. The constructor checks the injected context and lets
 * each area registration record its pages, tabs, hooks and handlers in registry_. It then builds
 * the frame and hands each registered page and tools tab its widget to fill. Create runs the
 * start-up hooks in stage order, holds the device-stage hooks until the start gate reports open,
 * and installs the drop target. Closing goes once through CloseProgram: closing hooks, child runs,
 * the adb servers started here, then the exit service.
 */
#include "shell/main_window.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "core/adb_server_start.h"
#include "core/run_control.h"
#include "core/settings.h"
#include "core/tool_versions.h"
#include "shell/easing_timer.h"
#include "shell/home_icons.h"
#include "shell/main_window_widgets.h"

namespace bw::shell {
namespace {

// Hands files dropped anywhere on the window to the window's handler.
class DropTarget : public QObject {
 public:
  // The filter is parented to the window, so it lives as long as the window's children.
  DropTarget(MainWindow* window) : QObject(window), window_(window) {
    setObjectName(QString::fromUtf8("拖放对象_拖入文件"));
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Accepting the enter and move events is what lets the later Drop arrive. A drag with no local
    // file falls through unaccepted.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* drag = static_cast<QDropEvent*>(event);
      if (!FirstLocalFile(drag->mimeData()).isEmpty()) {
        drag->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString path = FirstLocalFile(drop->mimeData());
      if (!path.isEmpty()) {
        drop->acceptProposedAction();
        // Only the first local file of the drop is passed on; other URLs are ignored.
        window_->OnFileDropped(path);
        return true;
      }
    }
    return false;
  }

 private:
  static QString FirstLocalFile(const QMimeData* data) {
    if (data == nullptr) return {};
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
  }

  MainWindow* window_;
};

// Pressing on a title-like label moves the window: through the window manager where it offers that,
// otherwise by following the mouse.
class MoveHandle : public QObject {
 public:
  explicit MoveHandle(QWidget* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      QWindow* handle = window_->windowHandle();
      // startSystemMove returns false where the window manager offers no move; only then does the
      // filter follow the mouse itself. offset_ keeps the grabbed point under the cursor.
      dragging_ = handle == nullptr || !handle->startSystemMove();
      offset_ = mouse->globalPosition().toPoint() - window_->frameGeometry().topLeft();
    } else if (event->type() == QEvent::MouseMove && dragging_) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->buttons() & Qt::LeftButton) window_->move(mouse->globalPosition().toPoint() - offset_);
    } else if (event->type() == QEvent::MouseButtonRelease) {
      dragging_ = false;
    }
    // The filter never consumes the event, so the label still gets it.
    return false;
  }

 private:
  QWidget* window_;
  bool dragging_ = false;
  QPoint offset_;
};

// The grace given to the child runs between the polite stop and the kill.
constexpr std::chrono::milliseconds kCloseGrace{300};
// A server that does not answer its kill-server in this time is left: the close never waits on a hang.
constexpr std::chrono::milliseconds kServerEndDeadline{1000};

// A string_view need not end in a null, so its size is passed explicitly.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      context_(std::move(services.context)),
      animators_(std::move(services.animators)),
      areas_(std::move(services.areas)) {
  // The check runs before any widget is built, so a missing service throws with nothing half made.
  if (const std::string missing = context_.Missing(); !missing.empty()) {
    throw std::invalid_argument("main window built without its " + missing);
  }
  if (!animators_) animators_ = MakePageAnimators();

  setObjectName(QString::fromUtf8("窗口"));
  setWindowTitle(Q(core::kMainWindowCaption));
  setFixedSize(800, 480);
  setWindowIcon(QIcon(DrawHomeIcon(HomeIcon::kDriver, QColor(0x2e, 0x8b, 0xff))));
  mover_ = new MoveHandle(this);
  device_facts_ = new DeviceFacts(this);
  // The order matters here. The registry must hold the areas' pages before BuildFrame counts them,
  // and BuildAreas fills widgets that BuildFrame created.
  RegisterAreas();
  BuildFrame();
  BuildAreas();
  ConnectNavigation();
}

MainWindow::~MainWindow() {
  // The installer belongs to a page that goes with the children, after this body.
  apk_installer_ = nullptr;
  // StopBackgroundWork does nothing if CloseProgram already ran it. Otherwise the closing hooks
  // run here, before the children are destroyed.
  StopBackgroundWork();
}

void MainWindow::BuildFrame() {
  background_ = Place<QWidget>(this, "主窗口", QRect(0, 0, 800, 480));
  background_->setAttribute(Qt::WA_StyledBackground);
  background_->setStyleSheet(DarkSkinStyleSheet());

  pages_ = Place<QStackedWidget>(background_, "主选择夹", QRect(0, 0, 800, 480));
  int page_count = kMainPageCount;
  // Pages are also made up to the highest registered id, so Page(id) exists when BuildAreas checks
  // that id and builds into it.
  for (const PageSpec& entry : registry_.pages()) page_count = std::max(page_count, entry.id + 1);
  for (int i = 0; i < page_count; ++i) {
    auto* page = new QWidget(pages_);
    page->setObjectName(QString::fromUtf8("主选择夹_页%1").arg(i));
    pages_->addWidget(page);
  }
  BuildHomePage(pages_->widget(kHomePage));
  BuildToolsPage(pages_->widget(kToolsPage));

  auto* back = PlaceButton(background_, "按钮_返回按钮", QString::fromUtf8("‹ 返回"), QRect(0, 0, 64, 32));
  back->setProperty("bwClass", "titleBar");
  // The back button starts hidden; its opacity effect is in place for the navigation code.
  back->setGraphicsEffect(new QGraphicsOpacityEffect(back));
  back->hide();
  back_button_ = back;
  auto* minimise = PlaceButton(background_, "最小化", QString::fromUtf8("—"), QRect(736, 0, 32, 32));
  auto* close = PlaceButton(background_, "关闭", QString::fromUtf8("✕"), QRect(768, 0, 32, 32));
  for (QPushButton* button : {minimise, close}) button->setProperty("bwClass", "titleBar");
  auto* version = Place<PlateLabel>(background_, "标签EX36", QRect(560, 456, 232, 20));
  version->setProperty("bwClass", "version");
  version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The clock is created stopped here; CloseProgram stops it.
  clock_ = new QTimer(this);
  clock_->setObjectName(QString::fromUtf8("时钟1"));
}

void MainWindow::RegisterAreas() {
  for (const AreaRegistration& area : areas_) area(*this, context_, registry_);
}

void MainWindow::BuildAreas() {
  for (const ToolsTabSpec& tab : registry_.tabs()) {
    QWidget* widget = ToolsTab(tab.index);
    // A tab index the tools page did not create stops the build instead of being skipped.
    if (widget == nullptr) throw std::invalid_argument("no tools tab " + std::to_string(tab.index));
    widget->setWindowTitle(QString::fromUtf8(tab.caption));
    if (auto* title = widget->findChild<QLabel*>(QString::fromUtf8("标签_工具页标题"))) {
      title->setText(QString::fromUtf8(tab.caption));
    }
    if (tab.build) tab.build(widget);
  }
  for (const PageSpec& entry : registry_.pages()) {
    if (entry.id <= kHomePage || entry.id >= kMainPageCount || entry.id == kToolsPage) {
      throw std::invalid_argument("page " + std::to_string(entry.id) + " belongs to the frame");
    }
    // emplace keeps the first spec and reports false on a repeated id, which becomes an error.
    if (!page_specs_.emplace(entry.id, entry).second) {
      throw std::invalid_argument("page " + std::to_string(entry.id) + " registered twice");
    }
    if (entry.build) entry.build(pages_->widget(entry.id));
  }
  // Raised over the pages the areas just filled.
  back_button_->raise();
  Control<QWidget>("最小化")->raise();
  Control<QWidget>("关闭")->raise();
}

void MainWindow::Create(bool start_threads) {
  Control<QLabel>("标签EX36")->setText(Q(core::kProgramVersion));
  core::TrayNoticeRequest notice;
  notice.title = "提示";
  notice.text = "正在初始化ADB服务";
  notice.kind = core::NoticeKind::kInformation;
  notice.timeout_seconds = 10;
  ui().ShowTrayNotice(notice);
  // rand is seeded once at creation, before any hook runs.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  start_threads_ = start_threads;
  constexpr int kAfterGate = static_cast<int>(StartStage::kGate) + 1;
  constexpr int kHeld = static_cast<int>(StartStage::kDevices);
  // Hooks of the stages up to and including the gate run now, synchronously.
  for (const auto& hook : registry_.CreatedHooks(0, kAfterGate)) hook(start_threads);
  if (registry_.start_gate()) {
    // The gate may answer after the window is gone; the QPointer turns that answer into a no-op.
    QPointer<MainWindow> self(this);
    registry_.start_gate()(start_threads, [self] {
      if (self == nullptr) return;
      // An answer that comes before the middle stages have run only marks the gate open. held_due_
      // is still false then, so RunHeldHooks waits.
      self->gate_open_ = true;
      self->RunHeldHooks();
    });
  } else {
    gate_open_ = true;
  }
  // A box the tool stage opens keeps events running: the gate may open meanwhile, but device work still
  // waits for the stages before it.
  for (const auto& hook : registry_.CreatedHooks(kAfterGate, kHeld)) hook(start_threads);
  // This marks the earlier stages done. If the gate has already opened, the device stage runs now;
  // otherwise it runs when the gate's callback comes.
  held_due_ = true;
  RunHeldHooks();
  ApplyHomePage();
  setAcceptDrops(true);
  // The guard stops a second Create from installing a second filter.
  if (drop_target_ == nullptr) {
    drop_target_ = new DropTarget(this);
    installEventFilter(drop_target_);
  }
}

void MainWindow::RunHeldHooks() {
  // Four conditions must all hold: the gate is open, the earlier stages are done, the hooks have
  // not run yet, and no close is under way. If closing starts first, the device hooks never run.
  if (!gate_open_ || !held_due_ || held_ran_ || closing_) return;
  // The flag is set before the hooks run, so a hook that re-enters cannot start them twice.
  held_ran_ = true;
  for (const auto& hook : registry_.CreatedHooks(static_cast<int>(StartStage::kDevices)))
    hook(start_threads_);
}

void MainWindow::ApplyHomePage() {
  const auto& lines = globals().OptionLines;
  // kHomePageLine counts from 1, so a value of 5 needs at least five lines and reads lines[4]. Too
  // few lines leave the value empty, and the home page stays shown.
  const std::string value =
      lines.size() >= core::kHomePageLine ? core::OptionValue(lines[core::kHomePageLine - 1]) : std::string();
  if (value == "1") {
    ShowBackButton();
    SelectPage(kToolsPage);
  } else if (value == "2" && page_specs_.count(kStoreHomePage) != 0) {
    ShowBackButton();
    SelectPage(kStoreHomePage);
  }
}

int MainWindow::CurrentPage() const { return pages_->currentIndex(); }

void MainWindow::SelectPage(int page) { pages_->setCurrentIndex(page); }

void MainWindow::SelectToolsTab(int tab) { tools_tabs_->setCurrentIndex(tab); }

void MainWindow::ShowToolsTab(int tab) {
  SelectToolsTab(tab);
  if (const auto row = entry_rows_.find(tab); row != entry_rows_.end()) {
    // The list's signals are blocked while its row is set, so the highlight emits no row change. A
    // tab with no entry in entry_rows_ leaves the highlight as it was.
    const QSignalBlocker quiet(tools_list_);
    tools_list_->setCurrentRow(row->second);
  }
}

std::vector<QLabel*> MainWindow::home_tile_pictures() const {
  std::vector<QLabel*> pictures;
  for (const char* tile : {"设备按钮", "工具按钮", "设置按钮", "关于按钮"}) {
    auto* widget = Control<QWidget>(tile);
    QLabel* picture = widget != nullptr ? widget->findChild<QLabel*>() : nullptr;
    // Each tile's first QLabel child is taken as its picture. A missing tile or label throws.
    if (picture == nullptr) throw std::logic_error("a home tile has no picture");
    pictures.push_back(picture);
  }
  return pictures;
}

void MainWindow::AddMoveHandle(QWidget* handle) {
  // Every handle shares the one MoveHandle filter; a null handle is ignored.
  if (handle != nullptr) handle->installEventFilter(mover_);
}

QWidget* MainWindow::Page(int page) const { return pages_->widget(page); }

QWidget* MainWindow::ToolsTab(int tab) const { return tools_tabs_->widget(tab); }

void MainWindow::StopBackgroundWork() {
  // closing_ makes the hooks run once, whether they are reached from CloseProgram or from the
  // destructor.
  if (closing_) return;
  closing_ = true;
  for (const auto& hook : registry_.closing_hooks()) hook();
}

void MainWindow::CloseProgram() {
  // close_started_ makes any later request return at once.
  if (close_started_) return;
  close_started_ = true;
  clock_->stop();
  // The window is hidden first, so it disappears before the waits below.
  background_->hide();
  hide();
  StopBackgroundWork();
  // Children that ignore the polite request are killed after the grace, so no hung tool holds the exit.
  core::ShutdownAllRuns(kCloseGrace);
  // After the children: no run of ours can start a server again once it is asked to end. On a thread of its
  // own, so the wait (bounded by the deadline) does not pump events into areas that have already stopped.
  std::thread([this] {
    core::EndAdbServersStartedHere(runner(), context_.tool_dir(), kServerEndDeadline);
  }).join();
  // Exit code 0 goes to the exit-program service.
  EndProgram(0);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  CloseProgram();
  // The event is accepted after the close sequence has started. CloseProgram's guard keeps a later
  // close from repeating it.
  event->accept();
}

bool MainWindow::RequireDevice() {
  // An area's guard, when one is set, decides alone; otherwise the device service's current state
  // must report ready.
  if (device_guard_) return device_guard_();
  return context_.device->Get().ready();
}

void MainWindow::OnFileDropped(const QString& path) {
  // With no handler registered, a dropped file is still accepted by the filter and then ignored.
  if (registry_.drop_handler()) registry_.drop_handler()(path);
}

std::unique_ptr<MainWindow> CreateMainWindow(MainWindowServices services, bool start_threads) {
  // The window is built and then its creation handler runs with start_threads. If either step
  // throws, the unique_ptr frees the window.
  auto window = std::make_unique<MainWindow>(std::move(services));
  window->Create(start_threads);
  return window;
}

}  // namespace bw::shell
