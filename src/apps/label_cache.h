// The labels of installed apps, kept on disk between loads so a refresh asks the device only about apps it
// has not seen. Keyed by package and APK path: an update installs the APK under a new path, so its label is
// read again. A plain UTF-8 text file, one "package<TAB>path<TAB>label" line per app.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace bw::apps {

class LabelCache {
 public:
  // The cache file of a run directory (RunDir/Data/AppLabels.tsv).
  static std::string PathIn(const std::string& run_dir);

  // Reads path; a missing or unreadable file gives an empty cache. Lines that do not have three fields, or
  // whose package or label is empty, are skipped.
  static LabelCache Load(const std::string& path);

  std::optional<std::string> Find(const std::string& package, const std::string& apk_path) const;
  // Tabs and line breaks in the label become spaces (they would break the file's lines).
  void Put(const std::string& package, const std::string& apk_path, const std::string& label);
  size_t size() const { return labels_.size(); }

  // Writes the cache to path atomically, creating its folder; false when it could not be written.
  bool Save(const std::string& path) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string> labels_;
};

}  // namespace bw::apps
