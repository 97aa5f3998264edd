/*
 * Remembers the first requested exit code and has Exec return it whether the request came before
 * or during the main loop.
 */
#include "shell/program_exit.h"

#include <QCoreApplication>

namespace bw::shell {

void ProgramExit::Request(int code) {
  if (!requested_) code_ = code;
  requested_ = true;
  QCoreApplication::exit(code);
}

int ProgramExit::Exec() {
  if (requested_) return code_;
  const int code = QCoreApplication::exec();
  return requested_ ? code_ : code;
}

}  // namespace bw::shell
