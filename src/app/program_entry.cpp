#include "app/program_entry.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/areas.h"
#include "app/close_roads.h"
#include "app/quick_install_start.h"
#include "appearance/ui/desktop.h"
#include "apps/ui/quick_install_window.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/startup.h"
#include "net/web_client.h"
#include "platform/program_lock.h"
#include "shell/input_window.h"
#include "shell/main_window.h"
#include "shell/main_window_widgets.h"
#include "shell/program_exit.h"
#include "shell/qt_user_interaction.h"

namespace bw::app {

namespace {

void ExitCleanup() { core::SetUiEventHook({}); }

}  // namespace

int ProgramEntry(int argc, char** argv) {
  const core::RunLayout layout = core::ResolveRunLayout();
  // Held until the program ends, so the updater waits for every running copy before it replaces files.
  platform::ProgramRunLock run_lock(layout.run_dir);
  if (run_lock.HandOverInterruptedUpdate()) return 0;

  QApplication app(argc, argv);
  app.setApplicationName("Bridgewick");
  app.setQuitOnLastWindowClosed(true);
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  shell::LoadQtTranslations();

  core::Globals globals;
  core::InitGlobals(globals);

  // Calls that must still block on this thread keep the windows painted while they wait.
  core::SetUiEventHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  core::StartUp(globals, layout, std::move(args));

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
  // A start-up hook may have ended the program already (the risk notice's "disable").
  if (!program_exit.requested()) first_window->show();

  const int exit_code = program_exit.Exec();
  first_window.reset();
  device.reset();
  ExitCleanup();
  return exit_code;
}

}  // namespace bw::app
