#include "app/close_roads.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/termination.h"
#include "shell/main_window.h"

namespace bw::app {

void CloseOnEveryRoadOut(shell::MainWindow* window) {
  QPointer<shell::MainWindow> guard(window);
  platform::OnTerminationRequest([guard] {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // The request arrives on a thread of its own; the window belongs to the UI thread.
    QMetaObject::invokeMethod(
        app,
        [guard] {
          if (guard) {
            guard->CloseProgram();
          } else {
            QCoreApplication::quit();
          }
        },
        Qt::QueuedConnection);
  });
  // Reached after the event loop has ended; a close already under way makes this a no-op.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
                   [window] { window->CloseProgram(); });
}

}  // namespace bw::app
