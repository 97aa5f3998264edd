#include "app/program_entry.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/areas.h"
#include "app/close_roads.h"
#include "app/program_args.h"
#include "app/quick_install_start.h"
#include "app/single_window.h"
#include "appearance/ui/desktop.h"
#include "apps/ui/quick_install_window.h"
#include "core/adb_server_start.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/startup.h"
#include "net/web_client.h"
#include "platform/instances.h"
#include "platform/program_lock.h"
#include "shell/input_window.h"
#include "shell/main_window.h"
#include "shell/main_window_widgets.h"
#include "shell/program_exit.h"
#include "shell/qt_user_interaction.h"

namespace bw::app {

namespace {

void ExitCleanup() {
  core::SetUiEventHook({});
  core::ShareAdbServersStartedHere({});
}

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int ProgramEntry(int argc, char** argv) {
  std::vector<std::string> given;
  for (int i = 1; i < argc; ++i) given.emplace_back(argv[i]);
  ProgramArgs program_args = ParseProgramArgs(given);
  // Answered on the terminal before anything is opened or written.
  if (program_args.version || program_args.help) {
    Print(program_args.help ? HelpText() : VersionText());
    return 0;
  }

  const core::RunLayout layout = core::ResolveRunLayout();
  // Held until the program ends, so the updater waits for every running copy before it replaces files.
  platform::ProgramRunLock run_lock(layout.run_dir);
  if (run_lock.HandOverInterruptedUpdate()) return 0;

  QApplication app(argc, argv);
  app.setApplicationName("Bridgewick");
  // The window finds its desktop entry (icon and name in docks and task switchers, Wayland's app id).
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.bridgewick.Bridgewick"));
  app.setQuitOnLastWindowClosed(true);
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  shell::LoadQtTranslations();

  // Copies of the program the user runs side by side: one main window, shared adb servers.
  const std::string runtime_folder = platform::RuntimeFolder();
  const QString window_socket = MainWindowSocketPath(runtime_folder);
  const bool plain_start = program_args.rest.empty() && !program_args.new_window;
  if (plain_start && RaiseRunningMainWindow(window_socket)) return 0;
  platform::InstanceRecord instance(runtime_folder);
  if (instance.held()) {
    core::ShareAdbServersStartedHere(
        {runtime_folder + "/adb-servers", [&instance] { return instance.OthersRunning(); }});
  }

  core::Globals globals;
  core::InitGlobals(globals);

  // Calls that must still block on this thread keep the windows painted while they wait.
  core::SetUiEventHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });

  core::StartUp(globals, layout, std::move(program_args.rest));

  std::unique_ptr<shell::QtUserInteraction> interaction;  // outlives the first window
  std::unique_ptr<shell::CurrentDeviceSignal> device;
  std::unique_ptr<shell::MainWindow> first_window;
  shell::ProgramExit program_exit;
  // A file argument opens the quick-install window; its 启动主程序 leads on to the main window.
  if (!globals.CommandLineArgs.empty()) {
    shell::QtUserInteraction quick_ui;
    const apps::ui::QuickInstallEnd end = RunQuickInstall(globals, quick_ui, core::DefaultRunner());
    if (end != apps::ui::QuickInstallEnd::kOpenMainWindow) {
      ExitCleanup();
      return end == apps::ui::QuickInstallEnd::kInvalidApk ? 1 : 0;
    }
    if (!program_args.new_window && RaiseRunningMainWindow(window_socket)) {
      ExitCleanup();
      return 0;
    }
  }
  {
    interaction = std::make_unique<shell::QtUserInteraction>();
    device = std::make_unique<shell::CurrentDeviceSignal>(globals.Current);
    shell::MainWindowServices services;
    services.context.globals = &globals;
    services.context.ui = interaction.get();
    services.context.runner = &core::DefaultRunner();
    services.context.web = &net::DefaultWebClient();
    services.context.device = device.get();
    services.context.exit_program = [&program_exit](int code) { program_exit.Request(code); };
    services.context.blur_window = [&globals](QWidget* window) {
      return appearance::ui::BlurWindow(window, globals.RunDir) != 0;
    };
    shell::QtUserInteraction* ui = interaction.get();
    services.context.input_prompt = [ui](const std::string& prompt, bool masked, std::string* answer) {
      return shell::RunInputWindow(prompt, masked, *ui, QApplication::activeWindow(), answer);
    };
    services.areas = AllAreas();
    auto window = std::make_unique<shell::MainWindow>(std::move(services));
    interaction->SetOwner(window.get());
    // Before the creation handler starts the first children.
    CloseOnEveryRoadOut(window.get());
    window->Create();
    first_window = std::move(window);
  }
  MainWindowBeacon beacon;
  // A start-up hook may have ended the program already (the risk notice's "disable").
  if (!program_exit.requested()) {
    first_window->show();
    shell::MainWindow* shown = first_window.get();
    QObject::connect(&beacon, &MainWindowBeacon::RaiseRequested, shown, [shown] {
      shown->showNormal();
      shown->raise();
      shown->activateWindow();
    });
    // A window opened with --new-window beside an open one leaves the socket to the first.
    beacon.Listen(window_socket);
  }

  const int exit_code = program_exit.Exec();
  first_window.reset();
  device.reset();
  ExitCleanup();
  return exit_code;
}

}  // namespace bw::app
