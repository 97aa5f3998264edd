// The process entry: start-up, the first window (main window without arguments, the quick-install window
// with any argument), the message loop and the clean-up at exit.
#pragma once

namespace bw::core::ui {

// Runs the whole program; returns the process exit code (0).
int ProgramEntry(int argc, char** argv);

}  // namespace bw::core::ui
