/*
 * Parses the numbers typed into the density and size boxes and spots failure text in a `wm`
 * answer; both are plain checks on strings, one before a call is sent and one on what it answered.
 */
#include "input/input_commands.h"

#include "core/text.h"

namespace bw::input {

std::optional<int> ParseBoxNumber(std::string_view text, int min, int max) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The six-character cap keeps value * 10 well inside an int; "0012" reads 12, while "-5" or "1
  // 2" fail at the digit check.
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

bool WmFailed(std::string_view output) {
  // Lower-casing first lets "Error", "ERROR" and "error:" all match one sign.
  const std::string lower = core::AsciiLower(output);
  for (std::string_view sign : {"error", "exception", "not found", "usage:", "unknown", "offline",
                                "no devices", "permission denial"}) {
    if (lower.find(sign) != std::string::npos) return true;
  }
  return false;
}

}  // namespace bw::input
