/*
 * Checks how the start-up look is chosen. ChooseStartTheme weighs the theme setting, whether a
 * skin file of that name parses, and the system's darkness. DarkFromColourScheme turns a desktop
 * colour-scheme preference, or failing that palette lightness, into a dark flag. ReadBlurOverride
 * reads the blur key of blur.ini, and FindBlurIni picks which blur.ini to read.
 */
#include "appearance/theme_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/temp_dir.h"

namespace bw::appearance {
namespace {

TEST(StartThemeChoice, SettingSkinAndSystemMode) {
  struct Case {
    const char* theme;
    bool skin_parses;
    bool dark;
    bool use_skin;
    BuiltinTheme builtin;
    bool automatic;
  };
  // An empty theme follows the system (automatic), with Blue when light and Black when dark. Only
  // the exact upper-case "BLACK" and "BLUE" fix a built-in theme regardless of darkness. A skin
  // that parses wins even over those names. Any other name whose skin fails, including lower-case
  // "black", falls back to automatic.
  const Case cases[] = {
      {"", false, false, false, BuiltinTheme::kBlue, true},
      {"", false, true, false, BuiltinTheme::kBlack, true},
      {"BLACK", false, false, false, BuiltinTheme::kBlack, false},
      {"BLUE", false, true, false, BuiltinTheme::kBlue, false},
      {"BLACK", true, false, true, BuiltinTheme::kBlack, false},  // a skin file named like the theme wins
      {"Ocean.skin", true, true, true, BuiltinTheme::kBlack, false},
      {"Missing.skin", false, true, false, BuiltinTheme::kBlack, true},
      {"Missing.skin", false, false, false, BuiltinTheme::kBlue, true},
      {"black", false, true, false, BuiltinTheme::kBlack, true},
  };
  for (const Case& c : cases) {
    const StartTheme choice = ChooseStartTheme(c.theme, c.skin_parses, c.dark);
    EXPECT_EQ(choice.use_skin, c.use_skin) << c.theme;
    EXPECT_EQ(choice.automatic, c.automatic) << c.theme;
    // The built-in theme is only compared when no skin is used, since a skin makes it meaningless.
    if (!c.use_skin) {
      EXPECT_EQ(choice.builtin, c.builtin) << c.theme;
    }
  }
}

TEST(SystemDarkness, PortalFirstThenPaletteLightness) {
  // Scheme 1 means dark and 2 means light, and either overrides the lightness passed. With 0 or no
  // scheme at all, lightness below 128 counts as dark, so 127 is dark and 128 is not.
  EXPECT_TRUE(DarkFromColourScheme(1u, 240));
  EXPECT_FALSE(DarkFromColourScheme(2u, 20));
  EXPECT_TRUE(DarkFromColourScheme(0u, 40));  // no preference: the palette decides
  EXPECT_FALSE(DarkFromColourScheme(0u, 200));
  EXPECT_TRUE(DarkFromColourScheme(std::nullopt, 127));
  EXPECT_FALSE(DarkFromColourScheme(std::nullopt, 128));
}

TEST(BlurIni, ValuesOfTheBlurKey) {
  struct Case {
    const char* text;
    BlurOverride value;
  };
  // Only "no", "7" and "10" map to overrides, and any other value gives kNone. Section and key
  // names ignore case and spaces around them. A byte order mark, CRLF line ends, ';' comment lines
  // and a last line without its newline are all accepted. A key outside [blur] is not read.
  const Case cases[] = {
      {"[blur]\nblur=no\n", BlurOverride::kNo},
      {"[blur]\r\nblur=7\r\n", BlurOverride::kForceBlurBehind},
      {"\xEF\xBB\xBF[Blur]\nBlur = 10 \n", BlurOverride::kForceAccent},
      {"[blur]\nblur=yes\n", BlurOverride::kNone},
      {"[other]\nblur=no\n[blur]\nx=1\n", BlurOverride::kNone},
      {"blur=no\n", BlurOverride::kNone},  // outside the section
      {"; comment\n[blur]\n; blur=7\nblur=no", BlurOverride::kNo},
      {"", BlurOverride::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadBlurOverride(c.text), c.value) << c.text;
}

// With neither file present nothing is found. The user folder's copy is found under its Frostline
// subfolder, but a copy beside the program takes precedence. An empty user-folder path still finds
// the program's copy.
TEST(BlurIni, BesideTheProgramFirstThenTheUserFolder) {
  bw::testing::TempDir run_dir;
  bw::testing::TempDir app_data;
  EXPECT_FALSE(FindBlurIni(run_dir.path(), app_data.path()));
  std::filesystem::create_directories(app_data.path() + "/Frostline");
  ASSERT_TRUE(bw::testing::WriteTextFile(app_data.path() + "/Frostline/blur.ini", "[blur]\nblur=7\n"));
  EXPECT_EQ(FindBlurIni(run_dir.path(), app_data.path()), app_data.path() + "/Frostline/blur.ini");
  ASSERT_TRUE(bw::testing::WriteTextFile(run_dir.path() + "/blur.ini", "[blur]\nblur=no\n"));
  EXPECT_EQ(FindBlurIni(run_dir.path(), app_data.path()), run_dir.path() + "/blur.ini");
  EXPECT_EQ(FindBlurIni(run_dir.path(), ""), run_dir.path() + "/blur.ini");
}

}  // namespace
}  // namespace bw::appearance
