// A request's Range header against a file's size, kept to a few non-overlapping ranges so that an answer
// never holds more than the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bw::server {

constexpr std::size_t kMaxByteRanges = 8;

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct RangeAnswer {
  enum class Kind { kWhole, kPartial, kUnsatisfiable };
  Kind kind = Kind::kWhole;
  std::vector<ByteRange> ranges;  // kPartial: sorted by first, none overlapping, each inside the file
};

// header is the Range value ("" when absent). "bytes=a-b, a-, -n" with at most kMaxByteRanges ranges;
// ranges starting past the end are skipped, ends past it clamped. Whole for an empty header;
// unsatisfiable for any other unit, a malformed range, too many ranges, overlapping ones, or none left.
RangeAnswer ParseByteRanges(std::string_view header, std::uint64_t size);

}  // namespace bw::server
