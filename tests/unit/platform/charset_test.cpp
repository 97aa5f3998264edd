/*
 * Checks CharsetConverter's step-by-step Convert. Each call converts from *pos, appends to out and
 * leaves *pos at the first byte it could not handle. It returns true only when it reaches the end,
 * so a caller can skip a bad byte and call again.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace bw::platform {
namespace {

TEST(CharsetConverter, UnknownCharsetIsNotOk) {
  CharsetConverter converter("NO-SUCH-CHARSET", "UTF-8");
  EXPECT_FALSE(converter.ok());
  std::size_t pos = 0;
  std::string out;
  // A converter that failed to open converts nothing and appends nothing.
  EXPECT_FALSE(converter.Convert("abc", &pos, &out));
  EXPECT_EQ(out, "");
}

TEST(CharsetConverter, StopsAtTheFirstBadByteKeepingWhatCameBefore) {
  struct Case {
    std::string input;
    bool whole;
    std::size_t stop;
    std::string out;
  };
  const Case cases[] = {
      {"\xC4\xE3\xBA\xC3", true, 4, "你好"},
      {"a\xC4\xE3"
       "b",
       true, 4, "a你b"},
      {"ab\xFF"
       "cd",
       false, 2, "ab"},            // 0xFF starts nothing in GBK
      {"ab\xC4", false, 2, "ab"},  // cut short
      {"", true, 0, ""},
  };
  for (const Case& c : cases) {
    CharsetConverter converter("GBK", "UTF-8");
    ASSERT_TRUE(converter.ok());
    std::size_t pos = 0;
    std::string out;
    // A fresh converter per case keeps the cases apart; the expected output doubles as the failure
    // label.
    EXPECT_EQ(converter.Convert(c.input, &pos, &out), c.whole) << c.out;
    // A stop short of the input's size points at the failing byte, e.g. 2 for the third byte, with
    // everything before it already in out.
    EXPECT_EQ(pos, c.stop) << c.out;
    EXPECT_EQ(out, c.out);
  }
}

TEST(CharsetConverter, GoesOnFromWhereTheCallerResumes) {
  CharsetConverter converter("GBK", "UTF-8");
  const std::string input = "x\xFF\xC4\xE3";
  std::size_t pos = 0;
  std::string out;
  EXPECT_FALSE(converter.Convert(input, &pos, &out));
  ASSERT_EQ(pos, 1u);
  // Skipping the byte at pos is up to the caller; the second call appends after what the first
  // produced.
  ++pos;
  EXPECT_TRUE(converter.Convert(input, &pos, &out));
  EXPECT_EQ(pos, input.size());
  EXPECT_EQ(out, "x你");
}

TEST(CharsetConverter, RefusesWhatTheTargetCannotHold) {
  CharsetConverter converter("UTF-8", "GBK");
  std::size_t pos = 0;
  std::string out;
  EXPECT_FALSE(converter.Convert("a\xF0\x9F\x98\x80", &pos, &out));  // an emoji GBK lacks
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(out, "a");
}

}  // namespace
}  // namespace bw::platform
