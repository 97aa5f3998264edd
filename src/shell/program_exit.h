// The program's exit. QCoreApplication::exit ends only the loops running at the time: asked while start-up
// still runs (a box a start-up hook opened keeps events going before the main loop starts), it would be
// forgotten and the process would stay without a window. The request is remembered instead.
#pragma once

namespace bw::shell {

class ProgramExit {
 public:
  // Ends every running event loop and remembers the code for a main loop not started yet.
  void Request(int code);
  bool requested() const { return requested_; }
  // The main loop, unless an exit was asked for already: then its code at once.
  int Exec();

 private:
  bool requested_ = false;
  int code_ = 0;
};

}  // namespace bw::shell
