#include "core/command.h"

#include "core/device_quote.h"

namespace bw::core {

// A display line follows the same POSIX word rules as the device shell.
std::string ShellQuote(const std::string& word) { return QuoteForDeviceShell(word); }

std::string Command::ToString() const {
  std::string line = ShellQuote(program);
  for (const std::string& arg : args) {
    line += ' ';
    line += ShellQuote(arg);
  }
  return line;
}

}  // namespace bw::core
