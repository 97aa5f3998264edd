/*
 * Guards extraction of an update archive twice. FindUnsafeEntry runs on 7-Zip's technical listing
 * before anything is unpacked, and FindUnsafeUnpacked walks the folder afterwards. ParseEntries
 * turns the listing into Entry records, and both checks share EntryPathProblem for names and
 * LinkTargetProblem for symbolic-link targets. FindUnsafeEntry also rejects hard links and
 * anything lying beneath a link. Shown renders control bytes as \xHH so that reported names stay
 * on one line.
 */
#include "updater/archive_check.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace bw::updater {

namespace fs = std::filesystem;

namespace {

// One listed item. A field stays empty when the listing has no line for it, and a repeated field
// keeps its last value.
struct Entry {
  std::string path;
  std::string attributes;  // "Attributes" of 7z, "Mode" of tar
  std::string symbolic_link;
  std::string hard_link;
};

// Each "Path = " line after the dashed line starts a new entry, and the field lines that follow
// fill that entry until the next one. Unknown lines are ignored, and a final line without '\n' is
// still read.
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
      entries.push_back({std::string(line.substr(7)), {}, {}, {}});
      continue;
    }
    // Field lines before the first entry are dropped, since there is no entries.back() to fill.
    if (entries.empty()) continue;
    // The 7z "Attributes" and the tar "Mode" both land in attributes, because IsLinkAttributes
    // reads either form.
    for (auto [prefix, field] :
         {std::pair{std::string_view("Attributes = "), &entries.back().attributes},
          std::pair{std::string_view("Mode = "), &entries.back().attributes},
          std::pair{std::string_view("Symbolic Link = "), &entries.back().symbolic_link},
          std::pair{std::string_view("Hard Link = "), &entries.back().hard_link}}) {
      if (line.starts_with(prefix)) *field = std::string(line.substr(prefix.size()));
    }
  }
  return entries;
}

// Any space-separated word of exactly ten characters starting with 'l' marks a link. "A
// lrwxrwxrwx" and "lrwxrwxrwx" match, while "-rw-r--r--" and "A" do not.
bool IsLinkAttributes(std::string_view attributes) {
  // The Unix mode follows the Windows letters, e.g. "A lrwxrwxrwx"; tar lists the mode alone.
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

// tar names entries "./a", 7z "a": compared without the leading "./".
std::string_view WithoutDotSlash(std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  return path;
}

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// A tab byte (0x09) appears as "\x09"; other bytes are copied unchanged.
std::string Shown(std::string_view path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : path) {
    if (IsControl(c)) {
      out += "\\x";
      out += kHex[static_cast<unsigned char>(c) >> 4];
      out += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

// Why a link at `link` (relative to the root) pointing at `target` reaches outside the root.
std::optional<std::string> LinkTargetProblem(const fs::path& link, const fs::path& target) {
  // has_root_name also catches a drive-relative target such as "C:x" where the platform has root
  // names.
  if (target.is_absolute() || target.has_root_name() || target.has_root_directory())
    return "链接指向绝对路径";
  // The target is taken relative to the link's folder. With link "a/b", the target "../c" gives
  // "c" and passes, while "../../x" gives "../x" and is rejected. An empty result is rejected as
  // well.
  const fs::path resolved = (link.parent_path() / target).lexically_normal();
  if (resolved.empty() || *resolved.begin() == "..") return "链接指向目标文件夹之外";
  return std::nullopt;
}

}  // namespace

// Checks run in order: empty, leading separator, drive letter (any "X:" prefix), control bytes,
// then a ".." component. Both '/' and '\\' split components, so "a\\..\\b" is caught. "..." and
// the empty parts of "a//b" pass.
std::optional<std::string> EntryPathProblem(std::string_view path) {
  if (path.empty()) return "空路径";
  if (path.front() == '/' || path.front() == '\\') return "绝对路径";
  if (path.size() >= 2 && path[1] == ':') return "绝对路径";
  if (std::any_of(path.begin(), path.end(), IsControl)) return "路径含控制字符";
  size_t pos = 0;
  // Using <= makes the part after the last separator get checked too, so "a/.." is rejected.
  while (pos <= path.size()) {
    size_t end = path.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(pos, end - pos) == "..") return "路径含“..”";
    pos = end + 1;
  }
  return std::nullopt;
}

// The first pass stops at the first bad name, hard link or escaping target. The second pass runs
// only after every link is known, because an entry beneath a link may be listed before the link
// itself.
std::optional<UnsafeEntry> FindUnsafeEntry(std::string_view slt_listing) {
  const std::vector<Entry> entries = ParseEntries(slt_listing);
  std::vector<std::string_view> links;
  for (const Entry& entry : entries) {
    if (auto problem = EntryPathProblem(entry.path)) return UnsafeEntry{Shown(entry.path), *problem};
    if (!entry.hard_link.empty()) return UnsafeEntry{Shown(entry.path), "硬链接"};
    if (!entry.symbolic_link.empty()) {
      if (auto problem =
              LinkTargetProblem(fs::path(WithoutDotSlash(entry.path)), fs::path(entry.symbolic_link)))
        return UnsafeEntry{Shown(entry.path), *problem};
    }
    // Even a link whose target stays inside the folder is recorded: an entry written through it
    // would land wherever it points.
    if (IsLinkAttributes(entry.attributes) || !entry.symbolic_link.empty())
      links.push_back(WithoutDotSlash(entry.path));
  }
  for (const Entry& entry : entries) {
    const std::string_view path = WithoutDotSlash(entry.path);
    for (std::string_view link : links) {
      // A separator must follow the link name. With a link "lib", "lib/x" is beneath it but
      // "library" is not.
      const bool beneath = path.size() > link.size() && path.starts_with(link) &&
                           (path[link.size()] == '/' || path[link.size()] == '\\');
      if (beneath) return UnsafeEntry{Shown(entry.path), "位于链接“" + Shown(link) + "”之下"};
    }
  }
  return std::nullopt;
}

// recursive_directory_iterator with default options does not descend into symlinked folders, so a
// link to a folder is judged by its target rather than entered.
std::optional<UnsafeEntry> FindUnsafeUnpacked(const fs::path& root) {
  std::error_code ec;
  // The loop stops at the first iteration error, which is reported after the loop.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(root);
    // generic_string uses '/' separators, so names are checked in the same form as listing paths.
    const std::string name = relative.generic_string();
    if (auto problem = EntryPathProblem(name)) return UnsafeEntry{Shown(name), *problem};
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return UnsafeEntry{Shown(name), "无法读取"};
    // A regular file with another name somewhere can be reached from outside the root, so it is
    // refused like a hard-link entry.
    if (fs::is_regular_file(status) && it->hard_link_count(ec) > 1) return UnsafeEntry{Shown(name), "硬链接"};
    if (!fs::is_symlink(status)) continue;
    const fs::path target = fs::read_symlink(it->path(), ec);
    if (ec) return UnsafeEntry{Shown(name), "无法读取链接"};
    // The path relative to the root is passed, so the target resolves from the link's own folder
    // within root.
    if (auto problem = LinkTargetProblem(relative, target)) return UnsafeEntry{Shown(name), *problem};
  }
  // This also covers a root that cannot be opened at all.
  if (ec) return UnsafeEntry{root.generic_string(), "无法遍历解压目录"};
  return std::nullopt;
}

}  // namespace bw::updater
