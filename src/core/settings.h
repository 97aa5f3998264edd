// The settings store: RunDir/Data/Config/Option.ini, ten "Key=value" lines in a fixed order, GBK with CR LF
// line ends, read by line position; and SourceHistory.ini, the custom extension sources the user saved.
// Texts are UTF-8 in memory and GBK on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::core {

inline constexpr int kOptionLineCount = 10;

// Line numbers (1-based) of the settings.
enum OptionLine : int {
  kDisableBlurLine = 1,
  kThemeLine = 2,
  kSourceLine = 3,
  kAutoConnectLine = 4,
  kHomePageLine = 5,
  kStoreSourceLine = 6,
  kVerifyDeviceLine = 7,
  kOneToApkLine = 8,
  kAWordLine = 9,
  kStoreRouteLine = 10,
};

std::string ConfigDir(std::string_view run_dir);
std::string OptionFilePath(std::string_view run_dir);
std::string SourceHistoryPath(std::string_view run_dir);

// The default file: ten lines, each ended by CR LF except the last.
std::string DefaultOptionText();

// Creates Data/ and Data/Config/ and writes the default file over any file of that name.
bool WriteDefaultOptions(std::string_view run_dir);
// Writes the defaults only when Option.ini does not exist.
bool EnsureOptionFile(std::string_view run_dir);

// The non-empty lines of Option.ini (GBK decoded); empty when the file is missing.
std::vector<std::string> ReadOptionLines(std::string_view run_dir);

// The value of a settings line: the text after its last "=" (empty when it has none).
std::string OptionValue(std::string_view line);

// What the main window learns from the settings at start.
struct LoadedOptions {
  std::vector<std::string> OptionLines;  // exactly ten
  bool replaced_by_defaults = false;     // the file did not hold ten lines and was rewritten
  // Set when a file that was there could not be read by position: what was kept and where the old file went,
  // to be told to the user.
  std::string recovery_note;

  std::string DisableBlurValue;
  std::string ThemeName;
  std::string AutoConnectValue;
  std::string StoreBaseUrl;
  std::string ExtensionStoreBaseUrl;

  int source_index = 0;                     // item of the download-source combo: 0 for "QRNCDN", else 1
  int home_page = 0;                        // 0 home, 1 tools, 2 app store
  bool verify_device = true;                // line 7 is "TRUE"
  bool one_to_apk = false;                  // line 8 is "TRUE"
  std::string aword;                        // line 9
  std::vector<std::string> source_history;  // entries of SourceHistory.ini, in file order
};

// The ten lines to keep of a settings file that does not hold exactly ten CR LF lines: each setting's own
// line wherever it stands (first occurrence, any line end), else its default. kept: how many were found.
std::vector<std::string> RecoverOptionLines(std::string_view text, int* kept);

// Reads Option.ini by line position. A missing file is written with the defaults; a file without exactly ten
// non-empty lines is saved as Option.ini.bak and rewritten with what RecoverOptionLines finds in it. Never
// fails: a file that cannot be read or written yields what could be found, for this run.
LoadedOptions LoadOptions(std::string_view run_dir);

// Replaces line `line` (1..10) of the in-memory lines; other numbers change nothing.
void SetOptionLine(std::vector<std::string>& lines, int line, std::string text);
// Rewrites Option.ini from the lines, each followed by CR LF, replacing the file atomically.
bool SaveOptions(std::string_view run_dir, const std::vector<std::string>& lines);

// The text between key + "=" and the next CR LF of a whole settings file; empty for a key on an unterminated
// last line.
std::string OptionValueByKey(std::string_view file_text, std::string_view key);

// The non-empty lines of SourceHistory.ini; empty when missing.
std::vector<std::string> ReadSourceHistory(std::string_view run_dir);
// Appends CR LF + entry unless the entry is empty or already occurs anywhere in the file (letter case
// ignored). Returns true when it appended.
bool AppendSourceHistory(std::string_view run_dir, std::string_view entry);

}  // namespace bw::core
