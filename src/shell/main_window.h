// The main window 窗口: 800 × 480, no system title bar, every feature as a page of the hidden-tab page stack
// 主选择夹, pages changed by sliding their content with the page animators. The window owns the frame (home
// tiles, tools page with its choice list and tab stack, back and title buttons); the areas registered with it
// fill the pages and tabs and see the window only as its Frame. Controls carry the product's names as
// objectName (for tests and skins); Control<T>(name) finds them.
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
#include "shell/frame.h"

class QLabel;
class QListWidget;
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

// Where the tab stack of the tools page stands beside the list.
inline constexpr int kToolsTabsLeft = 136;
inline constexpr int kToolsTabsWidth = 664;

class MainWindow : public QWidget, public Frame {
  Q_OBJECT

 public:
  // Registers the areas and builds every page. Throws std::invalid_argument when the context misses a
  // service: a forgotten injection must not quietly fall back to a real process or network client.
  explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The creation handler: settings (through the areas' hooks), start-up notice, the drop target and the
  // background threads. With start_threads false nothing runs in the background (tests start what they need).
  // The hooks of the device stage and after run once the start gate opens, which may be after this returns.
  void Create(bool start_threads = true);
  // Whether start-up has run its course: every hook ran once the gate opened, or the program closed first.
  bool StartSettled() const { return held_ran_ || close_started_; }

  template <typename T>
  T* Control(const char* name) const {
    return findChild<T*>(QString::fromUtf8(name));
  }

  QWidget* widget() override { return this; }
  const AreaContext& context() const override { return context_; }
  core::Globals& globals() const { return *context_.globals; }
  core::UserInteraction& ui() const { return *context_.ui; }
  core::CommandRunner& runner() const { return *context_.runner; }
  core::PageAnimators& animators() const { return *animators_; }

  int CurrentPage() const override;
  void SelectPage(int page) override;
  // Only the tab stack; ShowToolsTab also highlights its list entry (or the entry of the tab it is under).
  void SelectToolsTab(int tab);
  void ShowToolsTab(int tab) override;
  QWidget* Page(int page) const;
  QWidget* ToolsTab(int tab) const;

  DeviceFacts& device_facts() override { return *device_facts_; }
  QWidget* background() const override { return background_; }
  QLabel* tools_title() const override { return tools_title_; }
  QLabel* home_quote() const override { return home_quote_; }
  std::vector<QLabel*> home_tile_pictures() const override;
  void AddMoveHandle(QWidget* handle) override;

  bool RequireDevice() override;
  void SetDeviceGuard(std::function<bool()> guard) override { device_guard_ = std::move(guard); }
  ApkInstaller* apk_installer() const override { return apk_installer_; }
  void SetApkInstaller(ApkInstaller* installer) override { apk_installer_ = installer; }

  // Navigation (navigation.cpp). SlideFromHome runs `then` once the tiles are out, before its page slide.
  void SlideFromHome(int target, const std::function<void()>& then = {});
  void SlideHomeIn();
  void ShowBackButton() override;
  void GoBack();
  void OpenPage(int page) override;
  void SlideToolsIn() override;
  // The list and the tab stack for the current device: the fastboot tab alone, centred and whole, while a
  // fastboot device is current; otherwise the list and the tab its highlighted entry names.
  void LayoutToolsPage();
  void OpenToolsFromHome();
  void StartSlide(int animator, QWidget* widget, int from, int to, int duration_ms,
                  std::function<void()> done = {}, int interval_ms = 10) override;

  // The close sequence, once however often it is asked for: the areas stop their work, every child the
  // program started is ended (one that ignores SIGTERM is killed after a short grace), then the adb server
  // the program's own adb started, if it did; the program ends. An adb or fastboot another program started
  // is never signalled. Never waits on a hung tool. The window manager's close takes this road too.
  void CloseProgram() override;
  // Runs the areas' closing hooks once: they end their background work without waiting on a tool.
  void StopBackgroundWork();

  // The file-dropped handler: hands the path to the area that registered for dropped files.
  void OnFileDropped(const QString& path);

  // Ends the program with an exit code (the exit-program service).
  void EndProgram(int code) { context_.exit_program(code); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void RegisterAreas();
  void BuildFrame();
  void BuildHomePage(QWidget* page);
  void BuildToolsPage(QWidget* page);
  void BuildAreas();
  void ConnectNavigation();
  void ApplyHomePage();
  // The hooks the start gate held, once: when the gate has opened and the hooks before them have run.
  void RunHeldHooks();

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
  QLabel* home_quote_ = nullptr;          // 标签_一言
  QListWidget* tools_list_ = nullptr;     // 工具选择
  int fastboot_tab_ = -1;
  bool fastboot_layout_ = false;   // the fastboot tab is shown alone for the current device
  std::map<int, int> entry_rows_;  // tab → the row of 工具选择 highlighted while it shows
  QObject* mover_ = nullptr;
  DeviceFacts* device_facts_ = nullptr;
  QTimer* clock_ = nullptr;         // 时钟1
  QObject* drop_target_ = nullptr;  // 拖放对象_拖入文件

  bool closing_ = false;
  bool close_started_ = false;
  bool start_threads_ = true;
  bool gate_open_ = false;
  bool held_due_ = false;
  bool held_ran_ = false;
};

// Makes the main window and runs its creation handler; the caller shows it.
std::unique_ptr<MainWindow> CreateMainWindow(MainWindowServices services, bool start_threads = true);

}  // namespace bw::shell
