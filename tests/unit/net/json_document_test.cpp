/*
 * Drives JsonDocument through cycles of parsing and reading. Each table row pairs a text with the
 * expected result, the error code and a list of path reads, covering lenient syntax, partial trees
 * kept after a fault, escapes in values and paths, and invalid UTF-8. Later tests check that one
 * document can be reused across parses, survives deep nesting and random noise, and obeys the size
 * and depth limits set through SetLimits. The last test checks that the lexer's white-space test
 * agrees with iswspace.
 */
#include "net/json_document.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>
#include <vector>

#include "net/json_lexer.h"

namespace bw::net {
namespace {

using namespace std::string_view_literals;

// One read after parsing: a text (plain or with \u decoding) or a count.
struct Read {
  enum How { kText, kDecoded, kCount } how;
  std::string path;
  std::string expected;
};

struct Case {
  std::string_view text;
  bool ok;
  // The error code expected in JsonError after Parse; 0 when parsing succeeds.
  int code;
  std::vector<Read> reads;
};

// Trailing commas, single quotes and literals followed by stray letters are accepted, and text
// after the first value is ignored. A text cut off where a value or member could begin still
// parses. A fault mid-value returns false but leaves everything read before it readable. A NUL
// ends the text, except inside a string, where it is an error.
TEST(JsonDocumentTest, ParsesAndReadsByPath) {
  // Path rules seen in the rows: a repeated name keeps its first position but the later value, so
  // [0] reads 2 and the count is 2. An index also picks an object member by order, and stray dots
  // in a path are skipped. Out-of-range, negative, empty, non-numeric or unclosed indexes read as
  // empty, and so does a container read as text. A backslash escapes '.', '[' and ']' in a name.
  const Case cases[] = {
      {"", false, kJsonSyntaxError, {{Read::kCount, "", "0"}}},
      {" \t\r\n", false, kJsonSyntaxError, {{Read::kCount, "", "0"}}},
      {R"({"a":1,"b":true,"a":2})",
       true,
       0,
       {{Read::kText, "a", "2"},
        {Read::kText, "[0]", "2"},
        {Read::kText, "[1]", "true"},
        {Read::kCount, "", "2"}}},
      {R"({"list":[{"appid":"x"}]})",
       true,
       0,
       {{Read::kText, "list[0].appid", "x"},
        {Read::kCount, "list", "1"},
        {Read::kText, "list[1].appid", ""},
        {Read::kText, "list[-1].appid", ""},
        {Read::kText, "list[].appid", ""},
        {Read::kText, "list", ""},
        {Read::kText, "..list[0]..appid.", "x"},
        {Read::kText, "list[0][0]", "x"},
        {Read::kText, "list[x]", ""},
        {Read::kText, "list[0", ""},
        {Read::kCount, "list[0]", "1"},
        {Read::kCount, "list[0].appid", "0"}}},
      {"[1, 2,]", true, 0, {{Read::kCount, "", "2"}, {Read::kText, "[1]", "2"}}},
      {R"({"a":1,})", true, 0, {{Read::kCount, "", "1"}}},
      {R"({"a":})", true, 0, {{Read::kCount, "", "0"}}},
      {R"({"a" 1})", false, kJsonSyntaxError, {}},
      {R"({a:1})", false, kJsonNameNotString, {}},
      {R"({'a':'b c', "d":'e"f'})", true, 0, {{Read::kText, "a", "b c"}, {Read::kText, "d", "e\"f"}}},
      {"[true1, nullx, falsey]",
       true,
       0,
       {{Read::kText, "[0]", "true"},
        {Read::kText, "[1]", ""},
        {Read::kCount, "", "3"},
        {Read::kText, "[2]", "false"}}},
      {"[tru]", false, kJsonSyntaxError, {{Read::kCount, "", "0"}}},
      {"[.5]", false, kJsonSyntaxError, {}},
      {"[e5]", false, kJsonSyntaxError, {}},
      {"[1.2.3]", false, kJsonSyntaxError, {}},
      {"[-.5, 1e5, 241028, 12345678901234567890123456789e999]",
       true,
       0,
       {{Read::kText, "[0]", "-.5"},
        {Read::kText, "[1]", "1e5"},
        {Read::kText, "[2]", "241028"},
        {Read::kText, "[3]", "12345678901234567890123456789e999"}}},
      {R"(["A\u4e2dB"])", true, 0, {{Read::kText, "[0]", "A\\u4e2dB"}, {Read::kDecoded, "[0]", "A中B"}}},
      {R"(["a\\nb", "\ud83d\ude00|\ud83d|\u0000|\u12g4|\'"])",
       true,
       0,
       {{Read::kText, "[0]", "a\\nb"}, {Read::kDecoded, "[1]", "😀|\xEF\xBF\xBD||\\u12g4|\\'"}}},
      {R"(["\"\/\b\f\n\r\t"])", true, 0, {{Read::kText, "[0]", "\"/\b\f\n\r\t"}}},
      {R"({"a.b":1,"a":{"b":2}})", true, 0, {{Read::kText, "a\\.b", "1"}, {Read::kText, "a.b", "2"}}},
      {R"({"x[0]":"y","p\\q":"z","c\d":"w"})",
       true,
       0,
       {{Read::kText, "x\\[0\\]", "y"}, {Read::kText, "p\\\\\\\\q", "z"}, {Read::kText, "c\\d", "w"}}},
      {"1 2 3", true, 0, {{Read::kText, "", "1"}}},
      {R"({"a":1} stray)", true, 0, {{Read::kText, "a", "1"}}},
      {R"({"a":1,"b":tru})", false, kJsonSyntaxError, {{Read::kText, "a", "1"}, {Read::kCount, "", "1"}}},
      {R"({"a":[1,{"b":2,"c":x)", false, kJsonSyntaxError, {{Read::kText, "a[1].b", "2"}}},
      {R"({"a":1,)", true, 0, {{Read::kText, "a", "1"}}},  // ends where the next member would start
      {"[1,", true, 0, {{Read::kCount, "", "1"}}},
      {"{", true, 0, {{Read::kCount, "", "0"}}},
      {R"({"a":1)", false, kJsonSyntaxError, {{Read::kText, "a", "1"}}},
      {R"({"a":)", false, kJsonSyntaxError, {}},
      {R"("unclosed)", true, 0, {{Read::kText, "", "unclosed"}}},
      {R"({"a":"unclosed})", false, kJsonSyntaxError, {}},
      {"}", false, kJsonSyntaxError, {{Read::kCount, "", "0"}}},
      {"word", false, kJsonSyntaxError, {}},
      {"[1,,2]", false, kJsonSyntaxError, {{Read::kCount, "", "1"}}},
      {"\xE3\x80\x80{\xE2\x80\xA8\"a\"\xE1\x9A\x80:\xE2\x81\x9F"
       "1}",
       true,
       0,
       {{Read::kText, "a", "1"}}},
      {"{\"a\":1}\0{\"b\":2}"sv, true, 0, {{Read::kText, "a", "1"}}},
      {"[\"a\0b\"]"sv, false, kJsonSyntaxError, {}},
      {"[\"\xff\xfe\", \"ok\xC3\"]",
       true,
       0,
       {{Read::kText, "[0]", "\xEF\xBF\xBD\xEF\xBF\xBD"}, {Read::kText, "[1]", "ok\xEF\xBF\xBD"}}},
      {"[\"\xE4\xB8\xAD\xE6\x96\x87\"]", true, 0, {{Read::kText, "[0]", "中文"}}},
  };
  for (const Case& c : cases) {
    // Failures name the row by its input text.
    SCOPED_TRACE(std::string(c.text));
    JsonDocument doc;
    doc.Reset();
    JsonError error;
    // Flags are 0 here. A passing row still checks that the error code is 0.
    EXPECT_EQ(doc.Parse(c.text, 0, &error), c.ok);
    EXPECT_EQ(error.code, c.code);
    for (const Read& r : c.reads) {
      std::string got = r.how == Read::kCount ? std::to_string(doc.GetCount(r.path))
                                              : doc.GetText(r.path, r.how == Read::kDecoded);
      EXPECT_EQ(got, r.expected) << "path " << r.path;
    }
  }
}

TEST(JsonDocumentTest, ModesErrorsAndLifecycle) {
  JsonDocument doc;
  EXPECT_EQ(doc.GetCount(""), 0);  // no tree yet
  JsonError error;
  // Reset with a text parses it. kJsonBareNames lets unquoted words, even true, serve as member
  // names.
  EXPECT_TRUE(doc.Reset(R"({a:1, true:2})", kJsonBareNames, &error));
  EXPECT_EQ(doc.GetText("a"), "1");
  EXPECT_EQ(doc.GetText("true"), "2");

  EXPECT_FALSE(doc.Parse(R"({"a": [1, 2 3]})", 0, &error));
  EXPECT_EQ(error.code, kJsonSyntaxError);
  // The position is the byte offset of the unexpected 3, counting the opening brace as 0, and the
  // length is that token's size in bytes.
  EXPECT_EQ(error.position, 12u);
  EXPECT_EQ(error.length, 1u);
  EXPECT_EQ(doc.GetCount("a"), 2);  // the new text replaced the old tree

  EXPECT_FALSE(doc.Parse("   ", 0, &error));  // nothing to read leaves the tree alone
  EXPECT_EQ(doc.GetCount("a"), 2);
  // With only blanks, the position is the end of the text: offset 3 after three spaces.
  EXPECT_EQ(error.position, 3u);

  // Clear drops the tree; a later Parse builds a new root without Reset.
  doc.Clear();
  EXPECT_EQ(doc.GetText("a"), "");
  EXPECT_EQ(doc.GetCount(""), 0);
  EXPECT_TRUE(doc.Parse(R"(["x"])"));  // a root is made again
  EXPECT_EQ(doc.GetText("[0]"), "x");

  // A large object is looked up through its hash index and keeps its order with a repeated name.
  std::string big = "{";
  // There are 100 distinct names plus a repeat of k7, so the count stays 100 and [7] sees the
  // replacing value.
  for (int i = 0; i < 100; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  big += "\"k7\":\"again\"}";
  ASSERT_TRUE(doc.Parse(big));
  EXPECT_EQ(doc.GetCount(""), 100);
  EXPECT_EQ(doc.GetText("k7"), "again");
  EXPECT_EQ(doc.GetText("[7]"), "again");
  EXPECT_EQ(doc.GetText("k99"), "99");
  // k100 is never written, so it reads as empty.
  EXPECT_EQ(doc.GetText("k100"), "");
}

TEST(JsonDocumentTest, MalformedInputNeverCrashes) {
  JsonDocument doc;
  const size_t depth = 1'000'000;
  EXPECT_TRUE(doc.Parse(std::string(depth, '[')));  // ends where an element could start
  std::string deep_path;
  for (int i = 0; i < 3; ++i) deep_path += "[0]";
  // Each level holds one child array, so a count three levels down is 1.
  EXPECT_EQ(doc.GetCount(deep_path), 1);
  // Open braces fail, since after each { a name or a closing brace is expected, not another brace.
  EXPECT_FALSE(doc.Parse(std::string(depth, '{')));
  std::string nested = std::string(depth, '[') + "7" + std::string(depth, ']');
  EXPECT_TRUE(doc.Parse(nested));
  // Fully closed nesting leaves one top-level element.
  EXPECT_EQ(doc.GetCount(""), 1);

  // Every prefix of a realistic answer, and random bytes, parse without harm.
  const std::string answer =
      R"({"code":0,"list":[{"appid":"1","name":"\u4e2d","size":1.5e3,"ok":true,"x":null},)"
      R"({'appid':'2',"tags":["a","b",],}],"more":false})";
  // Every prefix is parsed and read. The results are not checked; the loop only has to finish
  // without a crash.
  for (size_t n = 0; n <= answer.size(); ++n) {
    doc.Parse(answer.substr(0, n));
    doc.GetText("list[0].name", true);
    doc.GetCount("list[1].tags");
  }
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string noise(1 + round % 64, '\0');
    for (char& ch : noise) {
      // A linear congruential step from a fixed seed, so the noise is the same on every run. The
      // top byte modulo 23 picks one of the 23 characters before the string's terminator.
      seed = seed * 1664525u + 1013904223u;
      ch = "{}[]:,\"'\\tfnu0-.e 1a\xff\xe3\x80"[(seed >> 24) % 23];
    }
    doc.Parse(noise);
    doc.GetText("[0]", true);
    doc.GetText("a[0].b");
  }
  SUCCEED();
}

TEST(JsonDocumentTest, LimitsRefuseLongAndDeepTextsAtOnce) {
  struct LimitCase {
    const char* name;
    std::string text;
    JsonLimits limits;
    bool ok;
    int code;
    size_t position;
  };
  const std::string nest8 = std::string(8, '[') + std::string(8, ']');
  const std::string objects = R"({"a":{"b":{"c":1}}})";
  // Limits are {bytes, depth}, and 0 means no limit. The byte count stops at a NUL, and depth
  // counts open arrays and objects alike. A too-deep fault points at the bracket that crosses the
  // limit: offset 8 for the ninth [, and offset 10 for the third {.
  const std::vector<LimitCase> cases = {
      {"at the byte limit", "[1,2]", {5, 0}, true, 0, 0},
      {"one byte over", "[1,2] ", {5, 0}, false, kJsonTooLarge, 0},
      {"only what precedes a NUL counts",
       std::string("[1]\0", 4) + std::string(100, ' '),
       {3, 0},
       true,
       0,
       0},
      {"blank text over the limit", std::string(100, ' '), {10, 0}, false, kJsonTooLarge, 0},
      {"depth at the limit", nest8, {0, 8}, true, 0, 0},
      {"one container deeper", "[" + nest8 + "]", {0, 8}, false, kJsonTooDeep, 8},
      {"objects count as arrays do", objects, {0, 2}, false, kJsonTooDeep, 10},
      {"siblings do not add up", "[[],[],[[]],{}]", {0, 3}, true, 0, 0},
      {"no limits", std::string(100000, '[') + std::string(100000, ']'), {}, true, 0, 0},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    JsonDocument doc;
    doc.SetLimits(c.limits);
    JsonError error;
    EXPECT_EQ(doc.Parse(c.text, 0, &error), c.ok);
    EXPECT_EQ(error.code, c.code);
    // The position is checked only for refused texts.
    if (!c.ok) {
      EXPECT_EQ(error.position, c.position);
    }
  }

  // What was read before a too-deep container stays readable, as for any fault.
  JsonDocument doc;
  doc.SetLimits({0, 2});
  EXPECT_FALSE(doc.Parse(R"({"name":"kept","deep":[[1]]})"));
  EXPECT_EQ(doc.GetText("name"), "kept");

  // A text far past both limits is refused by its length, before a byte is copied or a node is built.
  std::string huge(60u << 20, '[');
  // The limits are 4 MiB and depth 64. The 60 MiB text fails on size. Cut to 1 MiB, it is within
  // the byte limit and fails at the 65th bracket, offset 64.
  doc.SetLimits({4u << 20, 64});
  JsonError error;
  EXPECT_FALSE(doc.Parse(huge, 0, &error));
  EXPECT_EQ(error.code, kJsonTooLarge);
  huge.resize(1u << 20);
  EXPECT_FALSE(doc.Parse(huge, 0, &error));
  EXPECT_EQ(error.code, kJsonTooDeep);
  EXPECT_EQ(error.position, 64u);
}

TEST(JsonDocumentTest, WhiteSpaceIsWhatTheWideCharacterTestAccepts) {
  // iswspace depends on LC_CTYPE, so a UTF-8 locale is needed for the comparison to cover
  // non-ASCII spaces. The locale is set back to C at the end.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    // Surrogates have no UTF-8 form and are skipped.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    // Hand-built UTF-8: one byte below 0x80, two below 0x800, and three for the rest of the range.
    // For example, U+00A0 becomes C2 A0 (0xC0|2, 0x80|0x20).
    if (cp < 0x80) {
      utf8 = static_cast<char>(cp);
    } else if (cp < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
              static_cast<char>(0x80 | (cp & 0x3F))};
    }
    bool expected = std::iswspace(static_cast<wint_t>(cp)) != 0;
    // WhiteSpaceLength gives the byte length of white space starting at the offset. A positive
    // length must coincide with iswspace for every code point.
    ASSERT_EQ(json::WhiteSpaceLength(utf8, 0) > 0, expected) << "U+" << std::hex << static_cast<int>(cp);
  }
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace bw::net
