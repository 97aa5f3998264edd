/*
 * Turns any value into exactly one word for the device's shell, and checks Android package names.
 * Both rest on ASCII-only character tests, so no byte of a UTF-8 sequence ever counts as safe or
 * as a name character.
 */
#include "core/device_quote.h"

namespace bw::core {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Characters no POSIX shell treats specially inside a word.
bool IsShellSafe(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

}  // namespace

std::string QuoteForDeviceShell(std::string_view value) {
  // An empty value starts as not bare, so it becomes '' rather than a bare empty word, which the
  // shell would drop.
  bool bare = !value.empty();
  for (char c : value) {
    if (!IsShellSafe(c)) {
      bare = false;
      break;
    }
  }
  if (bare) return std::string(value);
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote and reopens it, e.g. it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

bool IsAndroidPackageName(std::string_view name) {
  // The framework's own package: listed among the system apps, the one name without a dot.
  if (name == "android") return true;
  int segments = 0;
  size_t pos = 0;
  while (true) {
    size_t dot = name.find('.', pos);
    std::string_view segment =
        name.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    // A leading, trailing or doubled dot gives an empty segment here, so ".a.b", "a.b." and "a..b"
    // fail.
    if (segment.empty() || !IsAsciiLetter(segment.front())) return false;
    for (char c : segment) {
      if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') return false;
    }
    ++segments;
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  // For example, "com.example" counts 2 segments and passes, while "example" counts 1 and fails.
  return segments >= 2;
}

}  // namespace bw::core
