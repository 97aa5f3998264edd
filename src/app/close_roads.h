// The roads out of the program besides the window's own close (the close button, the window manager's
// close): the system's polite requests to end (SIGTERM, SIGINT, SIGHUP) and a quit of the application
// that did not pass through the window (the end of the desktop session). Each takes the main window's
// close sequence, so no child of ours and no adb server we started is left behind.
#pragma once

namespace bw::shell {
class MainWindow;
}

namespace bw::app {

// Wires both roads to window->CloseProgram(); once the window is gone they just let the program end.
// The request watcher is installed once per process: a later call wires the quit road only.
void CloseOnEveryRoadOut(shell::MainWindow* window);

}  // namespace bw::app
