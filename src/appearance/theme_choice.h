// Which look a window gets: the built-in themes, the theme setting, the automatic choice, and the blur.ini
// override of the desktop blur.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bw::appearance {

enum class BuiltinTheme { kBlack, kBlue };

inline constexpr char kBlackName[] = "BLACK";
inline constexpr char kBlueName[] = "BLUE";
inline constexpr char kBlackCaption[] = "默认经典黑";
inline constexpr char kBlueCaption[] = "时尚渐变蓝";
inline constexpr char kApplyFailedText[] = "应用失败！";

// The theme for the system's colour mode: dark → BLACK, light → BLUE.
BuiltinTheme AutomaticTheme(bool system_dark);

// What a window shows at start, from the theme setting's value (ThemeName) and whether the skin file of that
// name exists and parses.
struct StartTheme {
  bool use_skin = false;                        // the skin file of ThemeName
  BuiltinTheme builtin = BuiltinTheme::kBlack;  // when !use_skin
  bool automatic = false;                       // chosen from the system's colour mode; the switch shows on
};
// A skin file that exists and parses wins, even when named "BLACK"; "BLACK" and "BLUE" otherwise name the
// built-in themes; anything else (empty, a missing or broken skin) is automatic.
StartTheme ChooseStartTheme(std::string_view theme_name, bool skin_parses, bool system_dark);

// The desktop's colour-scheme preference as the freedesktop appearance setting gives it (1 prefer dark,
// 2 prefer light, 0 none), else the window colour's lightness (0–255).
bool DarkFromColourScheme(std::optional<unsigned> colour_scheme, int window_lightness);

// blur.ini ([blur] blur=7|10|no): the first of RunDir/blur.ini and app_data/Frostline/blur.ini that exists.
enum class BlurOverride { kNone, kForceBlurBehind, kForceAccent, kNo };
std::optional<std::string> FindBlurIni(std::string_view run_dir, std::string_view app_data);
// The value of key "blur" in section "blur" (names without regard to case, blanks trimmed).
BlurOverride ReadBlurOverride(std::string_view ini_text);

}  // namespace bw::appearance
