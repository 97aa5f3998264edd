// The roads out of the program besides a window's own close (the close button, the window manager's
// close): the system's polite requests to end (SIGTERM, SIGINT, SIGHUP) and a quit of the application
// that did not pass through the window (the end of the desktop session). Each takes the close sequence of
// the window in front (the quick-install window, then the main window), so no child of ours and no adb
// server we started is left behind.
#pragma once

#include <functional>

class QObject;

namespace bw::shell {
class MainWindow;
}

namespace bw::app {

// From now on the system's requests to end call close on the UI thread, while owner lives; a later call
// takes the road over. Once no owner is left a request just quits the application. The request watcher is
// installed once per process.
void CloseOnTerminationRequest(QObject* owner, std::function<void()> close);

// Wires both roads to window->CloseProgram(); once the window is gone they just let the program end.
void CloseOnEveryRoadOut(shell::MainWindow* window);

}  // namespace bw::app
