/*
 * Tests the option file kept in the run folder's config directory: creating it with defaults,
 * loading it by line position, recovering a hand-edited file by key with a backup beside it,
 * saving through an atomic replace, and the source history list. On disk the file is GBK with CRLF
 * line ends, and in memory it is UTF-8. The fixture therefore writes and reads raw bytes through
 * Utf8ToGbk, so the tests can compare exact content.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/encoding.h"
#include "core/endpoints.h"
#include "core/files.h"
#include "temp_dir.h"

namespace bw::core {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // The read's success is not checked; tests notice a missing file only through the returned text.
  std::string FileBytes() {
    std::string bytes;
    ReadFileBytes(OptionFilePath(run_dir_), &bytes);
    return bytes;
  }
  // Creates the config folder first, then writes the GBK form of the given text, so tests can
  // write the file's content in UTF-8.
  void WriteOptions(const std::string& utf8) {
    CreateDirectoryTree(ConfigDir(run_dir_));
    ASSERT_TRUE(WriteFileAtomic(OptionFilePath(run_dir_), Utf8ToGbk(utf8)));
  }

  testing::TempDir dir_;
  // Members initialize in declaration order, so dir_ already exists when its path is copied here.
  const std::string run_dir_ = dir_.path();
};

TEST_F(SettingsTest, EnsureOptionFileWritesTheDefaultsByteForByte) {
  ASSERT_TRUE(EnsureOptionFile(run_dir_));
  // The default file holds ten CRLF-separated entries with no CRLF after the last one, and its
  // bytes are fixed exactly.
  const std::string want =
      "DisableBlur=FALSE\r\nTheme=BLACK\r\nSource=QRNCDN\r\nAutoConnect=NONE\r\nHomePage=0\r\n"
      "StoreSource=Offical\r\nVerifyDevice=TRUE\r\n1toAPK=FALSE\r\naWord=Hitokoto\r\n"
      "StoreRoute=" +
      std::string(StoreDefaultBaseUrl);
  EXPECT_EQ(FileBytes(), want);
  // An existing file is left alone.
  WriteOptions("x=1");
  ASSERT_TRUE(EnsureOptionFile(run_dir_));
  EXPECT_EQ(FileBytes(), "x=1");
}

TEST_F(SettingsTest, LoadReadsByPositionAndDerivesTheGlobals) {
  // Values are taken by position and kept as written. TURE stays TURE, QRNTEAM gives source index
  // 1, and HomePage=2 becomes the number 2.
  WriteOptions(
      "DisableBlur=TURE\r\nTheme=我的.skin\r\nSource=QRNTEAM\r\nAutoConnect=10.0.0.2:5555\r\nHomePage=2\r\n"
      "StoreSource=https://ext.example\r\nVerifyDevice=FALSE\r\n1toAPK=TRUE\r\naWord=Rechrd\r\n"
      "StoreRoute=https://s.example/api?x=https://mirror.example\r\n");
  const LoadedOptions o = LoadOptions(run_dir_);
  EXPECT_FALSE(o.replaced_by_defaults);
  ASSERT_EQ(o.OptionLines.size(), 10u);
  EXPECT_EQ(o.DisableBlurValue, "TURE");
  EXPECT_EQ(o.ThemeName, "我的.skin");  // GBK on disk, UTF-8 in memory
  EXPECT_EQ(o.source_index, 1);
  EXPECT_EQ(o.AutoConnectValue, "10.0.0.2:5555");
  EXPECT_EQ(o.home_page, 2);
  EXPECT_EQ(o.ExtensionStoreBaseUrl, "https://ext.example");
  EXPECT_FALSE(o.verify_device);
  EXPECT_TRUE(o.one_to_apk);
  EXPECT_EQ(o.aword, "Rechrd");
  // A value is what follows the last "=", even inside a URL.
  EXPECT_EQ(o.StoreBaseUrl, "https://mirror.example");
}

TEST_F(SettingsTest, DefaultsDeriveTheInstallationEndpoints) {
  const LoadedOptions o = LoadOptions(run_dir_);  // no file at all
  EXPECT_TRUE(o.replaced_by_defaults);
  EXPECT_EQ(o.StoreBaseUrl, StoreDefaultBaseUrl);
  EXPECT_EQ(o.ExtensionStoreBaseUrl, SiteBaseUrl);
  EXPECT_EQ(o.home_page, 0);
  EXPECT_EQ(o.source_index, 0);
  EXPECT_TRUE(o.verify_device);
  EXPECT_FALSE(o.one_to_apk);
}

// Each edit breaks the position layout, so values are found by key. The note gives the count of
// recovered entries, and the original bytes are kept as Option.ini.bak before a ten-line file
// replaces them. The added comment line holds no key, so that case still recovers 10; removing
// VerifyDevice leaves 9.
TEST_F(SettingsTest, AHandEditedFileKeepsWhatCanBeReadAndIsSavedBeside) {
  const struct {
    const char* what;
    std::string text;
    int kept;
  } cases[] = {
      {"a line added",
       "DisableBlur=TURE\r\nTheme=BLUE\r\n# mine\r\nSource=QRNCDN\r\nAutoConnect=NONE\r\nHomePage=1\r\n"
       "StoreSource=Offical\r\nVerifyDevice=TRUE\r\n1toAPK=FALSE\r\naWord=Hitokoto\r\nStoreRoute=https://"
       "a.example\r\n",
       10},
      {"a line removed",
       "DisableBlur=TURE\r\nTheme=BLUE\r\nSource=QRNCDN\r\nAutoConnect=NONE\r\nHomePage=1\r\n"
       "StoreSource=Offical\r\n1toAPK=FALSE\r\naWord=Hitokoto\r\nStoreRoute=https://a.example\r\n",
       9},
      {"saved with LF line ends, in another order",
       "Theme=BLUE\nDisableBlur=TURE\nHomePage=1\nStoreRoute=https://a.example\n", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteOptions(c.text);
    const LoadedOptions o = LoadOptions(run_dir_);
    EXPECT_EQ(o.ThemeName, "BLUE");
    EXPECT_EQ(o.DisableBlurValue, "TURE");
    EXPECT_EQ(o.home_page, 1);
    EXPECT_EQ(o.StoreBaseUrl, "https://a.example");
    EXPECT_NE(o.recovery_note.find(std::to_string(c.kept) + " 项"), std::string::npos) << o.recovery_note;
    EXPECT_NE(o.recovery_note.find("Option.ini.bak"), std::string::npos);
    // The old file is kept as it was; the new one reads by position from now on, and says nothing more.
    std::string backup;
    ASSERT_TRUE(ReadFileBytes(OptionFilePath(run_dir_) + ".bak", &backup));
    EXPECT_EQ(backup, Utf8ToGbk(c.text));
    // A second load finds the rewritten ten-line file in place, so it reads by position and leaves
    // the note empty.
    const LoadedOptions again = LoadOptions(run_dir_);
    EXPECT_EQ(again.recovery_note, "");
    EXPECT_EQ(again.ThemeName, "BLUE");
    EXPECT_EQ(again.OptionLines.size(), 10u);
  }

  // Ten entries with a blank line between them still read by position, untouched.
  RemoveFile(OptionFilePath(run_dir_) + ".bak");
  WriteOptions(
      "DisableBlur=TURE\r\n\r\nTheme=BLUE\r\nSource=QRNCDN\r\nAutoConnect=NONE\r\nHomePage=1\r\n"
      "StoreSource=Offical\r\nVerifyDevice=TRUE\r\n1toAPK=FALSE\r\naWord=Hitokoto\r\nStoreRoute=u\r\n");
  const LoadedOptions o = LoadOptions(run_dir_);
  EXPECT_FALSE(o.replaced_by_defaults);
  EXPECT_EQ(o.recovery_note, "");
  EXPECT_EQ(o.ThemeName, "BLUE");
  // No backup appears, which shows the file was not treated as hand-edited.
  EXPECT_FALSE(FileExists(OptionFilePath(run_dir_) + ".bak"));
}

TEST_F(SettingsTest, SaveRewritesWholeFileEndingWithCrLf) {
  LoadedOptions o = LoadOptions(run_dir_);
  // Line numbers run from 1 to 10. Numbers 0 and 11 fall outside that range and are ignored, as
  // the first saved bytes show.
  SetOptionLine(o.OptionLines, kDisableBlurLine, "DisableBlur=TURE");
  SetOptionLine(o.OptionLines, kThemeLine, "Theme=皮肤");
  SetOptionLine(o.OptionLines, 0, "ignored");
  SetOptionLine(o.OptionLines, 11, "ignored");
  ASSERT_TRUE(SaveOptions(run_dir_, o.OptionLines));
  const std::string bytes = FileBytes();
  // 18 is the length of DisableBlur=TURE plus CRLF. Unlike the default file, a saved file ends
  // with CRLF.
  EXPECT_EQ(bytes.substr(0, 18), "DisableBlur=TURE\r\n");
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_NE(bytes.find(Utf8ToGbk("Theme=皮肤\r\n")), std::string::npos);
  EXPECT_EQ(LoadOptions(run_dir_).ThemeName, "皮肤");
  // Nothing is left behind by the atomic replace.
  int entries = 0;
  // Only the option file may remain in the config folder, so no temporary file from the atomic
  // write is left behind.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(FsPath(ConfigDir(run_dir_))))
    ++entries;
  EXPECT_EQ(entries, 1);
}

// The lookup needs a CRLF after the value. The last default line has none, so it reads as empty
// until CRLF is appended, and a missing key also reads as empty.
TEST(OptionValueByKey, ReadsUpToCrLfAndMissesAnUnterminatedLastLine) {
  const std::string text = DefaultOptionText();
  EXPECT_EQ(OptionValueByKey(text, "DisableBlur"), "FALSE");
  EXPECT_EQ(OptionValueByKey(text, "1toAPK"), "FALSE");
  EXPECT_EQ(OptionValueByKey(text, "StoreRoute"), "");
  EXPECT_EQ(OptionValueByKey(text + "\r\n", "StoreRoute"), StoreDefaultBaseUrl);
  EXPECT_EQ(OptionValueByKey(text, "Missing"), "");
}

// Entries that differ only in letter case count as one, and an empty entry is refused. The file
// starts with CRLF and separates entries with CRLF, with none at the end, and stores them as GBK.
TEST_F(SettingsTest, SourceHistoryAppendsOnceWhateverTheCase) {
  EXPECT_TRUE(ReadSourceHistory(run_dir_).empty());
  EXPECT_TRUE(AppendSourceHistory(run_dir_, "https://Mirror.example/源"));
  EXPECT_FALSE(AppendSourceHistory(run_dir_, "https://mirror.EXAMPLE/源"));
  EXPECT_FALSE(AppendSourceHistory(run_dir_, ""));
  EXPECT_TRUE(AppendSourceHistory(run_dir_, "https://other.example"));
  std::string bytes;
  ReadFileBytes(SourceHistoryPath(run_dir_), &bytes);
  EXPECT_EQ(bytes, Utf8ToGbk("\r\nhttps://Mirror.example/源\r\nhttps://other.example"));
  EXPECT_EQ(ReadSourceHistory(run_dir_),
            (std::vector<std::string>{"https://Mirror.example/源", "https://other.example"}));
}

}  // namespace
}  // namespace bw::core
