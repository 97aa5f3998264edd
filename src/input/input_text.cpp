/*
 * Prepares text for the device's `input text` and judges from a run's result whether typing
 * failed.
 */
#include "input/input_text.h"

namespace bw::input {

std::optional<std::string> EscapeForInputText(std::string_view text) {
  // Checked before escaping, since a typed "%s" would come out as a space.
  if (text.find("%s") != std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Tab, newline and every byte of a multi-byte UTF-8 character land here, so the whole text is
    // refused.
    if (byte < 0x20 || byte >= 0x7F) return std::nullopt;
    if (c == ' ') {
      out += "%s";
    } else {
      out += c;
    }
  }
  return out;
}

bool TypingFailed(const core::CommandResult& result) {
  if (!result.started()) return true;
  // "rror" matches both "error" and "Error" without lower-casing.
  return result.output.find("rror") != std::string::npos ||
         result.output.find("Exception") != std::string::npos ||
         result.output.find("not found") != std::string::npos;
}

}  // namespace bw::input
