#include "core/command.h"

namespace bw::core {
namespace {

bool IsBareWordChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '_': case '.': case '/': case ':': case '=': case '@': case '%': case '+': case ',': case '-':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string ShellQuote(const std::string& word) {
  bool bare = !word.empty();
  for (char c : word) bare = bare && IsBareWordChar(c);
  if (bare) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string Command::ToString() const {
  std::string line = ShellQuote(program);
  for (const std::string& arg : args) {
    line += ' ';
    line += ShellQuote(arg);
  }
  return line;
}

}  // namespace bw::core
