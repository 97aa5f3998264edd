/*
 * Keeps a map from package and APK path to label that Load fills from the tab-separated file and
 * Save writes back whole. Put and Load both refuse an empty package or label, and Put flattens
 * tabs and line breaks so each entry stays one three-field line. Save writes entries in the map's
 * key order, so the entries cut by the cap are the ones sorting last by package, then path.
 */
#include "apps/label_cache.h"

#include <filesystem>

#include "core/files.h"
#include "core/text.h"

namespace bw::apps {

namespace {

// Past this many entries the file is rewritten without the surplus, so it cannot grow without bound over
// years of devices; the labels dropped are only read again from the device.
constexpr size_t kMaxEntries = 20000;

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

std::string LabelCache::PathIn(const std::string& run_dir) {
  return core::PathText(core::FsPath(run_dir) / "Data" / "AppLabels.tsv");
}

LabelCache LabelCache::Load(const std::string& path) {
  LabelCache cache;
  std::string bytes;
  if (!core::ReadFileBytes(path, &bytes)) return cache;
  for (const std::string_view line : core::SplitLines(bytes)) {
    const size_t first = line.find('\t');
    if (first == std::string_view::npos) continue;
    const size_t second = line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    std::string package(line.substr(0, first));
    std::string apk_path(line.substr(first + 1, second - first - 1));
    // The label takes everything after the second tab, so a label that itself holds a tab stays
    // whole; an empty APK path is accepted.
    std::string label(line.substr(second + 1));
    if (package.empty() || label.empty()) continue;
    // A key seen on two lines keeps the later line's label.
    cache.labels_[{std::move(package), std::move(apk_path)}] = std::move(label);
  }
  return cache;
}

std::optional<std::string> LabelCache::Find(const std::string& package, const std::string& apk_path) const {
  const auto found = labels_.find({package, apk_path});
  if (found == labels_.end()) return std::nullopt;
  return found->second;
}

void LabelCache::Put(const std::string& package, const std::string& apk_path, const std::string& label) {
  if (package.empty() || label.empty()) return;
  labels_[{OneLine(package), OneLine(apk_path)}] = OneLine(label);
}

bool LabelCache::Save(const std::string& path) const {
  std::string text;
  size_t written = 0;
  for (const auto& [key, label] : labels_) {
    // Counting before the check lets exactly kMaxEntries lines through; entry 20001 ends the loop.
    if (++written > kMaxEntries) break;
    text += key.first + "\t" + key.second + "\t" + label + "\n";
  }
  const std::filesystem::path folder = core::FsPath(path).parent_path();
  if (!folder.empty()) core::CreateDirectoryTree(core::PathText(folder));
  return core::WriteFileAtomic(path, text);
}

}  // namespace bw::apps
