// The extension store's files: the catalogue (Source.json), the banner list (Notice.json) and where each
// file lives under the store's base URL. Values are outside input: names become plain file and folder names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::extensions {

// The most catalogue entries listed.
inline constexpr size_t kCatalogueCapacity = 99;

struct CatalogueEntry {
  std::string name;
  std::string description;
  std::string package_url;  // "url": a cloud-drive share link or a direct link to the .7z
  std::string icon_url;
  std::string author;
  std::string icon_file;  // the icon's cache name (plain), empty when the URL gives none
  std::string folder;     // the extension's folder: icon_file without ".ico"; empty when it has no such name

  bool operator==(const CatalogueEntry&) const = default;
};

struct Catalogue {
  std::string title;  // the store's name + "-扩展商店"
  std::vector<CatalogueEntry> entries;
};

// A failed or malformed answer gives the title "-扩展商店" and no entries.
Catalogue ParseCatalogue(std::string_view answer);

// The banner picture names of Notice.json: the text between "Notice{" and "}", blank lines removed, split
// at ";". Of p pieces the first p-1 are shown; a piece that is not a plain file name is left out.
std::vector<std::string> ParseNoticeNames(std::string_view text);

std::string SourceUrl(std::string_view base);
std::string NoticeUrl(std::string_view base);
std::string NoticePictureUrl(std::string_view base, std::string_view picture);
std::string DescriptionUrl(std::string_view base, std::string_view name);

// The extension folders under the run directory.
std::string InstalledFolder(const std::string& run_dir);
std::string IconFolder(const std::string& run_dir);
std::string CacheFolder(const std::string& run_dir);
std::string NoticeFolder(const std::string& run_dir);

// A plain folder or file name: not empty, not "." or "..", no "/", "\", control byte or invalid UTF-8.
bool IsPlainName(std::string_view name);

}  // namespace bw::extensions
