/*
 * Turns the extension store's JSON and notice texts into plain values, and builds the store URLs
 * and the local folder paths. ParseCatalogue reads at most kCatalogueCapacity entries from the
 * "Addons" array and derives each entry's folder from its icon's cache name. ParseNoticeNames
 * filters banner names, and both functions drop names that IsPlainName rejects, since these later
 * become file and folder names.
 */
#include "extensions/catalogue.h"

#include "core/encoding.h"
#include "core/text.h"
#include "net/json_document.h"
#include "net/script_text.h"
#include "store/store_api.h"

namespace bw::extensions {
namespace {

std::string Base(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

std::string Member(const net::JsonDocument& json, size_t index, const char* name) {
  // For index 3 and "name" the path is "Addons[3].name".
  return json.GetText("Addons[" + std::to_string(index) + "]." + name, false);
}

}  // namespace

bool IsPlainName(std::string_view name) {
  // The length cap and the UTF-8 check run first, so the byte loop only sees valid text.
  if (name.empty() || name == "." || name == ".." || name.size() > 200 || !core::IsValidUtf8(name))
    return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  }
  return true;
}

Catalogue ParseCatalogue(std::string_view answer) {
  Catalogue catalogue;
  net::JsonDocument json;
  json.Reset();
  // Both an empty answer and a parse failure give the bare title with no store name.
  if (answer.empty() || !json.Parse(core::Utf8ToText(answer))) {
    catalogue.title = "-扩展商店";
    return catalogue;
  }
  catalogue.title = json.GetText("name", false) + "-扩展商店";
  const int count = json.GetCount("Addons");
  // A zero or negative count gives no entries, and more than 99 are cut to 99.
  const size_t n = count > 0 ? std::min(static_cast<size_t>(count), kCatalogueCapacity) : 0;
  for (size_t i = 0; i < n; ++i) {
    CatalogueEntry entry;
    entry.name = Member(json, i, "name");
    entry.description = Member(json, i, "Description");
    entry.package_url = Member(json, i, "url");
    entry.icon_url = Member(json, i, "ICON");
    entry.author = Member(json, i, "Author");
    entry.icon_file = store::CacheFileName(entry.icon_url);
    constexpr std::string_view kIco = ".ico";
    // Only a name longer than ".ico" yields a folder: "Tool_Box.ico" gives "Tool_Box", while
    // ".ico" alone or "a.png" gives none.
    if (entry.icon_file.size() > kIco.size() && entry.icon_file.ends_with(kIco)) {
      entry.folder = entry.icon_file.substr(0, entry.icon_file.size() - kIco.size());
      if (!IsPlainName(entry.folder)) entry.folder.clear();
    }
    catalogue.entries.push_back(std::move(entry));
  }
  return catalogue;
}

std::vector<std::string> ParseNoticeNames(std::string_view text) {
  const std::string block = core::TextBetween(text, "Notice{", "}");
  std::vector<std::string> pieces = core::SplitText(net::RemoveBlankLines(block), ";");
  std::vector<std::string> names;
  // The last piece is always dropped: "a.png;b.png;" splits into "a.png", "b.png" and "", giving
  // two names.
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    std::string name = core::ReplaceTexts(pieces[i], {{"\r", ""}, {"\n", ""}});
    const size_t first = name.find_first_not_of(" \t");
    const size_t last = name.find_last_not_of(" \t");
    // Spaces and tabs around a name are cut; an all-blank piece becomes empty and IsPlainName then
    // rejects it.
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (IsPlainName(name)) names.push_back(std::move(name));
  }
  return names;
}

std::string SourceUrl(std::string_view base) { return Base(base) + "/Addon/Source.json"; }
std::string NoticeUrl(std::string_view base) { return Base(base) + "/Addon/Notice.json"; }
std::string NoticePictureUrl(std::string_view base, std::string_view picture) {
  // Names are percent-encoded, so a space or "#" in them stays within the path segment.
  return Base(base) + "/Addon/Notice/" + store::PercentEncode(picture);
}
std::string DescriptionUrl(std::string_view base, std::string_view name) {
  return Base(base) + "/Addon/Descriptions/" + store::PercentEncode(name) + ".json";
}

// All four folders sit under run_dir/Data/Addon.
std::string InstalledFolder(const std::string& run_dir) { return run_dir + "/Data/Addon/Installed"; }
std::string IconFolder(const std::string& run_dir) { return run_dir + "/Data/Addon/ICON"; }
std::string CacheFolder(const std::string& run_dir) { return run_dir + "/Data/Addon/Cache"; }
std::string NoticeFolder(const std::string& run_dir) { return run_dir + "/Data/Addon/Notice"; }

}  // namespace bw::extensions
