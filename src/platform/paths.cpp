/*
 * Implements the path rules of both flavours with plain character tests, so either flavour can be
 * checked on any system; nothing here touches the file system.
 */
#include "platform/paths.h"

namespace bw::platform {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsDirSeparator(char c, PathFlavor flavor) {
  return c == '/' || (flavor == PathFlavor::kWindows && c == '\\');
}

char PreferredDirSeparator(PathFlavor flavor) { return flavor == PathFlavor::kWindows ? '\\' : '/'; }

char SearchPathSeparator(PathFlavor flavor) { return flavor == PathFlavor::kWindows ? ';' : ':'; }

bool IsAbsolutePath(std::string_view path, PathFlavor flavor) {
  if (flavor == PathFlavor::kPosix) return !path.empty() && path.front() == '/';
  // Drive form: a letter, a colon, then a separator, so "C:x" is not absolute.
  if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsDirSeparator(path[2], flavor))
    return true;
  // Share form: two separators followed by a non-separator, so "\\host" passes but "\\\x" does
  // not.
  return path.size() >= 3 && IsDirSeparator(path[0], flavor) && IsDirSeparator(path[1], flavor) &&
         !IsDirSeparator(path[2], flavor);
}

std::vector<std::string> SplitSearchPath(std::string_view value, PathFlavor flavor) {
  std::vector<std::string> entries;
  const char separator = SearchPathSeparator(flavor);
  size_t start = 0;
  // start = end + 1 moves past value.size() once the last entry is taken, which ends the loop.
  while (start <= value.size()) {
    size_t end = value.find(separator, start);
    if (end == std::string_view::npos) end = value.size();
    // Empty entries are skipped, so "a::b:" gives {"a", "b"}.
    if (end > start) entries.emplace_back(value.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string ExecutableName(std::string_view tool, PathFlavor flavor) {
  std::string name(tool);
  if (flavor == PathFlavor::kPosix) return name;
  constexpr std::string_view kSuffix = ".exe";
  // The name must be longer than ".exe", so ".exe" alone becomes ".exe.exe"; the match ignores
  // case, so "Tool.EXE" is kept as is.
  bool has_suffix = name.size() > kSuffix.size();
  for (size_t i = 0; has_suffix && i < kSuffix.size(); ++i)
    has_suffix = Lower(name[name.size() - kSuffix.size() + i]) == kSuffix[i];
  if (!has_suffix) name += kSuffix;
  return name;
}

}  // namespace bw::platform
