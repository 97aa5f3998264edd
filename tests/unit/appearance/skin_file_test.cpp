/*
 * Checks the skin-file layer: sorting raw content into picture, style sheet, empty or unknown,
 * decoding the JSON skin file with its base64 members, and mapping skin names to paths under the
 * program folder. The path and listing checks build real files in a temporary run folder, so
 * ParseSkinFile, SkinFilePath, ListSkinNames and ReadSkinText meet real folders, odd names and
 * missing entries.
 */
#include "appearance/skin_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/encoding.h"
#include "fixtures/temp_dir.h"

namespace bw::appearance {
namespace {

using bw::core::Base64Encode;

// The explicit length keeps the bytes after the embedded NULs; built from a plain pointer, the
// string would stop at the first NUL.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const std::string kJpeg = "\xFF\xD8\xFF\xE0\x00\x10JFIF";

TEST(SkinContentKind, PicturesAndStyleSheetsByContent) {
  EXPECT_EQ(KindOfSkinContent(""), SkinContent::kEmpty);
  EXPECT_EQ(KindOfSkinContent(kPng), SkinContent::kPicture);
  EXPECT_EQ(KindOfSkinContent(kJpeg), SkinContent::kPicture);
  EXPECT_EQ(KindOfSkinContent("#主窗口 { background: #102030; }"), SkinContent::kStyleSheet);
  // Leading bytes that are neither of the two picture signatures, and text that is not valid
  // UTF-8, both come out as kUnknown rather than as a style sheet.
  EXPECT_EQ(KindOfSkinContent(std::string("BM\0\0", 4)), SkinContent::kUnknown);
  EXPECT_EQ(KindOfSkinContent("\xC3\x28 broken UTF-8"), SkinContent::kUnknown);
}

TEST(SkinFileParse, MembersDecodedMissingOnesEmpty) {
  // The text opens with a UTF-8 byte order mark, which the parser has to accept. Each member's
  // value is base64 and is decoded on reading.
  const std::string text = "\xEF\xBB\xBF{\n \"skin\": \"" + Base64Encode(kPng) + "\",\n \"skin_blur\": \"" +
                           Base64Encode("QWidget { color: red; }") + "\",\n \"png_home_tools\": \"" +
                           Base64Encode(kPng) + "\",\n \"png_home_about\": \"\"\n}\n";
  const auto skin = ParseSkinFile(text);
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->skin, kPng);
  // Look(false) gives the plain skin member and Look(true) the skin_blur one.
  EXPECT_EQ(skin->Look(false), kPng);
  EXPECT_EQ(skin->Look(true), "QWidget { color: red; }");
  // Only png_home_tools lands in a slot, icons[1]. The other three stay empty, whether the member
  // is absent or given as an empty string.
  EXPECT_EQ(skin->icons[0], "");
  EXPECT_EQ(skin->icons[1], kPng);
  EXPECT_EQ(skin->icons[2], "");
  EXPECT_EQ(skin->icons[3], "");
}

TEST(SkinFileParse, AnythingButAnObjectFails) {
  // Only a JSON object parses. Empty or blank text, arrays, bare strings, numbers and truncated
  // objects all fail.
  for (const char* text : {"", "   ", "not json", "[1, 2]", "\"skin\"", "{\"skin\": ", "42"}) {
    EXPECT_FALSE(ParseSkinFile(text)) << text;
  }
  EXPECT_TRUE(ParseSkinFile("{}"));
}

TEST(SkinFiles, PathsNamesAndTheList) {
  bw::testing::TempDir run_dir;
  const std::string folder = SkinFolder(run_dir.path());
  // The folder path keeps a trailing slash, so file names are appended directly.
  EXPECT_EQ(folder, run_dir.path() + "/Data/Skin/");
  EXPECT_EQ(SkinFilePath(run_dir.path(), "Ocean.skin"), folder + "Ocean.skin");
  // A name is refused, giving an empty path, when it is empty, a dot entry, or holds either
  // separator, so it can never leave the skin folder.
  for (const char* bad : {"", ".", "..", "../Option.ini", "a/b.skin", "a\\b.skin"}) {
    EXPECT_EQ(SkinFilePath(run_dir.path(), bad), "") << bad;
  }
  EXPECT_EQ(SkinDisplayName("Ocean.skin"), "Ocean");
  EXPECT_EQ(SkinDisplayName("BLACK"), "BLACK");
  // "a.skin.skin" gives "a", so more than one trailing suffix is cut. A name without the suffix is
  // shown unchanged.
  EXPECT_EQ(SkinDisplayName("a.skin.skin"), "a");

  EXPECT_TRUE(ListSkinNames(run_dir.path()).empty());  // no folder yet
  std::filesystem::create_directories(folder + "Nested.skin");
  std::filesystem::create_directories(folder + "sub");
  for (const char* name : {"Ocean.skin", "晚霞.skin", "notes.txt", "Ocean.skinx", ".skin", "sub/Deep.skin"}) {
    ASSERT_TRUE(bw::testing::WriteTextFile(folder + name, "{}"));
  }
  // Only regular files directly in the folder, ending exactly in ".skin" and with a non-empty
  // stem, are listed. The folder named Nested.skin, the other extensions, bare ".skin" and the
  // file in sub are all left out.
  EXPECT_EQ(ListSkinNames(run_dir.path()), (std::vector<std::string>{"Ocean", "晚霞"}));
  EXPECT_EQ(ReadSkinText(folder + "Ocean.skin"), "{}");
  // Reading fails for a folder, a missing file and an empty path alike.
  EXPECT_FALSE(ReadSkinText(folder + "Nested.skin"));
  EXPECT_FALSE(ReadSkinText(folder + "Missing.skin"));
  EXPECT_FALSE(ReadSkinText(""));
}

}  // namespace
}  // namespace bw::appearance
