/*
 * Tests three text tools used by the network layer: a regex matcher, two free functions that tidy
 * script text, and a script host. The matcher compiles a pattern over a subject in Execute, and
 * every later query reads what that call left behind. Matches and groups are numbered from 1. A
 * failed or matchless Execute leaves queries giving zero or empty text. The script host keeps
 * functions defined by ExecuteStatement until Reset, and Run and Eval give their results as text.
 */
#include <gtest/gtest.h>

#include "net/regex_matcher.h"
#include "net/script_host.h"
#include "net/script_text.h"

namespace bw::net {
namespace {

TEST(RegexMatcherTest, CharsetProbeFindsTheDeclaredCharset) {
  struct Case {
    const char* subject;
    const char* charset;
  };
  const Case cases[] = {
      {R"(<html><META http-equiv="Content-Type" content="text/html; CHARSET=utf-8"></html>)", "utf-8"},
      {"<meta charset=\"gb2312\">\n<meta charset=\"big5\">", "gb2312"},  // first match wins
      {"<meta\ncharset=utf-8>", ""},                                     // "." stops at a line feed
      {"{\"a\":\"<meta x>\"}", ""},
  };
  for (const Case& c : cases) {
    RegexMatcher matcher;
    // The lazy .+? stops at the first charset on the tag, and [^\w]? skips one optional quote, so
    // group 1 is the bare name. The default flags ignore case, so CHARSET=utf-8 inside <META ...>
    // still yields utf-8.
    ASSERT_TRUE(matcher.Execute("<meta.+?charset=[^\\w]?([-\\w]+)", c.subject)) << c.subject;
    EXPECT_EQ(matcher.SubMatchText(1, 1), c.charset) << c.subject;
  }
}

TEST(RegexMatcherTest, MatchesGroupsAndFailures) {
  RegexMatcher matcher;
  // Execute reports true whenever the pattern compiles, even with no match; only the unbalanced
  // group below makes it return false.
  EXPECT_TRUE(matcher.Execute("x(\\d)", "abc"));
  EXPECT_EQ(matcher.MatchCount(), 0);
  EXPECT_EQ(matcher.SubMatchText(1, 1), "");
  EXPECT_EQ(matcher.SubMatchCount(), 0);

  EXPECT_FALSE(matcher.Execute("a(b", "ab"));
  // After a failed compile, Replace has nothing to work on and gives empty text.
  EXPECT_EQ(matcher.Replace("z"), "");

  // With these trailing flags set, the #引号 marker becomes a double quote in the stored pattern,
  // and both matches are collected, including the one holding the multi-byte 中.
  ASSERT_TRUE(matcher.Execute("value=#引号(.*?)#引号", "value=\"a\" value=\"中\"", false, true, true, true));
  EXPECT_EQ(matcher.GetPattern(), "value=\"(.*?)\"");
  EXPECT_EQ(matcher.MatchCount(), 2);
  EXPECT_EQ(matcher.MatchText(2), "value=\"中\"");
  EXPECT_EQ(matcher.SubMatchText(2, 1), "中");
  // An index past the last match or past the last group gives empty text rather than failing.
  EXPECT_EQ(matcher.SubMatchText(3, 1), "");
  EXPECT_EQ(matcher.SubMatchText(1, 2), "");

  ASSERT_TRUE(matcher.Execute("A", "aAa", true, true, false));  // case-sensitive, first only
  EXPECT_EQ(matcher.MatchCount(), 1);
  // $& stands for the whole match; with only the first, case-sensitive match kept, just the middle
  // A is wrapped.
  EXPECT_EQ(matcher.Replace("[$&]"), "a[A]a");

  ASSERT_TRUE(matcher.Execute("^(\\w)(\\w*)$", "ab\ncd"));  // multi-line anchors
  EXPECT_EQ(matcher.Replace("$2$1"), "ba\ndc");
  // An empty match advances a whole character at a time: the lone 0xff byte and the three-byte 中
  // each count as one step, so the dashes land before, between and after them.
  ASSERT_TRUE(matcher.Execute("x*", "\xff中"));  // empty matches and invalid bytes do not loop or split
  EXPECT_EQ(matcher.Replace("-"), "-\xff-中-");
}

TEST(ScriptTextTest, RemoveBlankLines) {
  // Lines that are empty or hold only spaces are dropped, along with leading and trailing breaks;
  // CR LF between kept lines stays.
  EXPECT_EQ(RemoveBlankLines("a\r\n\r\nb\r\n   \r\nc"), "a\r\nb\r\nc");
  EXPECT_EQ(RemoveBlankLines("\r\na\r\nb\r\n"), "a\r\nb");
  EXPECT_EQ(RemoveBlankLines(""), "");
}

TEST(ScriptTextTest, UnescapeScriptText) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"%u4E2D", "中"},
      {"\\u4e2d", "中"},
      {"A%41%e4", "AAä"},  // %XX is the code unit U+00XX
      {"https:\\/\\/h.com\\/f?a=1\\u0026b=2", "https://h.com/f?a=1&b=2"},
      {"l1\r\nl2\nl3", "l1\r\nl2\nl3"},
      {"it's \\'q\\'", "it's 'q'"},
      {"\\n\\t\\x41\\101\\0z", "\n\tAA\0z"sv},
      {"%uD83D%uDE00", "😀"},
      {"%zz %u12 \\x4 \\", "%zz %u12 x4 \\"},
      {"\\\\u4e2d", "中"},  // "\u" is read first, as before
      {"\rab", "ab"},
      {"\\\nx", "\nx"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnescapeScriptText(c.in), c.out) << c.in;
}

TEST(ScriptHostTest, RunsOurScripts) {
  ScriptHost host;
  EXPECT_EQ(host.Language(), "JScript");
  EXPECT_TRUE(host.ExecuteStatement("function join(a, b, c) { return a + '|' + b + '|' + c; }"));
  EXPECT_EQ(host.Run("join", {"x", "中", "z"}), "x|中|z");
  // Missing arguments arrive as undefined and are joined as that word.
  EXPECT_EQ(host.Run("join", {"x"}), "x|undefined|undefined");
  EXPECT_EQ(host.Run("missing"), "");
  EXPECT_NE(host.LastErrorText(), "");
  // A call with eight arguments comes back empty instead of running.
  EXPECT_EQ(host.Run("join", std::vector<std::string>(8, "a")), "");
  EXPECT_EQ(host.Eval("String.fromCharCode(0xD83D, 0xDE00) + (1 + 2)"), "😀3");
  EXPECT_EQ(host.Eval("undefined"), "");

  // Math.random works inside the host: the result has 36 characters, version digit 4 and a variant
  // digit from 8 to b.
  std::string uuid = host.Eval(
      "'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g,function(c){var "
      "r=Math.random()*16|0,v=c=='x'?r:(r&0x3|0x8);return v.toString(16);})");
  ASSERT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid[14], '4');
  EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos);

  EXPECT_FALSE(host.ExecuteStatement("function broken( {"));
  EXPECT_NE(host.LastErrorText(), "");
  // A thrown error also fails the statement, and its message reaches LastErrorText.
  EXPECT_FALSE(host.ExecuteStatement("throw new Error('boom')"));
  EXPECT_NE(host.LastErrorText().find("boom"), std::string::npos);

  // Reset drops the defined function. Index 1 then selects the other language, in which this
  // expression gives empty text. Index 5 leaves the current language as it is, and index 0 goes
  // back to the first.
  host.Reset();
  EXPECT_EQ(host.Run("join", {"a", "b", "c"}), "");
  EXPECT_EQ(host.Language(1), "vbs");
  EXPECT_EQ(host.Eval("1"), "");
  EXPECT_EQ(host.Language(5), "vbs");
  EXPECT_EQ(host.Language(0), "JScript");
  EXPECT_EQ(host.Timeout(500), 500);
  EXPECT_EQ(host.Timeout(), -1);
}

}  // namespace
}  // namespace bw::net
