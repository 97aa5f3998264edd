/*
 * Reads skin files from the run directory's Data/Skin folder and decodes them. ListSkinNames finds
 * the candidate files, SkinFilePath turns a chosen file name into a path only when it is a bare
 * name, ReadSkinText loads the raw bytes, ParseSkinFile decodes the JSON members from Base64, and
 * KindOfSkinContent sorts each decoded look. No state is kept between calls.
 */
#include "appearance/skin_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/encoding.h"
#include "net/json_document.h"

namespace bw::appearance {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kSuffix = ".skin";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
}  // namespace

SkinContent KindOfSkinContent(std::string_view bytes) {
  // Emptiness is tested first, so a missing member never reaches the signature or text checks.
  if (bytes.empty()) return SkinContent::kEmpty;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n") || StartsWith(bytes, "\xFF\xD8\xFF"))
    return SkinContent::kPicture;
  // Bytes containing a NUL, or bytes that are not valid UTF-8, fall through to kUnknown.
  if (bytes.find('\0') == std::string_view::npos && core::IsValidUtf8(bytes)) return SkinContent::kStyleSheet;
  return SkinContent::kUnknown;
}

std::optional<SkinFile> ParseSkinFile(std::string_view text) {
  // A UTF-8 byte-order mark, as some editors write one.
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  // Text that does not begin with '{' after leading blanks (an array, a bare string, only blanks)
  // is refused before the JSON parser sees it.
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  net::JsonDocument document;
  if (!document.Parse(text)) return std::nullopt;
  SkinFile skin;
  skin.skin = core::Base64Decode(document.GetText("skin"));
  skin.skin_blur = core::Base64Decode(document.GetText("skin_blur"));
  for (size_t i = 0; i < kHomeIconMembers.size(); ++i)
    skin.icons[i] = core::Base64Decode(document.GetText(kHomeIconMembers[i]));
  return skin;
}

std::string SkinFolder(std::string_view run_dir) { return std::string(run_dir) + "/Data/Skin/"; }

std::string SkinFilePath(std::string_view run_dir, std::string_view file_name) {
  const bool plain = !file_name.empty() && file_name != "." && file_name != ".." &&
                     file_name.find_first_of("/\\") == std::string_view::npos &&
                     file_name.find('\0') == std::string_view::npos;
  return plain ? SkinFolder(run_dir) + std::string(file_name) : std::string();
}

std::string SkinDisplayName(std::string_view file_name) {
  // Without any ".skin", find gives npos and the whole name is kept; "Ocean.skin.bak" shows as
  // "Ocean".
  return std::string(file_name.substr(0, file_name.find(kSuffix)));
}

std::vector<std::string> ListSkinNames(std::string_view run_dir) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened, or an error while advancing, ends the loop with what was
  // gathered so far; a missing folder gives an empty list.
  for (fs::directory_iterator it(SkinFolder(run_dir), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the suffix, so a file called just ".skin" is skipped.
    if (name.size() <= kSuffix.size() ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
      continue;
    std::error_code type_error;
    // A failure to read one entry's type skips only that entry.
    if (!it->is_regular_file(type_error)) continue;
    names.push_back(name.substr(0, name.size() - kSuffix.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> ReadSkinText(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  // A directory, fifo or device at the path is refused before the stream opens it.
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace bw::appearance
