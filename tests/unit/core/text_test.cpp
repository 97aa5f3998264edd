/*
 * Tests the text helpers that read tool output: splitting, trimming, one-based search, marker
 * extraction, replacement with several pairs, and leading-integer parsing, each against empty
 * input, absent markers and different line ends.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace bw::core {
namespace {

TEST(SplitText, DropsEmptyPiecesSoBlankLinesVanish) {
  struct Case {
    std::string text, sep;
    std::vector<std::string> want;
  };
  // The separator is matched exactly and empty pieces are dropped, so when splitting on \n the \r
  // stays on the piece before it.
  const Case cases[] = {
      {"a\r\nb\r\n\r\nc\r\n", "\r\n", {"a", "b", "c"}},
      {"\r\n\r\n", "\r\n", {}},
      {"", "\r\n", {}},
      {"one", "\r\n", {"one"}},
      {"a||b|", "|", {"a", "b"}},
      {"a\r\n", "\n", {"a\r"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitText(c.text, c.sep), c.want) << c.text;
}

TEST(SplitLines, EveryLineEndAndAMissingFinalOne) {
  struct Case {
    std::string text;
    std::vector<std::string_view> want;
  };
  // Unlike SplitText, empty lines in the middle are kept. A final line end adds no empty line, and
  // \n, \r\n, \r\r\n and a lone \r each end one line. In a\r\r\r\nb the first \r ends a, and
  // \r\r\n then ends an empty line.
  const std::vector<Case> cases = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\r\nb\r\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\nb\r\n\r\nc", {"a", "", "b", "", "c"}},
      {"\n", {""}},
      {"a\r\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.want) << c.text;
}

TEST(Trim, AsciiBlanksOnBothEndsOnly) {
  struct Case {
    std::string_view text, want;
  };
  // Only ASCII whitespace, including \v and \f, is trimmed; a leading multi-byte UTF-8 sequence is
  // kept as it is.
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n", ""},
      {"a", "a"},
      {"  a b \r\n", "a b"},
      {"\va\f", "a"},
      {"\xe3\x80\x80"
       "a",
       "\xe3\x80\x80"
       "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.text), c.want) << c.text;
}

TEST(FindText, OneBasedBytePositionsAndEmptyInputs) {
  EXPECT_EQ(FindText("hello", "l"), 3);
  EXPECT_EQ(FindText("hello", "hello"), 1);
  EXPECT_EQ(FindText("hello", "x"), -1);
  EXPECT_EQ(FindText("hello", ""), -1);  // not 1
  EXPECT_EQ(FindText("", "a"), -1);
  // Each of the two Chinese characters takes three UTF-8 bytes, so abc starts at byte 7.
  EXPECT_EQ(FindText("中文abc", "abc"), 7);  // byte positions
  // The third argument makes the search ignore case.
  EXPECT_EQ(FindText("Package FAILURE", "failure", true), 9);
  EXPECT_EQ(FindText("Package FAILURE", "failure"), -1);
}

TEST(TextAfterLastAndBeforeFirst, MarkersAndAbsence) {
  EXPECT_EQ(TextAfterLast("StoreRoute=https://x.example/a?b=1", "="), "1");
  // An absent marker, or one at the very end, gives an empty string.
  EXPECT_EQ(TextAfterLast("no marker", "="), "");
  EXPECT_EQ(TextAfterLast("ends=", "="), "");
  EXPECT_EQ(TextBeforeFirst("first\r\nsecond\r\n", "\r\n"), "first");
  // Without the marker the result is empty, not the whole text.
  EXPECT_EQ(TextBeforeFirst("no line end", "\r\n"), "");
}

TEST(TextBetween, CloseMarkerSearchedFromEndOfOpenMarker) {
  // No device: the close marker follows the open marker at once.
  EXPECT_EQ(TextBetween("List of devices attached\r\n\r\n", "List of devices attached\r\n", "\r\n\r\n"), "");
  EXPECT_EQ(TextBetween("List of devices attached\r\nabc\tdevice\r\n\r\n", "List of devices attached\r\n",
                        "\r\n\r\n"),
            "abc\tdevice");
  // The test shows #引号 inside a marker standing for a double quote.
  EXPECT_EQ(TextBetween("name=\"x\" y", "name=#引号", "#引号"), "x");
  // The text ends in \n only, so the close marker \r\n is absent and the result is empty.
  EXPECT_EQ(TextBetween("Version 1.0.41\n", "Version ", "\r\n"), "");
  EXPECT_EQ(TextBetween("abc", "x", "c"), "");
  // The close marker must start at or after the end of the open marker, not overlap it.
  EXPECT_EQ(TextBetween("a=b=c", "a=", "="), "b");
  // The open x ends at byte 1, and the close x found right there leaves nothing between them.
  EXPECT_EQ(TextBetween("xx", "x", "x"), "");
}

TEST(ReplaceTexts, CaseInsensitiveInOrderAndEmptySearchIgnored) {
  EXPECT_EQ(ReplaceTexts("Hello HELLO hello", {{"hello", "bye"}}), "bye bye bye");
  // The pair with an empty search is skipped, and matching ignores case, so B replaces the
  // lower-case b.
  EXPECT_EQ(ReplaceTexts("abc", {{"", "x"}, {"B", "y"}}), "ayc");
  // Pairs apply in order: the second sees the first's output.
  EXPECT_EQ(ReplaceTexts("aaa", {{"a", "b"}, {"b", "c"}}), "ccc");
  // Only five pairs count.
  EXPECT_EQ(ReplaceTexts("123456", {{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}, {"6", ""}}), "6");
  // A replacement containing the search text is not searched again.
  EXPECT_EQ(ReplaceTexts("ab", {{"a", "aa"}}), "aab");
}

TEST(LeadingInteger, ReadsTheLeadingNumberAndNothingElse) {
  // Leading whitespace and one sign are skipped and reading stops at the first non-digit. No
  // digits give 0, and overflow clamps to LONG_MAX or LONG_MIN.
  const std::pair<const char*, long> cases[] = {
      {"1080", 1080},
      {"  1080x2400", 1080},
      {"\r\n 42\r", 42},
      {"-3 apps", -3},
      {"+7", 7},
      {"x100", 0},
      {"", 0},
      {"-", 0},
      {"99999999999999999999999", LONG_MAX},
      {"-99999999999999999999999", LONG_MIN},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LeadingInteger(text), value) << text;
}

}  // namespace
}  // namespace bw::core
