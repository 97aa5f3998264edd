// How a feature area plugs into the shell: the context every page factory is given, and the registration of
// pages, tools tabs, the dropped-file handler and the hooks that run at start and at close. The shell never
// names an area; src/app/ registers each of them once.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/command_runner.h"
#include "core/current_device.h"
#include "core/globals.h"
#include "core/user_interaction.h"

class QWidget;

namespace bw::net {
class WebClient;
}

namespace bw::shell {

class Frame;

// Indexes of the pages of 主选择夹. The numbering is the frame's: an area registers the page it fills.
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
// The frame makes as many pages as the highest registered id needs; these are the ids in use.
inline constexpr int kMainPageCount = 13;
// Tabs of the tools page another area leads to.
inline constexpr int kFastbootToolsTab = 8;

// The Qt face of the current device: the same value, with a signal on the UI thread whenever it changes.
class CurrentDeviceSignal : public QObject {
  Q_OBJECT

 public:
  explicit CurrentDeviceSignal(core::CurrentDevice& device, QObject* parent = nullptr);
  ~CurrentDeviceSignal() override;
  core::DeviceChoice Get() const { return device_.Get(); }
  core::CurrentDevice& value() const { return device_; }

 signals:
  void changed();

 private:
  core::CurrentDevice& device_;
};

// The screen values the information tab read of the current device, as the screen tab shows them.
struct ScreenReading {
  std::string resolution;
  std::string current_dpi;
  std::string default_dpi;
  int slider_minimum = 50;
  int slider_maximum = 200;
  int slider_position = 50;
};

// What one tab learns of the current device that other tabs show: the area that reads it publishes, the
// areas that show it listen. Signals on the UI thread.
class DeviceFacts : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void screenRead(const bw::shell::ScreenReading& screen);
  // The device is a watch whose package installer the installation must switch off (or not).
  void watchModeChanged(bool on);
  // The device could not be read: lists of its apps shown elsewhere no longer hold.
  void deviceUnreadable();
};

// Installs one APK file the way the program shows an installation (progress window, watch mode, the closing
// message), one at a time. The area that owns the installation offers it through the frame, so another area
// installs the same way without knowing its pages.
class ApkInstaller {
 public:
  virtual ~ApkInstaller() = default;
  virtual bool Installing() const = 0;
  // Starts installing apk_path on serial; false, with nothing started, while another installation runs.
  // done runs on the UI thread once the outcome has been shown.
  virtual bool Install(const std::string& serial, const std::string& apk_path,
                       std::function<void()> done) = 0;
};

// The generic input prompt (prompt, masked) → answer; false when closed without OK.
using InputPrompt = std::function<bool(const std::string& prompt, bool masked, std::string* answer)>;

// What every page factory is given. Built once in src/app/; every pointer is set (a missing one is a
// construction error, see Validate).
struct AreaContext {
  core::Globals* globals = nullptr;
  core::UserInteraction* ui = nullptr;
  core::CommandRunner* runner = nullptr;
  net::WebClient* web = nullptr;
  CurrentDeviceSignal* device = nullptr;
  InputPrompt input_prompt;
  // The desktop blur behind the window; true when it took effect.
  std::function<bool(QWidget*)> blur_window;
  // Ends the program with an exit code (the close sequence's last step).
  std::function<void(int)> exit_program;

  // The run and tool folders (set by start-up before any page is built).
  const std::string& run_dir() const { return globals->RunDir; }
  const std::string& tool_dir() const { return globals->ToolDir; }

  // Empty when complete; otherwise names what is missing.
  std::string Missing() const;
};

// A page of 主选择夹 filled by an area.
struct PageSpec {
  int id = kHomePage;
  // Where the back button leads from this page; ignored when `back` is set.
  int back_target = kHomePage;
  // A back step of the area's own (a slide, or a target it remembers).
  std::function<void()> back;
  // Brings the page into view when it is opened from the home tiles (slides); empty = just select it.
  std::function<void()> slide_in;
  // Builds the page's controls into `page` (already named 主选择夹_页N) and wires them.
  std::function<void(QWidget* page)> build;
};

// A tab of the tools page's 选择夹_工具.
struct ToolsTabSpec {
  int index = 0;
  const char* caption = "";
  // Builds the tab's controls into `tab` (titled, with its panel); may be empty for a tab still to come.
  std::function<void(QWidget* tab)> build;
  // Its entry in the tools list 工具选择 (entries in tab order); null for a tab reached from another tab.
  const char* entry = nullptr;
  // The one tab shown, without the list, while the current device is in fastboot mode.
  bool fastboot_mode = false;
  // For a tab without an entry: the tab whose entry stays highlighted while this one shows (-1: none).
  int under = -1;
};

// The sections of the settings page other areas add rows to.
enum class SettingsSection : int { kBasic = 0, kLook = 1, kTools = 2, kAdvanced = 3 };

// A row an area adds to the settings page: built into its section at `top` (the row's own y), in the order
// of `order` within the section, below the settings page's own rows.
struct SettingsRowSpec {
  SettingsSection section = SettingsSection::kBasic;
  int order = 0;
  int height = 40;
  std::function<void(QWidget* section, int top)> build;
};

// When an area's start-up hook runs: the stages run in this order, and within a stage in registration order.
enum class StartStage : int {
  kReadSettings = 0,  // the settings file is read into the globals; every later hook sees it
  kLook,              // the theme, before anything is shown
  kGate,              // the risk notice, which may end the program before any device work
  kTools,             // the tool package the devices need
  kDevices,           // the device list and the connection made at start
  kPages,             // everything else
};
inline constexpr int kStartStageCount = 6;

// What an area registers. Areas register before the window is built; pages and tabs are built in
// registration order.
class AreaRegistry {
 public:
  void AddPage(PageSpec entry) { pages_.push_back(std::move(entry)); }
  void AddToolsTab(ToolsTabSpec entry) { tabs_.push_back(std::move(entry)); }
  // The handler of files dropped on the window (one; a later one replaces it).
  void SetDropHandler(std::function<void(const QString& path)> handler) { drop_ = std::move(handler); }
  // Adds a row to a section of the settings page; the rows are built with that page.
  void AddSettingsRow(SettingsRowSpec row) { settings_rows_.push_back(std::move(row)); }
  // Runs once the window is built, at its stage, with start_threads as given to Create.
  void OnCreated(StartStage stage, std::function<void(bool start_threads)> hook) {
    created_.emplace_back(stage, std::move(hook));
  }
  void OnCreated(std::function<void(bool start_threads)> hook) {
    OnCreated(StartStage::kPages, std::move(hook));
  }
  // The start gate (one; a later one replaces it) runs at the gate stage and is handed `open`: the hooks of
  // the device stage and after wait until it is called, so the window can show while an answer that may
  // forbid device work is still on its way. Never calling it (the program ends) leaves them unrun.
  using StartGate = std::function<void(bool start_threads, std::function<void()> open)>;
  void SetStartGate(StartGate gate) { gate_ = std::move(gate); }
  const StartGate& start_gate() const { return gate_; }
  // Runs first in the close sequence, before the window's own children are ended: an area stops its
  // background work here. Must not wait on a tool.
  void OnClosing(std::function<void()> hook) { closing_.push_back(std::move(hook)); }
  // Runs when the user opens the tools page from its home tile, as the page starts to come in.
  void OnToolsOpened(std::function<void()> hook) { tools_opened_.push_back(std::move(hook)); }

  const std::vector<PageSpec>& pages() const { return pages_; }
  const std::vector<ToolsTabSpec>& tabs() const { return tabs_; }
  const std::function<void(const QString&)>& drop_handler() const { return drop_; }
  // The rows of one section, in their order.
  std::vector<SettingsRowSpec> SettingsRows(SettingsSection section) const;
  // The start-up hooks of the stages from `from` up to before `until`, in the order they run.
  std::vector<std::function<void(bool)>> CreatedHooks(int from = 0, int until = kStartStageCount) const;
  const std::vector<std::function<void()>>& closing_hooks() const { return closing_; }
  const std::vector<std::function<void()>>& tools_opened_hooks() const { return tools_opened_; }

 private:
  std::vector<PageSpec> pages_;
  std::vector<ToolsTabSpec> tabs_;
  std::function<void(const QString&)> drop_;
  std::vector<SettingsRowSpec> settings_rows_;
  std::vector<std::pair<StartStage, std::function<void(bool)>>> created_;
  StartGate gate_;
  std::vector<std::function<void()>> closing_;
  std::vector<std::function<void()>> tools_opened_;
};

// An area's registration: given the frame of the window being built, the context and the registry. Called
// once, before the pages are built. The registry lives as long as the window.
using AreaRegistration =
    std::function<void(Frame& frame, const AreaContext& context, AreaRegistry& registry)>;

}  // namespace bw::shell
