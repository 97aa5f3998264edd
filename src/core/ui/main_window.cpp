/*
 * Frameless 800×480 main window that builds the stacked pages and title-bar buttons, wires a
 * DeviceListController to its controls, and runs background work. The constructor fills a default
 * for any service the caller left empty, then builds the frame, navigation and move handles.
 * Create then loads the settings, installs the drop filter and, when asked, starts the probe
 * thread and the device watcher. The probe thread posts the version caption back to the window's
 * thread, then runs the adb server until StopBackgroundWork stops it. CreateMainWindow keeps the
 * order of constructor first, then Create.
 */
#include "core/ui/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <ctime>

#include "appearance/ui/easing_timer.h"
#include "core/adb_commands.h"
#include "core/tool_versions.h"
#include "core/ui/about_page.h"
#include "core/ui/home_icons.h"
#include "core/ui/main_window_widgets.h"
#include "core/ui/settings_page.h"
#include "device/ui/device_list_controller.h"
#include "online/ui/input_window.h"
#include "platform/user_processes.h"

namespace bw::core::ui {
namespace {

// Hands files dropped anywhere on the window to the window's handler.
class DropTarget : public QObject {
 public:
  // The window is the QObject parent, so it owns the filter.
  DropTarget(MainWindow* window) : QObject(window), window_(window) {
    setObjectName(QString::fromUtf8("拖放对象_拖入文件"));
  }

 protected:
  // Drag enter and move are accepted only when a local file is among the URLs, so drags that carry
  // only web links are refused. Returning true consumes the event; every other event passes on.
  bool eventFilter(QObject*, QEvent* event) override {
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
        window_->OnFileDropped(path);
        return true;
      }
    }
    return false;
  }

 private:
  // Only the first local-file URL counts; the rest are ignored, and null mime data gives an empty
  // string.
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
  // This filter always returns false, so the watched label still gets every mouse event.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      QWindow* handle = window_->windowHandle();
      // Manual dragging is used only when there is no native window, or when the window manager
      // refuses a system move. The offset from the frame's top-left corner keeps the grab point
      // under the cursor.
      dragging_ = handle == nullptr || !handle->startSystemMove();
      offset_ = mouse->globalPosition().toPoint() - window_->frameGeometry().topLeft();
    } else if (event->type() == QEvent::MouseMove && dragging_) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The button test stops the follow when the left button is no longer held, even if the
      // release was missed.
      if (mouse->buttons() & Qt::LeftButton) window_->move(mouse->globalPosition().toPoint() - offset_);
    } else if (event->type() == QEvent::MouseButtonRelease) {
      dragging_ = false;
    }
    return false;
  }

 private:
  QWidget* window_;
  bool dragging_ = false;
  QPoint offset_;
};

// The explicit length lets views that are not null-terminated convert correctly.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      globals_(services.globals),
      ui_(services.ui),
      runner_(services.runner != nullptr ? services.runner : &DefaultRunner()),
      exit_program_(std::move(services.exit_program)),
      end_user_tool_processes_(std::move(services.end_user_tool_processes)),
      input_prompt_(std::move(services.input_prompt)),
      blur_window_(std::move(services.blur_window)),
      animators_(std::move(services.animators)) {
  // Defaults for empty services: exit through QCoreApplication::exit, ending the user's adb and
  // fastboot processes, the input window, no blur (false), and the appearance page animators.
  if (!exit_program_) exit_program_ = [](int code) { QCoreApplication::exit(code); };
  if (!end_user_tool_processes_) {
    end_user_tool_processes_ = [] { platform::EndCurrentUserProcessesNamed({"adb", "fastboot"}); };
  }
  if (!input_prompt_) {
    input_prompt_ = [this](const std::string& prompt, bool masked, std::string* answer) {
      return online::ui::RunInputWindow(prompt, masked, *ui_, this, answer);
    };
  }
  if (!blur_window_) blur_window_ = [](QWidget*) { return false; };
  if (!animators_) animators_ = appearance::ui::MakePageAnimators();

  setObjectName(QString::fromUtf8("窗口"));
  setWindowTitle(Q(kMainWindowCaption));
  // Fixed at 800×480, the same size as the background and page rectangles built in BuildFrame.
  setFixedSize(800, 480);
  setWindowIcon(QIcon(DrawHomeIcon(HomeIcon::kDriver, QColor(0x2e, 0x8b, 0xff))));
  BuildFrame();
  ConnectNavigation();
  WatchMoveHandles();
}

MainWindow::~MainWindow() {
  // Background work is stopped before the controller is deleted. Deleting it removes it from this
  // window's children, so the QWidget destructor does not delete it a second time.
  StopBackgroundWork();
  delete devices_;  // before the controls it fills
  devices_ = nullptr;
}

void MainWindow::BuildFrame() {
  background_ = Place<QWidget>(this, "主窗口", QRect(0, 0, 800, 480));
  background_->setAttribute(Qt::WA_StyledBackground);
  background_->setStyleSheet(DarkSkinStyleSheet());

  pages_ = Place<QStackedWidget>(background_, "主选择夹", QRect(0, 0, 800, 480));
  // Page i sits at stack index i, so the page constants double as indices for the Build calls
  // below.
  for (int i = 0; i < kMainPageCount; ++i) {
    auto* page = new QWidget(pages_);
    page->setObjectName(QString::fromUtf8("主选择夹_页%1").arg(i));
    pages_->addWidget(page);
  }
  BuildHomePage(pages_->widget(kHomePage));
  BuildDevicesPage(pages_->widget(kDevicesPage));
  BuildWirelessPage(pages_->widget(kWirelessPage));
  BuildToolsPage(pages_->widget(kToolsPage));
  settings_page_ = new SettingsPage(this, pages_->widget(kSettingsPage));
  about_page_ = new AboutPage(this, pages_->widget(kAboutPage), input_prompt_);
  BuildLaterPages();

  // The back button starts hidden. Its opacity effect is the one OnFileDropped resets to fully
  // opaque.
  auto* back = PlaceButton(background_, "按钮_返回按钮", QString::fromUtf8("‹ 返回"), QRect(0, 0, 64, 32));
  back->setProperty("bwClass", "titleBar");
  back->setGraphicsEffect(new QGraphicsOpacityEffect(back));
  back->hide();
  back_button_ = back;
  auto* minimise = PlaceButton(background_, "最小化", QString::fromUtf8("—"), QRect(736, 0, 32, 32));
  auto* close = PlaceButton(background_, "关闭", QString::fromUtf8("✕"), QRect(768, 0, 32, 32));
  for (QPushButton* button : {minimise, close}) button->setProperty("bwClass", "titleBar");
  auto* version = PlaceLabel(background_, "标签EX36", {}, QRect(560, 456, 232, 20), "version");
  version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  clock_ = new QTimer(this);
  clock_->setObjectName(QString::fromUtf8("时钟1"));

  // These controls come from the pages built above and are fetched by their object names.
  device::ui::DevicePageControls controls{Control<QListWidget>("设备列表"), Control<QLabel>("当前设备"),
                                          Control<QLabel>("标签_设备_所有工具"),
                                          Control<QComboBox>("组合框_小设备选择")};
  device::ui::DevicePageHooks hooks;
  // Both hooks show the back button before sliding to their page.
  hooks.show_devices_page = [this] {
    ShowBackButton();
    SlideToDevicesPage();
  };
  hooks.show_tools_page = [this] {
    ShowBackButton();
    SlideToolsIn();
  };
  devices_ = new device::ui::DeviceListController(*globals_, *ui_, *runner_, controls, std::move(hooks), this);
}

void MainWindow::Create(bool start_threads) {
  // Starting the thread first lets the version probe run while the rest of Create continues. That
  // thread then stays inside the adb server run.
  if (start_threads) probe_thread_ = std::thread([this] { ProbeToolVersions(); });
  // This label shows only the program's own version; the full caption goes to the about page's
  // label.
  Control<QLabel>("标签EX36")->setText(Q(kProgramVersion));
  TrayNoticeRequest notice;
  notice.title = "提示";
  notice.text = "正在初始化ADB服务";
  notice.kind = NoticeKind::kInformation;
  notice.timeout_seconds = 10;
  ui_->ShowTrayNotice(notice);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Load gets a callback that tries to blur this window and returns the saved home-page choice.
  ApplyHomePage(settings_page_->Load([this] { return blur_window_(this); }));
  if (CurrentPage() == kToolsPage) ShowBackButton();
  setAcceptDrops(true);
  // The null test keeps a second Create call from installing a second filter.
  if (drop_target_ == nullptr) {
    drop_target_ = new DropTarget(this);
    installEventFilter(drop_target_);
  }
  if (start_threads) {
    devices_->StartDeviceWatcher();
    devices_->RefreshDeviceListAsync();
  }
}

void MainWindow::ApplyHomePage(int home_page) {
  // 1 means the tools page and 2 the store home page; any other value leaves the current page as
  // it is.
  if (home_page == 1) {
    ShowBackButton();
    SelectPage(kToolsPage);
  } else if (home_page == 2) {
    ShowBackButton();
    SelectPage(kStoreHomePage);
  }
}

void MainWindow::ProbeToolVersions() {
  const std::string caption = VersionCaption(ProbeVersions(*runner_, globals_->ToolDir));
  // Runs on the probe thread. The caption is copied into the lambda, and the queued call sets the
  // label on the window's own thread.
  QMetaObject::invokeMethod(
      this, [this, caption] { Control<QLabel>("标签_关于_程序版本")->setText(QString::fromStdString(caption)); },
      Qt::QueuedConnection);
  // The adb server in the foreground, as our child, until it ends or the program closes.
  adb_server_.Run(AdbNodaemonServer(globals_->ToolDir), {});
}

int MainWindow::CurrentPage() const { return pages_->currentIndex(); }

void MainWindow::SelectPage(int page) { pages_->setCurrentIndex(page); }

void MainWindow::SelectToolsTab(int tab) { tools_tabs_->setCurrentIndex(tab); }

void MainWindow::StopBackgroundWork() {
  // Stopping the server first lets the probe thread, which is blocked in adb_server_.Run, return
  // before the join.
  adb_server_.Stop();
  if (devices_ != nullptr) devices_->Shutdown();
  if (probe_thread_.joinable()) probe_thread_.join();
}

void MainWindow::CloseProgram() {
  // The window is hidden before the waits in StopBackgroundWork, then leftover adb and fastboot
  // processes are ended and the program exits with 0.
  clock_->stop();
  background_->hide();
  hide();
  StopBackgroundWork();
  end_user_tool_processes_();
  exit_program_(0);
}

void MainWindow::OnFileDropped(const QString& path) {
  // The dropped path goes into the install box, and the window switches to tools tab 1 and list
  // row 1 with the back button fully visible.
  Control<QLineEdit>("编辑框_应用_安装")->setText(path);
  SelectPage(kToolsPage);
  SelectToolsTab(1);
  Control<QListWidget>("工具选择")->setCurrentRow(1);
  back_button_->show();
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(back_button_->graphicsEffect())) {
    effect->setOpacity(1.0);
  }
}

void MainWindow::WatchMoveHandles() {
  auto* mover = new MoveHandle(this);
  // Names not found are skipped, and one shared MoveHandle, owned by the window, serves every
  // label.
  for (const char* name : {"标签_设备_所有工具", "标签_检查更新_标题", "标签EX24", "图片框_关于_logo"}) {
    if (QWidget* handle = Control<QWidget>(name)) handle->installEventFilter(mover);
  }
}

std::unique_ptr<MainWindow> CreateMainWindow(MainWindowServices services, bool start_threads) {
  auto window = std::make_unique<MainWindow>(std::move(services));
  window->Create(start_threads);
  return window;
}

}  // namespace bw::core::ui
