/*
 * Checks how aapt's badging dump becomes an ApkBadge and the six-line Chinese info text.
 * ParseBadging is fed captured outputs in several line-end styles, ABI lists and failures, next to
 * the SDK-level naming table and the number reading. The RealAaptBadging cases build packages,
 * dump them through the same DumpLocalBadging call the app page makes, and compare the parsed
 * fields. This covers split files and unreadable files too.
 */
#include "apps/apk_badge.h"

#include <gtest/gtest.h>

#include <ostream>

#include "apps/badging_dump.h"
#include "core/command_runner.h"
#include "core/tool_output.h"
#include "fixtures/apk_builder.h"
#include "fixtures/temp_dir.h"

namespace bw::apps {

// Googletest finds this printer through argument-dependent lookup, so it must sit in the namespace
// of ApkBadge. Failed comparisons then show the fields rather than raw bytes.
void PrintTo(const ApkBadge& b, std::ostream* os) {
  *os << "{" << b.label << " | " << b.package_name << " | " << b.version_text << " | " << b.min_sdk_text
      << " | " << b.target_sdk_text << " | " << b.abi_text << "}";
}

namespace {

TEST(AndroidVersionName, WholeTableWithBoundaries) {
  struct Case {
    long level;
    const char* name;
  };
  // Levels below 1 and above 35 give "?". Neighbouring levels that share a release name give the
  // same text, as 5 and 7 both do.
  const Case cases[] = {
      {-5, "?"},      {0, "?"},       {1, "1"},    {2, "1.1"},      {3, "1.5"},      {4, "1.6"},
      {5, "2.0-2.1"}, {7, "2.0-2.1"}, {8, "2.2"},  {9, "2.3"},      {10, "2.3"},     {11, "3"},
      {13, "3"},      {14, "4.0"},    {15, "4.0"}, {16, "4.1-4.3"}, {18, "4.1-4.3"}, {19, "4.4"},
      {20, "4.4"},    {21, "5.0"},    {22, "5.1"}, {23, "6"},       {24, "7"},       {25, "7.1"},
      {26, "8.0"},    {27, "8.1"},    {28, "9.0"}, {29, "10"},      {30, "11"},      {31, "12"},
      {32, "12"},     {33, "13"},     {34, "14"},  {35, "15"},      {36, "?"},       {1000, "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(AndroidVersionName(c.level), c.name) << c.level;
}

TEST(SdkLevelFromText, LeadingDigitsOrZero) {
  EXPECT_EQ(SdkLevelFromText("21"), 21);
  EXPECT_EQ(SdkLevelFromText(""), 0);
  // Text with no leading digits gives 0. A leading minus sign is kept, and digits stop at the
  // first non-digit.
  EXPECT_EQ(SdkLevelFromText("R"), 0);  // a preview codename
  EXPECT_EQ(SdkLevelFromText("-3"), -3);
  EXPECT_EQ(SdkLevelFromText("34abc"), 34);
  // A number past any integer range still comes out as a large level instead of wrapping round.
  EXPECT_GT(SdkLevelFromText("99999999999999999999999"), 36);  // clamps, no overflow
}

// Outputs as Debian's aapt 10.0.0 printed them for packages built with aapt package (trimmed to the lines
// that matter plus a neighbour or two), in the three line-end styles the tool layer meets.
TEST(ParseBadging, CapturedOutputs) {
  const std::string two_abis =
      "package: name='com.example.demo' versionCode='10' versionName='1.0' platformBuildVersionName='10.0.0' "
      "compileSdkVersion='29' compileSdkVersionCodename='10.0.0'\n"
      "sdkVersion:'21'\ntargetSdkVersion:'36'\n"
      "application-label:'测试应用😀'\napplication: label='测试应用😀' icon=''\n"
      "supports-any-density: 'true'\nlocales: '--_--'\ndensities: '160'\n"
      "native-code: 'arm64-v8a' 'armeabi-v7a'\n";
  // The version reads versionName(versionCode). Level 36 falls outside the name table, so it shows
  // "Android ?". The ABIs keep their line order, mapped to their short words.
  const ApkBadge want = {"测试应用😀",       "com.example.demo", "1.0(10)",
                         "21(Android 5.0)", "36(Android ?)",    "64位/32位"};
  EXPECT_EQ(ParseBadging(two_abis), want);

  std::string crlf;
  // Every line end becomes CRLF, and below \r\r\n. Both must parse to the same fields as plain
  // newlines.
  for (char c : two_abis) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ParseBadging(crlf), want);
  std::string old_shell;
  for (char c : two_abis) old_shell += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
  EXPECT_EQ(ParseBadging(old_shell), want);
  // The native-code line last, without its line end.
  EXPECT_EQ(ParseBadging(two_abis.substr(0, two_abis.size() - 1)), want);
}

TEST(ParseBadging, AbiWording) {
  struct Case {
    const char* native_code_line;
    const char* want;
  };
  // arm64-v8a reads "64位", armeabi-v7a "32位" and armeabi "ARM". The x86 names are kept as they
  // are, and all are joined with "/" in line order. alt-native-code lines are ignored. No
  // native-code line at all gives "32位".
  const Case cases[] = {
      {"native-code: 'arm64-v8a' 'armeabi-v7a'\n", "64位/32位"},
      {"native-code: 'arm64-v8a' 'armeabi-v7a' 'armeabi'\n", "64位/32位/ARM"},
      {"native-code: 'x86_64' 'x86'\n", "x86_64/x86"},
      {"native-code: 'armeabi'\n", "ARM"},
      {"native-code: 'arm64-v8a'\nalt-native-code: 'armeabi-v7a'\n", "64位"},
      {"", "32位"},
  };
  for (const Case& c : cases) {
    std::string output = std::string("package: name='a.b'\n") + c.native_code_line;
    EXPECT_EQ(ParseBadging(output).abi_text, c.want) << c.native_code_line;
  }
}

TEST(ParseBadging, NothingKnownGivesEmptyFieldsAndPlaceholders) {
  for (const char* output : {"", "error: no devices/emulators found\n",
                             "/system/bin/sh: /data/local/tmp/aapt: "
                             "not found\n"}) {
    const ApkBadge badge = ParseBadging(output);
    // With nothing recognised the fields stay empty. The formatted text still carries the "()" and
    // "(Android ?)" placeholders and the "32位" default.
    EXPECT_EQ(FormatApkInfo(badge),
              "应用名：\n包名：\n软件版本：()\n最低兼容：(Android ?)\n最优支持：(Android ?)\n架构：32位")
        << output;
  }
}

TEST(ParseBadging, InvalidUtf8BecomesReplacementCharacter) {
  // An invalid byte is replaced by U+FFFD, encoded as its three UTF-8 bytes.
  EXPECT_EQ(ParseBadging("application-label:'ab\xff'\n").label, "ab\xEF\xBF\xBD");
}

TEST(FormatApkInfo, SixLinesInOrder) {
  const ApkBadge badge = {"微信",          "com.tencent.mm", "8.0.49(2600)",
                          "23(Android 6)", "34(Android 14)", "64位"};
  EXPECT_EQ(FormatApkInfo(badge),
            "应用名：微信\n包名：com.tencent.mm\n软件版本：8.0.49(2600)\n最低兼容：23(Android 6)\n"
            "最优支持：34(Android 14)\n架构：64位");
}

// Real aapt on packages built for the test: the dump goes through the same call the app page makes. aapt
// lists the ABIs in name order, whatever order the package holds them in.
class RealAaptBadging : public ::testing::Test {
 protected:
  std::string Dump(const testing::ApkSpec& recipe, const std::string& name) {
    // A failed build is reported but does not stop the test, so the dump then runs on whatever
    // file exists.
    const std::string path = dir_.File(name);
    std::string error;
    EXPECT_TRUE(testing::BuildApk(recipe, path, &error)) << error;
    // aapt is taken from /usr/bin/ through the default command runner.
    return DumpLocalBadging(core::DefaultRunner(), "/usr/bin/", path);
  }
  testing::TempDir dir_;
};

TEST_F(RealAaptBadging, FieldsOfBuiltPackages) {
  struct Case {
    testing::ApkSpec recipe;
    ApkBadge want;
  };
  testing::ApkSpec chinese;
  chinese.package = "com.example.zh";
  chinese.label = "测试应用😀";
  chinese.version_name = "1.2.3";
  chinese.version_code = 123;
  chinese.min_sdk = 21;
  chinese.target_sdk = 36;
  chinese.abis = {"arm64-v8a", "armeabi-v7a", "armeabi"};
  testing::ApkSpec x86 = chinese;
  x86.package = "com.example.x86";
  x86.label = "Let's \"go\" \\ now";
  x86.min_sdk = 20;
  x86.target_sdk = 32;
  x86.abis = {"x86_64", "x86"};
  testing::ApkSpec pure_java;
  pure_java.label = "Demo";
  pure_java.version_name = "1.0";
  pure_java.version_code = 10;
  pure_java.min_sdk = 21;
  pure_java.target_sdk = 21;
  // Real aapt sorts ABIs by name: "arm64-v8a" < "armeabi" < "armeabi-v7a" gives 64位/ARM/32位, and
  // "x86" < "x86_64" gives x86/x86_64. The quoted, backslashed label must come back unescaped. The
  // package without native code gets the default "32位", and the default package name from ApkSpec.
  const Case cases[] = {
      {chinese,
       {"测试应用😀", "com.example.zh", "1.2.3(123)", "21(Android 5.0)", "36(Android ?)", "64位/ARM/32位"}},
      {x86,
       {"Let's \"go\" \\ now", "com.example.x86", "1.2.3(123)", "20(Android 4.4)", "32(Android 12)",
        "x86/x86_64"}},
      {pure_java, {"Demo", "com.example.demo", "1.0(10)", "21(Android 5.0)", "21(Android 5.0)", "32位"}},
  };
  // The counter gives each package its own file name in the shared folder.
  int n = 0;
  for (const Case& c : cases) {
    const std::string output = Dump(c.recipe, "p" + std::to_string(n++) + ".apk");
    EXPECT_FALSE(core::BadgingFailed(output)) << output;
    EXPECT_EQ(ParseBadging(output), c.want) << output;
  }
}

TEST_F(RealAaptBadging, SplitFileLacksTheLabelTheBaseFileHas) {
  testing::ApkSpec recipe;
  recipe.label = "分包应用";
  recipe.split_languages = {"fr"};
  // The base package is built with a split for "fr". The split is then dumped on its own.
  const std::string base_output = Dump(recipe, "base.apk");
  const std::string split_output = DumpLocalBadging(core::DefaultRunner(), "/usr/bin/",
                                                    testing::SplitApkPath(dir_.File("base.apk"), "fr"));
  EXPECT_EQ(ParseBadging(base_output).label, "分包应用");
  EXPECT_EQ(ParseBadging(split_output).package_name, "com.example.demo") << split_output;
  // The split reports the base package name but carries no label.
  EXPECT_EQ(ParseBadging(split_output).label, "") << split_output;
}

TEST_F(RealAaptBadging, UnreadableFilesAreRecognised) {
  ASSERT_TRUE(testing::BuildNotAnApk(dir_.File("text.apk")));
  const std::string not_apk = DumpLocalBadging(core::DefaultRunner(), "/usr/bin/", dir_.File("text.apk"));
  const std::string missing = DumpLocalBadging(core::DefaultRunner(), "/usr/bin/", dir_.File("absent.apk"));
  EXPECT_NE(not_apk.find("no AndroidManifest.xml found"), std::string::npos) << not_apk;
  EXPECT_NE(missing.find("assets could not be loaded"), std::string::npos) << missing;
  // Both aapt error texts, for a file that is not a package and for a missing file, count as
  // failed dumps.
  EXPECT_TRUE(core::BadgingFailed(not_apk));
  EXPECT_TRUE(core::BadgingFailed(missing));
}

}  // namespace
}  // namespace bw::apps
