/*
 * Decides the window's look from the theme setting and the desktop, and finds and reads the
 * blur.ini override. ChooseStartTheme picks a skin, a named built-in theme or the automatic one
 * (through AutomaticTheme, fed by DarkFromColourScheme). FindBlurIni locates the override file,
 * and ReadBlurOverride reads its text. Only FindBlurIni touches the filesystem.
 */
#include "appearance/theme_choice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/text.h"

namespace bw::appearance {

BuiltinTheme AutomaticTheme(bool system_dark) {
  return system_dark ? BuiltinTheme::kBlack : BuiltinTheme::kBlue;
}

StartTheme ChooseStartTheme(std::string_view theme_name, bool skin_parses, bool system_dark) {
  StartTheme choice;
  if (skin_parses) {
    choice.use_skin = true;
  } else if (theme_name == kBlackName) {
    choice.builtin = BuiltinTheme::kBlack;
  } else if (theme_name == kBlueName) {
    choice.builtin = BuiltinTheme::kBlue;
  } else {
    // An empty name with a dark system gives automatic with kBlack.
    choice.automatic = true;
    choice.builtin = AutomaticTheme(system_dark);
  }
  return choice;
}

bool DarkFromColourScheme(std::optional<unsigned> colour_scheme, int window_lightness) {
  // A nullopt compares unequal to both values, so an absent setting and 0 both fall back to
  // lightness: 127 is dark, 128 is light.
  if (colour_scheme == 1u) return true;
  if (colour_scheme == 2u) return false;
  return window_lightness < 128;
}

std::optional<std::string> FindBlurIni(std::string_view run_dir, std::string_view app_data) {
  std::error_code error;
  const std::string beside = std::string(run_dir) + "/blur.ini";
  // The copy beside the program is checked first; a failed check counts as absent.
  if (std::filesystem::is_regular_file(beside, error)) return beside;
  // An empty app_data skips the second path instead of looking at "/Frostline/blur.ini".
  if (!app_data.empty()) {
    const std::string user = std::string(app_data) + "/Frostline/blur.ini";
    if (std::filesystem::is_regular_file(user, error)) return user;
  }
  return std::nullopt;
}

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

BlurOverride ReadBlurOverride(std::string_view ini_text) {
  if (ini_text.substr(0, 3) == "\xEF\xBB\xBF") ini_text.remove_prefix(3);
  bool in_section = false;
  for (std::string_view line : core::SplitLines(ini_text)) {
    line = core::Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // A header must end with ']'; any other section, or a malformed header such as "[blur",
      // turns in_section off. "[ Blur ]" matches.
      in_section = line.back() == ']' && SameWord(core::Trim(line.substr(1, line.size() - 2)), "blur");
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_section || equals == std::string_view::npos ||
        !SameWord(core::Trim(line.substr(0, equals)), "blur"))
      continue;
    const std::string_view value = core::Trim(line.substr(equals + 1));
    // Only the first blur key in the section counts, and values are compared exactly: "NO" or "8"
    // return kNone.
    if (value == "7") return BlurOverride::kForceBlurBehind;
    if (value == "10") return BlurOverride::kForceAccent;
    if (value == "no") return BlurOverride::kNo;
    return BlurOverride::kNone;
  }
  return BlurOverride::kNone;
}

}  // namespace bw::appearance
