// Skin files (Data/Skin/<name>.skin): a JSON object whose members hold Base64 text. "skin" and "skin_blur"
// are the window's look for the opaque and the transparent variant, each either a background picture (PNG
// or JPEG) or a Qt style sheet, told apart by content; the four "png_home_*" members are optional PNG icons
// for the home tiles.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::appearance {

enum class SkinContent { kEmpty, kPicture, kStyleSheet, kUnknown };
// PNG and JPEG by their signatures; well-formed UTF-8 text without NUL bytes is a style sheet.
SkinContent KindOfSkinContent(std::string_view bytes);

inline constexpr std::array<const char*, 4> kHomeIconMembers = {"png_home_driver", "png_home_tools",
                                                                "png_home_settings", "png_home_about"};

struct SkinFile {
  std::string skin;                  // decoded bytes of "skin"
  std::string skin_blur;             // decoded bytes of "skin_blur"
  std::array<std::string, 4> icons;  // decoded "png_home_*" in kHomeIconMembers order; empty = built in

  const std::string& Look(bool transparent) const { return transparent ? skin_blur : skin; }
};

// nullopt when the text is not a JSON object. Members that are missing read as empty.
std::optional<SkinFile> ParseSkinFile(std::string_view text);

// The folder RunDir/Data/Skin/ and the path of a skin file in it by its file name ("Ocean.skin"). Empty path
// when the name is not a plain file name (separators, "..", empty): a setting cannot point outside.
std::string SkinFolder(std::string_view run_dir);
std::string SkinFilePath(std::string_view run_dir, std::string_view file_name);
// The name shown in the combo: the text before the first ".skin".
std::string SkinDisplayName(std::string_view file_name);
// The names (without ".skin") of the regular files "*.skin" directly in the folder, sorted.
std::vector<std::string> ListSkinNames(std::string_view run_dir);
// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadSkinText(const std::string& path);

}  // namespace bw::appearance
