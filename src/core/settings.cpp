/*
 * Reads and writes Option.ini by line position and keeps SourceHistory.ini, converting between
 * UTF-8 in memory and GBK on disk. LoadOptions is the start-up entry: it reads the lines, and when
 * there are not exactly ten it falls back to the defaults or to RecoverOptionLines. It then
 * decodes each setting from its fixed line. SetOptionLine and SaveOptions work on the same
 * ten-line vector.
 */
#include "core/settings.h"

#include "core/encoding.h"
#include "core/endpoints.h"
#include "core/files.h"
#include "core/text.h"

namespace bw::core {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string ReadGbkFile(std::string_view path) {
  std::string bytes;
  if (!ReadFileBytes(path, &bytes)) return {};
  return GbkToUtf8(bytes);
}

}  // namespace

std::string ConfigDir(std::string_view run_dir) { return std::string(run_dir) + "/Data/Config"; }
std::string OptionFilePath(std::string_view run_dir) { return ConfigDir(run_dir) + "/Option.ini"; }
std::string SourceHistoryPath(std::string_view run_dir) { return ConfigDir(run_dir) + "/SourceHistory.ini"; }

std::string DefaultOptionText() {
  std::string text =
      "DisableBlur=FALSE\r\n"
      "Theme=BLACK\r\n"
      "Source=QRNCDN\r\n"
      "AutoConnect=NONE\r\n"
      "HomePage=0\r\n"
      "StoreSource=Offical\r\n"
      "VerifyDevice=TRUE\r\n"
      "1toAPK=FALSE\r\n"
      "aWord=Hitokoto\r\n"
      "StoreRoute=";
  text += StoreDefaultBaseUrl;
  return text;
}

bool WriteDefaultOptions(std::string_view run_dir) {
  CreateDirectoryTree(std::string(run_dir) + "/Data");
  CreateDirectoryTree(ConfigDir(run_dir));
  return WriteFileAtomic(OptionFilePath(run_dir), Utf8ToGbk(DefaultOptionText()));
}

bool EnsureOptionFile(std::string_view run_dir) {
  if (FileExists(OptionFilePath(run_dir))) return true;
  return WriteDefaultOptions(run_dir);
}

std::vector<std::string> ReadOptionLines(std::string_view run_dir) {
  return SplitText(ReadGbkFile(OptionFilePath(run_dir)), kCrLf);
}

std::string OptionValue(std::string_view line) { return TextAfterLast(line, "="); }

std::vector<std::string> RecoverOptionLines(std::string_view text, int* kept) {
  // Starts from the ten default lines, so the result has ten entries whatever the old text held.
  std::vector<std::string> lines = SplitText(DefaultOptionText(), kCrLf);
  std::vector<std::string> found;
  for (std::string_view raw : SplitLines(text)) {
    const std::string line(Trim(raw));
    if (!line.empty()) found.push_back(line);
  }
  int taken = 0;
  for (std::string& line : lines) {
    // The key keeps its '=', so "Theme=" does not match a line starting "ThemeX="; the first found
    // line that starts with the key replaces the default.
    const std::string key = line.substr(0, line.find('=') + 1);
    for (const std::string& candidate : found) {
      if (candidate.starts_with(key)) {
        line = candidate;
        ++taken;
        break;
      }
    }
  }
  if (kept != nullptr) *kept = taken;
  return lines;
}

LoadedOptions LoadOptions(std::string_view run_dir) {
  LoadedOptions o;
  const std::string path = OptionFilePath(run_dir);
  o.OptionLines = ReadOptionLines(run_dir);
  // ReadOptionLines drops empty pieces, so ten lines read as ten with or without a final CR LF; a
  // file with LF-only line ends reads as one line and goes to recovery.
  if (o.OptionLines.size() != kOptionLineCount) {
    o.replaced_by_defaults = true;
    std::string old_bytes;
    if (!ReadFileBytes(path, &old_bytes)) {
      WriteDefaultOptions(run_dir);  // the first start
      o.OptionLines = SplitText(DefaultOptionText(), kCrLf);
    } else {
      // A hand edit (a line added or removed, other line ends): keep every setting that can still be found
      // by its name, and the file as it was beside the new one.
      int kept = 0;
      o.OptionLines = RecoverOptionLines(GbkToUtf8(old_bytes), &kept);
      const std::string backup = path + ".bak";
      // The backup is written before the rewrite, and the note speaks of a rewrite only when both
      // writes succeeded; otherwise the recovered lines serve this run only.
      if (WriteFileAtomic(backup, old_bytes) && SaveOptions(run_dir, o.OptionLines)) {
        o.recovery_note = "设置文件 Option.ini 的格式不对，已保留其中能读出的 " + std::to_string(kept) +
                          " 项设置，其余恢复默认；原文件已另存为 " + backup;
      } else {
        o.recovery_note = "设置文件 Option.ini 的格式不对，且无法改写：本次运行使用能读出的 " +
                          std::to_string(kept) + " 项设置，文件保持原样。";
      }
    }
  }
  // Line numbers are 1-based; on every path OptionLines holds exactly ten lines by now, so indexes
  // 0 to 9 all exist.
  const auto value = [&](int line) { return OptionValue(o.OptionLines[static_cast<size_t>(line - 1)]); };

  o.StoreBaseUrl = value(kStoreRouteLine);
  if (o.StoreBaseUrl.empty()) o.StoreBaseUrl = std::string(StoreDefaultBaseUrl);
  o.DisableBlurValue = value(kDisableBlurLine);
  o.ThemeName = value(kThemeLine);
  // Any value but "QRNCDN" selects the second source, and any home page but "1" or "2" falls back
  // to 0.
  o.source_index = value(kSourceLine) == "QRNCDN" ? 0 : 1;
  o.AutoConnectValue = value(kAutoConnectLine);
  const std::string home = value(kHomePageLine);
  o.home_page = home == "1" ? 1 : home == "2" ? 2 : 0;
  const std::string store_source = value(kStoreSourceLine);
  // The word "Offical", as written in the defaults, maps to SiteBaseUrl; any other value is taken
  // as the base URL itself.
  o.ExtensionStoreBaseUrl = store_source == "Offical" ? std::string(SiteBaseUrl) : store_source;
  o.verify_device = value(kVerifyDeviceLine) == "TRUE";
  o.one_to_apk = value(kOneToApkLine) == "TRUE";
  o.aword = value(kAWordLine);
  o.source_history = ReadSourceHistory(run_dir);
  return o;
}

void SetOptionLine(std::vector<std::string>& lines, int line, std::string text) {
  if (line < 1 || line > kOptionLineCount) return;
  if (lines.size() < kOptionLineCount) lines.resize(kOptionLineCount);
  lines[static_cast<size_t>(line - 1)] = std::move(text);
}

bool SaveOptions(std::string_view run_dir, const std::vector<std::string>& lines) {
  std::string text;
  // Unlike DefaultOptionText, every line gets a CR LF, the last one included; reading drops the
  // empty piece after it.
  for (const std::string& line : lines) {
    text += line;
    text += kCrLf;
  }
  CreateDirectoryTree(ConfigDir(run_dir));
  return WriteFileAtomic(OptionFilePath(run_dir), Utf8ToGbk(text));
}

std::string OptionValueByKey(std::string_view file_text, std::string_view key) {
  return TextBetween(file_text, std::string(key) + "=", kCrLf);
}

std::vector<std::string> ReadSourceHistory(std::string_view run_dir) {
  return SplitText(ReadGbkFile(SourceHistoryPath(run_dir)), kCrLf);
}

bool AppendSourceHistory(std::string_view run_dir, std::string_view entry) {
  if (entry.empty()) return false;
  const std::string existing = ReadGbkFile(SourceHistoryPath(run_dir));
  // A substring match with case ignored: an entry such as "abc" is refused when "xabcx" is already
  // saved.
  if (FindText(existing, entry, /*ignore_case=*/true) != -1) return false;
  CreateDirectoryTree(ConfigDir(run_dir));
  // The CR LF goes before the entry, so a new file starts with an empty line, which
  // ReadSourceHistory skips.
  return AppendFileBytes(SourceHistoryPath(run_dir), Utf8ToGbk(std::string(kCrLf) + std::string(entry)));
}

}  // namespace bw::core
