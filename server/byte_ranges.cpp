/*
 * Turns a Range header into byte ranges held to a file's size. The header is split at commas, and
 * each part is trimmed and read as "a-b", "a-" or "-n"; parts that start past the end are dropped.
 * What remains is then sorted and checked for overlap. A malformed part, too many parts, an
 * overlap or an empty result makes the whole answer unsatisfiable; only an empty header gives the
 * whole file.
 */
#include "byte_ranges.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace bw::server {
namespace {

// Only spaces and tabs around a part are dropped, so "bytes=0-1, 5-9" reads as two ranges.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits only; a number too large for 64 bits is held as the largest.
std::optional<std::uint64_t> Number(std::string_view text) {
  // An empty side gives no number; the caller tells an empty side from a bad one by looking at the
  // text itself.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A sign or any trailing character fails the whole text, e.g. "12a" or "+5".
  if (end != text.data() + text.size()) return std::nullopt;
  // Holding an overflow as UINT64_MAX lets a huge end still be clamped to the file, e.g.
  // "0-99999999999999999999".
  if (error == std::errc::result_out_of_range) return UINT64_MAX;
  if (error != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

RangeAnswer ParseByteRanges(std::string_view header, std::uint64_t size) {
  RangeAnswer answer;
  if (header.empty()) return answer;
  // From here on, every early return refuses the header.
  answer.kind = RangeAnswer::Kind::kUnsatisfiable;
  constexpr std::string_view kUnit = "bytes=";
  if (!header.starts_with(kUnit)) return answer;
  std::string_view rest = header.substr(kUnit.size());
  std::size_t count = 0;
  std::vector<ByteRange> ranges;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view range = Trim(rest.substr(0, comma));
    // The part is counted before it is read, so a ninth part refuses the header even if it is
    // empty.
    if (++count > kMaxByteRanges) return answer;
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) return answer;
    const std::string_view from = range.substr(0, dash);
    const std::string_view to = range.substr(dash + 1);
    const std::optional<std::uint64_t> first = Number(from);
    const std::optional<std::uint64_t> last = Number(to);
    if (from.empty()) {
      if (!last) return answer;
      // "-n" asks for the last n bytes. With size 1000, "-300" gives 700-999, and "-5000" is held
      // to 0-999. "-0", or an empty file, adds nothing.
      if (*last > 0 && size > 0) ranges.push_back({size - std::min(*last, size), size - 1});
    } else {
      // A start that is not a number, or an end that is bad or below the start (as in "9-3"),
      // refuses everything.
      if (!first || (!to.empty() && (!last || *last < *first))) return answer;
      // A start at or past size is skipped, not refused, and an end past the file is clamped: with
      // size 1000, "900-5000" gives 900-999.
      if (*first < size) ranges.push_back({*first, to.empty() ? size - 1 : std::min(*last, size - 1)});
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // When every part was skipped (say "bytes=5000-" on a 1000-byte file), nothing is left to send.
  if (ranges.empty()) return answer;
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
  // After sorting by start, a range that begins at or before the previous end overlaps it:
  // "0-9,5-20" and "0-9,9-9" are both refused.
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first <= ranges[i - 1].last) return answer;
  }
  answer.kind = RangeAnswer::Kind::kPartial;
  answer.ranges = std::move(ranges);
  return answer;
}

}  // namespace bw::server
