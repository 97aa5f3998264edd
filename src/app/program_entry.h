// The process entry: start-up, the first window (main window without arguments, the quick-install window
// with any argument), the message loop and the clean-up at exit.
#pragma once

namespace bw::app {

// Runs the whole program; returns the exit code the program ended with, for the OS.
int ProgramEntry(int argc, char** argv);

}  // namespace bw::app
