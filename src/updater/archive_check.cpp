#include "updater/archive_check.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace bw::updater {

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string path;
  std::string attributes;
};

std::vector<Entry> ParseEntries(std::string_view listing) {
  std::vector<Entry> entries;
  bool in_entries = false;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The archive's own properties come first, also as "Path = "; the entries follow the dashed line.
    if (line.starts_with("----------")) {
      in_entries = true;
      continue;
    }
    if (!in_entries) continue;
    if (line.starts_with("Path = ")) {
      entries.push_back({std::string(line.substr(7)), {}});
    } else if (line.starts_with("Attributes = ") && !entries.empty()) {
      entries.back().attributes = std::string(line.substr(13));
    }
  }
  return entries;
}

bool IsLinkAttributes(std::string_view attributes) {
  // The Unix mode follows the Windows letters, e.g. "A lrwxrwxrwx".
  size_t pos = 0;
  while (pos < attributes.size()) {
    size_t end = attributes.find(' ', pos);
    if (end == std::string_view::npos) end = attributes.size();
    std::string_view word = attributes.substr(pos, end - pos);
    if (word.size() == 10 && word.front() == 'l') return true;
    pos = end + 1;
  }
  return false;
}

std::optional<std::string> PathProblem(std::string_view path) {
  if (path.empty()) return "空路径";
  if (path.front() == '/' || path.front() == '\\') return "绝对路径";
  if (path.size() >= 2 && path[1] == ':') return "绝对路径";
  if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return "路径含控制字符";
  }
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(pos, end - pos) == "..") return "路径含“..”";
    pos = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<UnsafeEntry> FindUnsafeEntry(std::string_view slt_listing) {
  const std::vector<Entry> entries = ParseEntries(slt_listing);
  std::vector<std::string> links;
  for (const Entry& entry : entries) {
    if (auto problem = PathProblem(entry.path)) return UnsafeEntry{entry.path, *problem};
    if (IsLinkAttributes(entry.attributes)) links.push_back(entry.path);
  }
  for (const Entry& entry : entries) {
    for (const std::string& link : links) {
      const bool beneath = entry.path.size() > link.size() && entry.path.starts_with(link) &&
                           (entry.path[link.size()] == '/' || entry.path[link.size()] == '\\');
      if (beneath) return UnsafeEntry{entry.path, "位于链接“" + link + "”之下"};
    }
  }
  return std::nullopt;
}

std::optional<UnsafeEntry> FindOutwardLink(const fs::path& root) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_symlink(ec)) continue;
    const fs::path relative = it->path().lexically_relative(root);
    const fs::path target = fs::read_symlink(it->path(), ec);
    if (ec) return UnsafeEntry{relative.generic_string(), "无法读取链接"};
    if (target.is_absolute()) return UnsafeEntry{relative.generic_string(), "链接指向绝对路径"};
    const fs::path resolved = (relative.parent_path() / target).lexically_normal();
    if (resolved.empty() || *resolved.begin() == "..") {
      return UnsafeEntry{relative.generic_string(), "链接指向目标文件夹之外"};
    }
  }
  if (ec) return UnsafeEntry{root.generic_string(), "无法遍历解压目录"};
  return std::nullopt;
}

}  // namespace bw::updater
