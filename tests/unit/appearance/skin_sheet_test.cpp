/*
 * Checks ConfineSheetToSkin, which rewrites a Qt style sheet so every url() that survives points,
 * as a quoted resolved path, at a regular file inside the skin folder. Any other picture reference
 * has its whole declaration, rule selector or at-rule removed, and is counted in dropped. The
 * fixture surrounds the skin folder with traps: a file outside it, symlinks out and in, a fifo,
 * and a folder. Fill puts the real paths into each expected sheet. DroppedPicturesText turns the
 * dropped list into the message shown to the user.
 */
#include "appearance/skin_sheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"

namespace bw::appearance {
namespace {

namespace fs = std::filesystem;

// A skin folder beside files it must not reach: a picture outside, links out and in, a fifo, a folder.
class SkinSheetTest : public ::testing::Test {
 protected:
  // The fifo stands for a file whose read would block. Both symlinks test that links are judged by
  // where they lead, not by where they sit.
  void SetUp() override {
    skin_ = root_.path() + "/Data/Skin";
    fs::create_directories(skin_ + "/sub");
    fs::create_directories(skin_ + "/folder");
    ASSERT_TRUE(testing::WriteTextFile(skin_ + "/pic.png", "p"));
    ASSERT_TRUE(testing::WriteTextFile(skin_ + "/sub/deep.png", "d"));
    ASSERT_TRUE(testing::WriteTextFile(root_.path() + "/outside.png", "o"));
    fs::create_symlink(root_.path() + "/outside.png", skin_ + "/link_out.png");
    fs::create_symlink("pic.png", skin_ + "/link_in.png");
    ASSERT_EQ(mkfifo((skin_ + "/fifo.png").c_str(), 0600), 0);
    // Rewritten paths are fully resolved, so the expectation uses the canonical folder. The
    // temporary root may itself sit behind a symlink, and then its plain path would differ.
    inside_ = fs::canonical(skin_).generic_string();
  }

  // The sheet with {S} standing for the skin folder's resolved path and {R} for the temporary root.
  std::string Fill(std::string text) const {
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"{S}", inside_}, {"{R}", root_.path()}}) {
      // The search resumes after the inserted value, so a value that contains the mark cannot make
      // the loop run forever.
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    }
    return text;
  }

  testing::TempDir root_;
  std::string skin_, inside_;
};

// The cases show what gets dropped. A declaration with one outside reference is removed entirely,
// with its semicolon and surrounding space, and any other values in it go too. A bad url in a
// selector replaces the selector with "#skin_rule_dropped". An @import goes as a whole. A url
// never closed takes the rest of the sheet with it. Upper-case names, CSS escapes and comments
// inside the function name are still recognised as url. Text inside a comment is kept, but inside
// a quoted property value it is not.
TEST_F(SkinSheetTest, KeepsPicturesInsideTheSkinAndDropsEveryOtherRead) {
  struct Case {
    const char* name;
    const char* sheet;
    const char* expected;
    // How many references the result must report as dropped.
    size_t dropped;
  };
  const Case cases[] = {
      {"relative picture", "QLabel { image: url(pic.png); color: red; }",
       "QLabel { image: url(\"{S}/pic.png\"); color: red; }", 0},
      {"quoted, in a sub-folder", "QLabel { image: url( 'sub/deep.png' ) }",
       "QLabel { image: url(\"{S}/sub/deep.png\") }", 0},
      {"absolute path inside", "QLabel { image: url(\"{S}/pic.png\") }",
       "QLabel { image: url(\"{S}/pic.png\") }", 0},
      {"a link that stays inside", "QLabel { image: url(link_in.png) }",
       "QLabel { image: url(\"{S}/pic.png\") }", 0},
      {"a link that leads out", "QLabel { image: url(link_out.png); color: red; }", "QLabel { color: red; }",
       1},
      {"a fifo inside", "QLabel { image: url(fifo.png); color: red; }", "QLabel { color: red; }", 1},
      {"standard input", "QLabel { image: url(/dev/stdin); color: red; }", "QLabel { color: red; }", 1},
      {"up and out", "QLabel { color: red; image: url(../../outside.png) }", "QLabel { color: red;}", 1},
      {"absolute outside", "QLabel { image: url(\"{R}/outside.png\"); }", "QLabel { }", 1},
      {"a folder", "QLabel { image: url(folder); }", "QLabel { }", 1},
      {"missing", "QLabel { image: url(missing.png); }", "QLabel { }", 1},
      {"upper case", "QLabel { image: URL(/dev/stdin); }", "QLabel { }", 1},
      {"escaped name", "QLabel { image: \\75 rl(/dev/stdin); }", "QLabel { }", 1},
      {"escaped letter", "QLabel { image: u\\rl(/dev/stdin); }", "QLabel { }", 1},
      {"escape inside the path", "QLabel { image: url(pic\\2e png); }", "QLabel { }", 1},
      {"comment inside the name", "QLabel { image: ur/**/l(/dev/stdin); }", "QLabel { }", 1},
      {"never closed", "QLabel { image: url(/dev/stdin", "QLabel {", 1},
      {"a semicolon inside", "QLabel { image: url(/dev/stdin;x); color: red; }", "QLabel { color: red; }", 1},
      {"one of two pictures outside",
       "QPushButton { border-image: url(pic.png) 4 4 4 4; background: url(pic.png), url(/dev/stdin); }",
       "QPushButton { border-image: url(\"{S}/pic.png\") 4 4 4 4; }", 1},
      {"a property of the control", "QLabel { qproperty-pixmap: url(/dev/stdin); }", "QLabel { }", 1},
      {"import", "@import url(/dev/stdin); QLabel { color: red; }", " QLabel { color: red; }", 1},
      {"import of a string", "@import \"/dev/stdin\";QLabel{}", "QLabel{}", 1},
      {"in a selector", "QLabel[x=url(/dev/stdin)] { color: red; }", "#skin_rule_dropped{ color: red; }", 1},
      {"declarations only", "color: red; image: url(/dev/stdin)", "color: red;", 1},
      {"named in a comment only", "/* url(/dev/stdin) */ QLabel { color: red; }",
       "/* url(/dev/stdin) */ QLabel { color: red; }", 0},
      {"named in a text", "QLabel { qproperty-text: \"url(/dev/stdin)\"; }", "QLabel { }", 1},
      {"no pictures", "#主窗口 { background: #102030; }", "#主窗口 { background: #102030; }", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each sheet is confined on its own against the same fixture folder. The trace name tells
    // which case failed.
    const ConfinedSheet result = ConfineSheetToSkin(Fill(c.sheet), skin_);
    EXPECT_EQ(result.sheet, Fill(c.expected));
    EXPECT_EQ(result.dropped.size(), c.dropped);
  }
}

// When the skin folder does not exist, nothing can resolve inside it, so even a relative picture
// is dropped.
TEST_F(SkinSheetTest, ASkinFolderThatIsMissingKeepsNoPicture) {
  const ConfinedSheet result =
      ConfineSheetToSkin("QLabel { image: url(pic.png); color: red; }", root_.path() + "/no such folder");
  EXPECT_EQ(result.sheet, "QLabel { color: red; }");
  // Dropped entries hold the reference as written in the sheet, not a resolved path.
  EXPECT_EQ(result.dropped, std::vector<std::string>{"pic.png"});
}

// Six references are counted as "6 处", but only the first five are named, one per line, followed
// by a "…" line. The 300-character entry is cut to 120 characters plus "…".
TEST(DroppedPicturesText, NamesAFewShortenedAndCounts) {
  const std::string text =
      DroppedPicturesText({"/dev/stdin", std::string(300, 'x') + "\n", "a", "b", "c", "d"});
  EXPECT_NE(text.find("6 处"), std::string::npos);
  EXPECT_NE(text.find("\n/dev/stdin\n"), std::string::npos);
  EXPECT_NE(text.find(std::string(120, 'x') + "…"), std::string::npos);
  EXPECT_EQ(text.find(std::string(121, 'x')), std::string::npos);
  EXPECT_NE(text.find("\nc\n…"), std::string::npos);
  EXPECT_EQ(text.find("\nd"), std::string::npos);
}

}  // namespace
}  // namespace bw::appearance
