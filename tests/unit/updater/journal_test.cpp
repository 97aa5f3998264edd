/*
 * Tests the updater journal. JournalWriter appends one line per step, a kind and a path relative
 * to the program folder, and a final commit mark. ReadJournal and ParseJournal turn the text back
 * into steps, a committed flag and a problem string. The parser reads both an escaped format,
 * which begins with a "journal 2" line, and an older unescaped one. In both formats, a path
 * leaving the folder or a line it cannot trust sets the problem, and a journal with a problem is
 * never acted on.
 */
#include "updater/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fixtures/temp_dir.h"

namespace bw::updater {
namespace {

namespace fs = std::filesystem;

class JournalTest : public ::testing::Test {
 protected:
  fs::path Path() const { return fs::path(dir_.path()) / "journal"; }
  std::string Text() const { return bw::testing::ReadTextFile(Path().string()); }
  bw::testing::TempDir dir_;
};

TEST_F(JournalTest, WritesEachNameOnOneLineAndReadsItBackUnchanged) {
  // The names hold spaces, backslashes, non-ASCII text, a bare "C" like the commit mark, text that
  // looks like an escape and text that looks like a step with a climbing path; each must come back
  // exactly, so the writer escapes whatever the reader would otherwise interpret.
  const std::string names[] = {"lib/a b.txt", "back\\slash", "新/文件.txt", "C", "x\\x0a", "P ../y"};
  JournalWriter writer;
  ASSERT_TRUE(writer.Open(Path()));
  for (const std::string& name : names) ASSERT_TRUE(writer.Append(kPlaceStep, name));

  JournalContents read = ReadJournal(Path());
  EXPECT_EQ(read.problem, "");
  // Steps alone never mark the journal committed; only AppendCommit does.
  EXPECT_FALSE(read.committed);
  ASSERT_EQ(read.steps.size(), std::size(names));
  for (size_t i = 0; i < read.steps.size(); ++i) {
    EXPECT_EQ(read.steps[i].kind, kPlaceStep);
    EXPECT_EQ(read.steps[i].relative.generic_string(), names[i]);
  }
  ASSERT_TRUE(writer.AppendCommit());
  EXPECT_TRUE(ReadJournal(Path()).committed);
}

// Names with line breaks are refused before any journal is written; were one written all the same, it stays
// one line and reads back as a step that is refused, never as a commit mark or a path outside.
TEST_F(JournalTest, ANameWithALineBreakCannotForgeALine) {
  JournalWriter writer;
  ASSERT_TRUE(writer.Open(Path()));
  ASSERT_TRUE(writer.Append(kBackupStep, "m\nC"));
  ASSERT_TRUE(writer.Append(kPlaceStep, "n\nP ../../outside\r"));
  const std::string text = Text();
  // Two steps plus a first line give exactly three line breaks, so the embedded line break and
  // carriage return were escaped rather than written raw.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;

  // Once decoded, the escaped line break is a control byte in a path, which the parser refuses, so
  // the problem is set and there is no commit.
  const JournalContents read = ParseJournal(text);
  EXPECT_FALSE(read.committed);
  EXPECT_NE(read.problem, "");
  for (const JournalStep& step : read.steps)
    EXPECT_EQ(step.relative.generic_string().find(".."), std::string::npos);
}

TEST(ParseJournal, ReadsTheJournalsOfEveryFormat) {
  struct Case {
    const char* name;
    std::string text;
    size_t steps;
    bool committed;
    bool refused;
    std::string first_path;
  };
  // Without the first line, backslashes are literal, an unfinished last line and lines that cannot
  // be read are dropped, and paths leaving the folder are still refused. With "journal 2", \x5c
  // decodes to a backslash, while unknown kinds, bad or short escapes, climbs spelled with \x2f
  // and control bytes are refused.
  const Case cases[] = {
      {"unescaped", "B bridgewick\nP bridgewick\n", 2, false, false, "bridgewick"},
      {"unescaped keeps backslashes", "B a\\x41\n", 1, false, false, "a\\x41"},
      {"unescaped committed", "B a\nP a\nC\n", 2, true, false, "a"},
      {"unescaped cut short", "B a\nP b", 1, false, false, "a"},
      {"unescaped skips what it cannot read", "junk\nB a\n", 1, false, false, "a"},
      {"unescaped path outside", "B a\nP ../x\n", 0, false, true, ""},
      {"unescaped absolute path", "P /etc/passwd\n", 0, false, true, ""},
      {"escaped", "journal 2\nB a\\x5cb\nD d\n", 2, false, false, "a\\b"},
      {"escaped committed", "journal 2\nB a\nC\n", 1, true, false, "a"},
      {"escaped cut short", "journal 2\nB a\nP b\\x5", 1, false, false, "a"},
      {"escaped unknown step", "journal 2\nX a\n", 0, false, true, ""},
      {"escaped bad escape", "journal 2\nP a\\q\n", 0, false, true, ""},
      {"escaped short escape", "journal 2\nP a\\x4\n", 0, false, true, ""},
      {"escaped path outside", "journal 2\nP a/..\\x2f..\\x2fx\n", 0, false, true, ""},
      {"escaped control byte", "journal 2\nP a\\x0aC\n", 0, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalContents read = ParseJournal(c.text);
    EXPECT_EQ(!read.problem.empty(), c.refused) << read.problem;
    if (c.refused) continue;
    EXPECT_EQ(read.committed, c.committed);
    ASSERT_EQ(read.steps.size(), c.steps);
    // front() is reached only for cases that are not refused, and each of those has at least one
    // step.
    EXPECT_EQ(read.steps.front().relative.generic_string(), c.first_path);
  }
}

TEST_F(JournalTest, AJournalThatCannotBeReadIsNotTakenForAnEmptyOne) {
  // A folder at the journal path makes reading fail; that must be a problem, not an empty journal
  // that would look like nothing to recover.
  fs::create_directories(Path());  // a folder where the file should be
  EXPECT_NE(ReadJournal(Path()).problem, "");
}

}  // namespace
}  // namespace bw::updater
