/*
 * Checks the text-encoding helpers against fixed byte-exact expectations: Base64 with padding and
 * whitespace tolerance, UTF-16 and UTF-8 conversion that replaces malformed input, the single code
 * point read and append steps, GBK conversion, and a converter chosen by charset name. Each test
 * feeds literal inputs and compares exact strings, so the expected values also define the edge
 * cases: truncated and overlong sequences, unpaired surrogates, embedded zero bytes and unknown
 * charset names.
 */
#include "core/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::core {
namespace {

using namespace std::string_literals;

// All three tail lengths are covered: 3 input bytes give four symbols, 2 give three symbols plus
// one '=', and 1 gives two symbols plus '=='.
TEST(Base64, EncodeAndDecodeKnownValues) {
  EXPECT_EQ(Base64Encode("abc"), "YWJj");
  EXPECT_EQ(Base64Encode("ab"), "YWI=");
  EXPECT_EQ(Base64Encode("a"), "YQ==");
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Decode("YWI="), "ab");
  EXPECT_EQ(Base64Decode("YQ=="), "a");
  EXPECT_EQ(Base64Decode("YWJj"), "abc");
  EXPECT_EQ(Base64Decode(""), "");
}

TEST(Base64, SpacesAndCrLfAnywhereAreIgnored) {
  // Whitespace and CR/LF may sit before, inside or after the padding, and every variant must
  // decode to the same two bytes.
  for (const std::string& text : {"Y WI="s, "YW\r\nI="s, " YWI= "s, "Y\r\nW I\r\n="s}) {
    EXPECT_EQ(Base64Decode(text), "ab") << text;
  }
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // Lengths 0, 37, 74, 111, 148, 185 and 222 cycle through remainders 0, 1 and 2 mod 3, so each
  // padding shape is round-tripped at least twice.
  for (size_t len = 0; len <= bytes.size(); len += 37) {
    EXPECT_EQ(Base64Decode(Base64Encode(bytes.substr(0, len))), bytes.substr(0, len));
  }
}

TEST(Base64, GarbageNeverFails) {
  EXPECT_NO_FATAL_FAILURE(Base64Decode("!!!!@@@@===="));
  // Three symbols carry 18 bits, which is enough for two whole bytes, so decoding keeps both even
  // though the '=' is missing.
  EXPECT_EQ(Base64Decode("YWJ").size(), 2u);  // unpadded tail: two valid bytes
}

TEST(Utf16, RoundTripWithTerminatorAndSurrogates) {
  const std::string text = "中文 text 😀";
  const std::string utf16 = TextToUtf16(text);
  // The two-byte terminator must be present before substr takes the last two bytes.
  ASSERT_GE(utf16.size(), 2u);
  EXPECT_EQ(utf16.substr(utf16.size() - 2), "\0\0"s);
  EXPECT_EQ(Utf16ToText(utf16), text);
  // Empty input gives an empty result with no terminator, unlike non-empty text.
  EXPECT_EQ(TextToUtf16(""), "");
  // Conversion stops at the first zero unit.
  EXPECT_EQ(Utf16ToText("a\0b\0\0\0c\0"s), "ab");
  // An unpaired surrogate becomes U+FFFD.
  EXPECT_EQ(Utf16ToText("\x00\xD8"
                        "a\0"s),
            "\xEF\xBF\xBD"
            "a");
}

TEST(Utf8ToText, KeepsValidTextAndReplacesInvalidBytes) {
  EXPECT_EQ(Utf8ToText("中文😀"), "中文😀");
  EXPECT_EQ(Utf8ToText("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf8ToText("\xE4\xB8"), "\xEF\xBF\xBD");              // truncated sequence
  EXPECT_EQ(Utf8ToText("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
  // A zero byte is valid UTF-8 and passes through unchanged, and the s suffix keeps the literal's
  // length past it.
  EXPECT_EQ(Utf8ToText("a\0b"s), "a\0b"s);
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // encoded surrogate
  EXPECT_TRUE(IsValidUtf8("中文"));
}

// Each case reads once from position 0 and checks three things: the returned validity, the decoded
// value, and how far pos advanced. An invalid read still moves pos forward, so a caller's loop
// always makes progress.
TEST(ReadUtf8, OneCodePointOrOneReplacementPerStep) {
  struct Case {
    std::string text;
    char32_t cp;
    size_t next;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"a", U'a', 1, true},
      {"\xC3\xA9", U'\u00E9', 2, true},
      {"\xE4\xB8\xAD", U'\u4E2D', 3, true},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
      {"\xEF\xBF\xBD", 0xFFFD, 3, true},  // a real U+FFFD is valid
      {"\xFF", 0xFFFD, 1, false},         // never a lead byte
      {"\x80", 0xFFFD, 1, false},         // a lone continuation
      {"\xE4\xB8", 0xFFFD, 2, false},     // cut off: one replacement for the prefix
      {"\xE4\xB8"
       "a",
       0xFFFD, 2, false},                      // broken before "a", which is read next
      {"\xE0\x80\x80", 0xFFFD, 3, false},      // overlong
      {"\xF4\x90\x80\x80", 0xFFFD, 4, false},  // past U+10FFFF
      {"\xED\xA0\x80", 0xD800, 3, false},      // a surrogate keeps its value for CESU-8 readers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    size_t pos = 0;
    char32_t cp = 0;
    EXPECT_EQ(ReadUtf8(c.text, pos, cp), c.valid);
    EXPECT_EQ(cp, c.cp);
    EXPECT_EQ(pos, c.next);
  }
}

// Output is appended after a leading 'x', which shows that AppendUtf8 adds to the string rather
// than replacing it.
TEST(AppendUtf8, EncodesAndReplacesWhatUtf8CannotHold) {
  struct Case {
    char32_t cp;
    std::string want;
  };
  const std::vector<Case> cases = {
      {U'a', "a"},
      {0xE9, "\xC3\xA9"},
      {0x4E2D, "\xE4\xB8\xAD"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.want) << static_cast<unsigned>(c.cp);
  }
}

// Mixed CJK and ASCII text round-trips through GBK. A character with no GBK form becomes '?' on
// the way in, while an invalid byte on the way back becomes a replacement character and the
// conversion goes on.
TEST(Gbk, RoundTripAndMissingCharacters) {
  const std::string gbk = Utf8ToGbk("中文ABC");
  EXPECT_EQ(gbk,
            "\xD6\xD0\xCE\xC4"
            "ABC");
  EXPECT_EQ(GbkToUtf8(gbk), "中文ABC");
  // A character the code page lacks becomes "?".
  EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");
  // Invalid GBK does not stop the conversion.
  EXPECT_EQ(GbkToUtf8("a\xFF"
                      "b"),
            "a\xEF\xBF\xBD"
            "b");
}

// A refused conversion leaves the output empty, as the prefilled 'x' shows; a known charset name
// then fills it.
TEST(ConvertCharset, UnknownCharsetIsRefused) {
  std::string out = "x";
  EXPECT_FALSE(ConvertCharset("abc", "NO-SUCH-CHARSET", "UTF-8", &out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(ConvertCharset("\xC4\xE3", "GB2312", "UTF-8", &out));
  EXPECT_EQ(out, "你");
}

}  // namespace
}  // namespace bw::core
