// The main window 窗口: 800 × 480, no system title bar, every feature as a page of the hidden-tab page stack
// 主选择夹, pages changed by sliding their content with the page animators. Controls carry the product's
// names as objectName; Control<T>(name) finds them.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "appearance/page_animators.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/stoppable_process.h"
#include "core/user_interaction.h"

class QLabel;
class QStackedWidget;
class QTimer;

namespace bw::device::ui {
class DeviceListController;
}

namespace bw::core::ui {

class SettingsPage;
class AboutPage;

// Indexes of the pages of 主选择夹.
enum MainPage : int {
  kHomePage = 0,
  kDevicesPage = 1,
  kWirelessPage = 2,
  kToolsPage = 3,
  kSettingsPage = 4,
  kAboutPage = 5,
  kUpdatePage = 6,
  kExtensionStorePage = 7,
  kExtensionDetailsPage = 8,
  kStoreHomePage = 9,
  kAppDetailsPage = 10,
  kAppListPage = 11,
  kAppCategoriesPage = 12,
};
inline constexpr int kMainPageCount = 13;
inline constexpr int kToolsTabCount = 10;
inline constexpr int kFastbootToolsTab = 8;

// What the window is given instead of fetching it: the shared state, the user-interaction service, the
// runner, and the ways the program ends, so tests can watch them happen.
struct MainWindowServices {
  Globals* globals = nullptr;
  UserInteraction* ui = nullptr;
  CommandRunner* runner = nullptr;  // null = DefaultRunner()
  // Ends the program with an exit code; default: leave the event loop with that code.
  std::function<void(int)> exit_program;
  // Ends the user's own adb and fastboot processes at close; default: the platform's by-id ending.
  std::function<void()> end_user_tool_processes;
  // The generic input prompt (prompt, masked) → answer, false when closed without OK; default: the input
  // window.
  std::function<bool(const std::string&, bool, std::string*)> input_prompt;
  // The desktop blur behind the window; true when it took effect. Default: not available.
  std::function<bool(QWidget*)> blur_window;
  // The page animators; default: seven animators on Qt timers.
  std::unique_ptr<appearance::PageAnimators> animators;
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The creation handler: settings, start-up notice, the drop target and the background threads. With
  // start_threads false nothing runs in the background (tests start what they need).
  void Create(bool start_threads = true);

  template <typename T>
  T* Control(const char* name) const {
    return findChild<T*>(QString::fromUtf8(name));
  }

  Globals& globals() const { return *globals_; }
  UserInteraction& ui() const { return *ui_; }
  CommandRunner& runner() const { return *runner_; }
  appearance::PageAnimators& animators() const { return *animators_; }
  device::ui::DeviceListController& devices() const { return *devices_; }
  SettingsPage& settings_page() const { return *settings_page_; }

  int CurrentPage() const;
  void SelectPage(int page);
  void SelectToolsTab(int tab);

  // Navigation (navigation.cpp). SlideFromHome runs `then` once the tiles are out, before its page slide.
  void SlideFromHome(int target, const std::function<void()>& then = {});
  void SlideHomeIn();
  void ShowBackButton();
  void GoBack();
  void LayoutToolsPage();
  void OpenToolsFromHome();
  void OpenStoreHome();
  void OpenWireless();
  // The page app details go back to (kept by the app store).
  void SetAppDetailsOrigin(int page) { app_details_origin_ = page; }

  // The close sequence: ends what the program started, then the user's adb and fastboot, then the program.
  void CloseProgram();
  // Ends the background children (foreground adb server, watcher) by their ids and waits for the threads.
  void StopBackgroundWork();

  // The file-dropped handler: the path goes to the install box of the tools page.
  void OnFileDropped(const QString& path);

  // Ends the program the way the settings and close handlers do (the exit-program service).
  void EndProgram(int code) { exit_program_(code); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFrame();
  void BuildHomePage(QWidget* page);
  void BuildDevicesPage(QWidget* page);
  void BuildWirelessPage(QWidget* page);
  void BuildToolsPage(QWidget* page);
  void BuildLaterPages();
  void ConnectNavigation();
  void WatchMoveHandles();
  void ApplyHomePage(int home_page);
  void ProbeToolVersions();
  void SlidePageOne();
  void SlideToDevicesPage();
  void SlideToolsIn();
  void StartSlide(int animator, QWidget* widget, int from, int to, int duration_ms,
                  std::function<void()> done = {}, int interval_ms = 10);

  Globals* globals_;
  UserInteraction* ui_;
  CommandRunner* runner_;
  std::function<void(int)> exit_program_;
  std::function<void()> end_user_tool_processes_;
  std::function<bool(const std::string&, bool, std::string*)> input_prompt_;
  std::function<bool(QWidget*)> blur_window_;
  std::unique_ptr<appearance::PageAnimators> animators_;

  QStackedWidget* pages_ = nullptr;        // 主选择夹
  QStackedWidget* tools_tabs_ = nullptr;   // 选择夹_工具
  QWidget* background_ = nullptr;          // 主窗口
  QWidget* back_button_ = nullptr;         // 按钮_返回按钮
  QTimer* clock_ = nullptr;                // 时钟1
  device::ui::DeviceListController* devices_ = nullptr;
  SettingsPage* settings_page_ = nullptr;
  AboutPage* about_page_ = nullptr;
  QObject* drop_target_ = nullptr;         // 拖放对象_拖入文件

  int app_details_origin_ = kStoreHomePage;
  StoppableProcess adb_server_;
  std::thread probe_thread_;
};

// Makes the main window and runs its creation handler; the caller shows it.
std::unique_ptr<MainWindow> CreateMainWindow(MainWindowServices services, bool start_threads = true);

}  // namespace bw::core::ui
