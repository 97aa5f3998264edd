#include "core/ui/program_entry.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "apps/ui/app_page.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/startup.h"
#include "core/ui/main_window.h"
#include "core/ui/qt_user_interaction.h"
#include "device/ui/device_list_controller.h"
#include "platform/termination.h"

namespace bw::core::ui {

namespace {

// Stands in for a first window whose own features are not there yet.
std::unique_ptr<QWidget> PlainWindow(const QString& caption, const QString& text) {
  auto window = std::make_unique<QWidget>();
  window->setWindowTitle(caption);
  window->resize(800, 480);
  auto* layout = new QVBoxLayout(window.get());
  auto* label = new QLabel(text, window.get());
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
  return window;
}

void ExitCleanup() { SetUiEventHook({}); }

}  // namespace

int ProgramEntry(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Bridgewick");
  app.setQuitOnLastWindowClosed(true);

  Globals globals;
  InitGlobals(globals);

  // Tool calls made on this thread keep the windows painted while they wait.
  SetUiEventHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  StartUp(globals, ResolveRunDir(), std::move(args));

  std::unique_ptr<QtUserInteraction> interaction;  // outlives the first window
  std::unique_ptr<QWidget> first_window;
  if (globals.CommandLineArgs.empty()) {
    interaction = std::make_unique<QtUserInteraction>();
    MainWindowServices services;
    services.globals = &globals;
    services.ui = interaction.get();
    auto window = std::make_unique<MainWindow>(std::move(services));
    interaction->SetOwner(window.get());
    window->Create();
    apps::ui::AttachAppPage(*window);
    // StartUp's own refresh; it returns at once while the window's first one runs.
    window->devices().RefreshDeviceListAsync();
    first_window = std::move(window);
  } else {
    first_window = PlainWindow("APK信息解析快装", QString::fromStdString(globals.CommandLineArgs.front()));
  }
  first_window->show();

  // A polite request to end (logout, kill) takes the same road as the close button.
  QPointer<QWidget> window_guard(first_window.get());
  platform::OnTerminationRequest([window_guard] {
    QCoreApplication* app_instance = QCoreApplication::instance();
    if (app_instance == nullptr) return;
    QMetaObject::invokeMethod(
        app_instance,
        [window_guard] {
          if (auto* main_window = qobject_cast<MainWindow*>(window_guard.data())) {
            main_window->CloseProgram();
          } else {
            QCoreApplication::quit();
          }
        },
        Qt::QueuedConnection);
  });

  app.exec();
  first_window.reset();
  ExitCleanup();
  return 0;
}

}  // namespace bw::core::ui
