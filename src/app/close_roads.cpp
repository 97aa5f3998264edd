#include "app/close_roads.h"

#include <QCoreApplication>
#include <QPointer>
#include <utility>

#include "platform/termination.h"
#include "shell/main_window.h"

namespace bw::app {

namespace {

// The window that answers the next request. Read and written on the UI thread only.
struct Road {
  QPointer<QObject> owner;
  std::function<void()> close;
};

Road& CurrentRoad() {
  static Road road;
  return road;
}

void TakeRequest() {
  const Road& road = CurrentRoad();
  if (road.owner && road.close) {
    road.close();
  } else {
    QCoreApplication::quit();
  }
}

}  // namespace

void CloseOnTerminationRequest(QObject* owner, std::function<void()> close) {
  CurrentRoad() = Road{owner, std::move(close)};
  platform::OnTerminationRequest([] {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // The request arrives on a thread of its own; the windows belong to the UI thread.
    QMetaObject::invokeMethod(app, &TakeRequest, Qt::QueuedConnection);
  });
}

void CloseOnEveryRoadOut(shell::MainWindow* window) {
  QPointer<shell::MainWindow> guard(window);
  CloseOnTerminationRequest(window, [guard] {
    if (guard) guard->CloseProgram();
  });
  // Reached after the event loop has ended; a close already under way makes this a no-op.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
                   [window] { window->CloseProgram(); });
}

}  // namespace bw::app
