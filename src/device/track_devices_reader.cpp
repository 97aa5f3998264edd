#include "device/track_devices_reader.h"

#include <algorithm>
#include <utility>

#include "core/text.h"

namespace bw::device {
namespace {

constexpr std::size_t kLengthDigits = 4;
// A text line longer than this without its line end is no chatter we know; it is dropped rather than kept
// growing (a frame is at most 0xFFFF bytes).
constexpr std::size_t kLongestTextLine = 64 * 1024;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> TrackDevicesReader::Feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<std::string> listings;
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    // Read as much of a length as there is; a byte that is no hex digit means text, not a frame.
    std::size_t length = 0;
    std::size_t digits = 0;
    while (digits < kLengthDigits && pos + digits < pending_.size()) {
      const int value = HexDigit(pending_[pos + digits]);
      if (value < 0) break;
      length = length * 16 + static_cast<std::size_t>(value);
      ++digits;
    }
    const bool text = digits < kLengthDigits && pos + digits < pending_.size();
    if (text) {
      const std::size_t end = pending_.find('\n', pos);
      if (end == std::string::npos) {
        if (pending_.size() - pos <= kLongestTextLine) break;  // the rest of the line is still coming
        pos = pending_.size();
      } else {
        pos = end + 1;
      }
      ++skipped_;
      if (frames_ > 0) ++skipped_after_first_;
      continue;
    }
    if (digits < kLengthDigits || pending_.size() - pos - kLengthDigits < length) break;  // a frame cut short
    listings.push_back(pending_.substr(pos + kLengthDigits, length));
    ++frames_;
    pos += kLengthDigits + length;
  }
  pending_.erase(0, pos);
  return listings;
}

bool DeviceSetChanges::Take(std::string_view listing) {
  std::vector<std::string> lines;
  for (const std::string_view line : core::SplitLines(listing)) {
    if (!line.empty()) lines.emplace_back(line);
  }
  std::sort(lines.begin(), lines.end());
  const bool change = seen_ && (broken_ || lines != last_);
  seen_ = true;
  broken_ = false;
  last_ = std::move(lines);
  return change;
}

}  // namespace bw::device
