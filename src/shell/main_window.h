// The main window 窗口: 800 × 480, no system title bar, every feature as a page of the hidden-tab page stack
// 主选择夹, pages changed by sliding their content with the page animators. The window owns the frame (home
// tiles, tools page with its choice list and tab stack, back and title buttons); the areas registered with it
// fill the pages and tabs. Controls carry the product's names as objectName; Control<T>(name) finds them.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/page_animators.h"
#include "shell/area.h"

class QLabel;
class QStackedWidget;
class QTimer;

namespace bw::shell {

// What the window is given instead of fetching it: the context its areas share, the areas, and the ways the
// program ends, so tests can watch them happen.
struct MainWindowServices {
  AreaContext context;
  std::vector<AreaRegistration> areas;
  // The page animators; default: seven animators on Qt timers.
  std::unique_ptr<core::PageAnimators> animators;
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Registers the areas and builds every page. Throws std::invalid_argument when the context misses a
  // service: a forgotten injection must not quietly fall back to a real process or network client.
  explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The creation handler: settings (through the areas' hooks), start-up notice, the drop target and the
  // background threads. With start_threads false nothing runs in the background (tests start what they need).
  void Create(bool start_threads = true);

  template <typename T>
  T* Control(const char* name) const {
    return findChild<T*>(QString::fromUtf8(name));
  }

  const AreaContext& context() const { return context_; }
  core::Globals& globals() const { return *context_.globals; }
  core::UserInteraction& ui() const { return *context_.ui; }
  core::CommandRunner& runner() const { return *context_.runner; }
  core::PageAnimators& animators() const { return *animators_; }

  int CurrentPage() const;
  void SelectPage(int page);
  void SelectToolsTab(int tab);
  QWidget* Page(int page) const;
  QWidget* ToolsTab(int tab) const;
  // 标签_设备_所有工具, the tools page's title.
  QLabel* tools_title() const { return tools_title_; }

  // The device guard every device operation calls first: true when a device that can answer is current;
  // otherwise the user is told why and shown the devices page. The device area installs it.
  bool RequireDevice();
  void SetDeviceGuard(std::function<bool()> guard) { device_guard_ = std::move(guard); }
  // The installation other areas install through; null until the area that owns it has built it.
  ApkInstaller* apk_installer() const { return apk_installer_; }
  void SetApkInstaller(ApkInstaller* installer) { apk_installer_ = installer; }

  // Navigation (navigation.cpp). SlideFromHome runs `then` once the tiles are out, before its page slide.
  void SlideFromHome(int target, const std::function<void()>& then = {});
  void SlideHomeIn();
  void ShowBackButton();
  void GoBack();
  // Shows the back button and brings a page in the way its area slides it in (or just selects it).
  void OpenPage(int page);
  void SlideToolsIn();
  void LayoutToolsPage();
  void OpenToolsFromHome();
  // Moves widget's left edge from `from` to `to` on animator `animator`; a busy animator puts it there at
  // once.
  void StartSlide(int animator, QWidget* widget, int from, int to, int duration_ms,
                  std::function<void()> done = {}, int interval_ms = 10);

  // The close sequence, once however often it is asked for: the areas stop their work, every child the
  // program started is ended (one that ignores SIGTERM is killed after a short grace), then the adb server
  // the program's own adb started, if it did; the program ends. An adb or fastboot another program started
  // is never signalled. Never waits on a hung tool. The window manager's close takes this road too.
  void CloseProgram();
  // Runs the areas' closing hooks once: they end their background work without waiting on a tool.
  void StopBackgroundWork();

  // The file-dropped handler: hands the path to the area that registered for dropped files.
  void OnFileDropped(const QString& path);

  // Ends the program with an exit code (the exit-program service).
  void EndProgram(int code) { context_.exit_program(code); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildFrame();
  void BuildHomePage(QWidget* page);
  void BuildToolsPage(QWidget* page);
  void BuildAreas();
  void ConnectNavigation();
  void WatchMoveHandles();
  void ApplyHomePage();

  AreaContext context_;
  std::unique_ptr<core::PageAnimators> animators_;
  std::vector<AreaRegistration> areas_;
  AreaRegistry registry_;
  std::map<int, PageSpec> page_specs_;
  std::function<bool()> device_guard_;
  ApkInstaller* apk_installer_ = nullptr;

  QStackedWidget* pages_ = nullptr;       // 主选择夹
  QStackedWidget* tools_tabs_ = nullptr;  // 选择夹_工具
  QWidget* background_ = nullptr;         // 主窗口
  QWidget* back_button_ = nullptr;        // 按钮_返回按钮
  QLabel* tools_title_ = nullptr;         // 标签_设备_所有工具
  QTimer* clock_ = nullptr;               // 时钟1
  QObject* drop_target_ = nullptr;        // 拖放对象_拖入文件

  bool closing_ = false;
  bool close_started_ = false;
};

// Makes the main window and runs its creation handler; the caller shows it.
std::unique_ptr<MainWindow> CreateMainWindow(MainWindowServices services, bool start_threads = true);

}  // namespace bw::shell
