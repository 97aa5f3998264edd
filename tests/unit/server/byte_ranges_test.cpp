/*
 * Checks ParseByteRanges, which turns a Range header and a file size into a whole-file, partial or
 * unsatisfiable answer. A partial answer carries inclusive ranges, sorted by start and clipped to
 * the file. Each case pairs a header and a size with the expected kind and ranges, and the second
 * test sends a header far over the allowed range count.
 */
#include "byte_ranges.h"

#include <gtest/gtest.h>

#include <string>

namespace bw::server {
namespace {

using Kind = RangeAnswer::Kind;

TEST(ParseByteRanges, KeepsAFewNonOverlappingRangesInsideTheFile) {
  struct Case {
    std::string header;
    std::uint64_t size;
    Kind kind;
    std::vector<ByteRange> ranges;
  };
  // Nine one-byte ranges: cutting the last six characters (",16-16") leaves eight, which are kept,
  // while all nine make the answer unsatisfiable.
  const std::string nine = "bytes=0-0,2-2,4-4,6-6,8-8,10-10,12-12,14-14,16-16";
  // Suffix ranges count back from the end (-10 of 100 is 90-99) and ends past the file are
  // clipped. Overlapping ranges, a start at or past the size, a zero suffix, an empty file and
  // malformed syntax are all refused.
  const Case cases[] = {
      {"", 100, Kind::kWhole, {}},
      {"bytes=0-9", 100, Kind::kPartial, {{0, 9}}},
      {"bytes=90-", 100, Kind::kPartial, {{90, 99}}},
      {"bytes=-10", 100, Kind::kPartial, {{90, 99}}},
      {"bytes=-1000", 100, Kind::kPartial, {{0, 99}}},
      {"bytes=50-1000", 100, Kind::kPartial, {{50, 99}}},
      {"bytes=0-99999999999999999999999", 100, Kind::kPartial, {{0, 99}}},
      {"bytes=20-29, 0-9", 100, Kind::kPartial, {{0, 9}, {20, 29}}},
      {"bytes=0-9,10-19", 100, Kind::kPartial, {{0, 9}, {10, 19}}},  // adjacent is not overlapping
      {"bytes=0-9,200-300", 100, Kind::kPartial, {{0, 9}}},          // the one past the end is skipped
      {nine.substr(0, nine.size() - 6),
       100,
       Kind::kPartial,
       {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}, {10, 10}, {12, 12}, {14, 14}}},
      {nine, 100, Kind::kUnsatisfiable, {}},
      {"bytes=0-,0-,0-", 100, Kind::kUnsatisfiable, {}},
      {"bytes=0-50,40-60", 100, Kind::kUnsatisfiable, {}},
      {"bytes=-10,85-", 100, Kind::kUnsatisfiable, {}},
      {"bytes=100-", 100, Kind::kUnsatisfiable, {}},
      {"bytes=99999999999999999999999-", 100, Kind::kUnsatisfiable, {}},
      {"bytes=-0", 100, Kind::kUnsatisfiable, {}},
      {"bytes=0-0", 0, Kind::kUnsatisfiable, {}},
      {"bytes=-5", 0, Kind::kUnsatisfiable, {}},
      {"bytes=9-0", 100, Kind::kUnsatisfiable, {}},
      {"bytes=-", 100, Kind::kUnsatisfiable, {}},
      {"bytes=", 100, Kind::kUnsatisfiable, {}},
      {"bytes=a-b", 100, Kind::kUnsatisfiable, {}},
      {"bytes=1-2-3", 100, Kind::kUnsatisfiable, {}},
      {"bytes=0-9,", 100, Kind::kUnsatisfiable, {}},
      {"bytes=+1-2", 100, Kind::kUnsatisfiable, {}},
      {"items=0-9", 100, Kind::kUnsatisfiable, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + " of " + std::to_string(c.size));
    const RangeAnswer answer = ParseByteRanges(c.header, c.size);
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.ranges, c.ranges);
  }
}

TEST(ParseByteRanges, RefusesAThousandWholeFileRanges) {
  std::string header = "bytes=0-";
  // Builds one thousand "0-" ranges, each one the whole 1 MiB file.
  for (int i = 1; i < 1000; ++i) header += ",0-";
  EXPECT_EQ(ParseByteRanges(header, 1 << 20).kind, Kind::kUnsatisfiable);
}

}  // namespace
}  // namespace bw::server
