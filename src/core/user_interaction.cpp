/*
 * Pure helpers behind the user-interaction service: splitting a file-dialog filter into
 * description and pattern pairs, choosing one image from an .ico directory and rewrapping it as a
 * one-image file, cutting UTF-8 text on a character boundary, and shortening a long message-box
 * text to its most telling lines. PickIcoImage and PickIcoAsSingleIco both rely on PickIcoEntry's
 * bounds checks, and SplitBoxText relies on CutUtf8 for its byte limit.
 */
#include "core/user_interaction.h"

#include <algorithm>
#include <cstdint>

namespace bw::core {

namespace {

constexpr size_t kIcoHeaderSize = 6;
constexpr size_t kIcoEntrySize = 16;

// Reads width bytes little-endian, starting at at; callers check the range first. Example: bytes
// 02 00 give 2.
uint32_t ReadLe(std::string_view bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

void WriteLe(std::string* out, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseFileFilter(std::string_view filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // Looping while start <= size lets a trailing bar yield a final empty piece: "a|b|" splits into
  // a, b and an empty piece, giving the single pair (a, b). An empty filter gives one empty piece
  // and no pairs.
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string_view::npos) bar = filter.size();
    pieces.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    // An empty piece ends the list, as a zero byte would end the joined filter.
    if (pieces[i].empty() || pieces[i + 1].empty()) break;
    pairs.emplace_back(std::string(pieces[i]), std::string(pieces[i + 1]));
  }
  return pairs;
}

std::optional<IcoEntry> PickIcoEntry(std::string_view ico_bytes) {
  if (ico_bytes.size() < kIcoHeaderSize) return std::nullopt;
  // The image count sits in bytes 4–5 of the 6-byte header; directory record i starts at 6 + 16·i,
  // so the second record is at byte 22.
  const size_t count = ReadLe(ico_bytes, 4, 2);
  std::optional<IcoEntry> first;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kIcoHeaderSize + i * kIcoEntrySize;
    if (at + kIcoEntrySize > ico_bytes.size()) break;  // the directory is cut short
    IcoEntry entry;
    entry.width = static_cast<unsigned char>(ico_bytes[at]);
    entry.height = static_cast<unsigned char>(ico_bytes[at + 1]);
    entry.colours = static_cast<unsigned char>(ico_bytes[at + 2]);
    entry.planes = static_cast<uint16_t>(ReadLe(ico_bytes, at + 4, 2));
    entry.bit_count = static_cast<uint16_t>(ReadLe(ico_bytes, at + 6, 2));
    entry.size = ReadLe(ico_bytes, at + 8, 4);
    entry.offset = ReadLe(ico_bytes, at + 12, 4);
    // An entry whose image lies outside the file cannot be shown; the next one may.
    if (entry.size == 0 || entry.offset > ico_bytes.size() || entry.size > ico_bytes.size() - entry.offset) {
      continue;
    }
    // A 16-pixel-wide entry is returned at once; otherwise the first valid entry is kept, whatever
    // its width.
    if (entry.width == 16) return entry;
    if (!first) first = entry;
  }
  return first;
}

std::string PickIcoImage(std::string_view ico_bytes) {
  const std::optional<IcoEntry> entry = PickIcoEntry(ico_bytes);
  if (!entry) return {};
  return std::string(ico_bytes.substr(entry->offset, entry->size));
}

std::string PickIcoAsSingleIco(std::string_view ico_bytes) {
  const std::optional<IcoEntry> entry = PickIcoEntry(ico_bytes);
  if (!entry) return {};
  std::string out;
  out.reserve(kIcoHeaderSize + kIcoEntrySize + entry->size);
  WriteLe(&out, 0, 2);  // reserved
  WriteLe(&out, 1, 2);  // type: icon
  WriteLe(&out, 1, 2);  // one image
  out.push_back(static_cast<char>(entry->width));
  out.push_back(static_cast<char>(entry->height));
  out.push_back(static_cast<char>(entry->colours));
  out.push_back('\0');
  WriteLe(&out, entry->planes, 2);
  WriteLe(&out, entry->bit_count, 2);
  WriteLe(&out, entry->size, 4);
  // The one image now follows the 6-byte header and a single 16-byte record, so its offset is 22;
  // an entry of 1000 bytes gives a 1022-byte file.
  WriteLe(&out, kIcoHeaderSize + kIcoEntrySize, 4);
  out.append(ico_bytes.substr(entry->offset, entry->size));
  return out;
}

std::string CutUtf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t end = max_bytes;
  // Step back over continuation bytes (10xxxxxx) so the cut falls before a lead byte; a character has at
  // most three of them, so a longer run is broken text and is cut where it stands.
  size_t steps = 0;
  // Example: "aé" (61 C3 A9) with max_bytes 2: text[2] is A9, a continuation byte, so end steps
  // back to 1 and the result is "a". text[end] is in range because the text is longer than
  // max_bytes.
  while (end > 0 && steps < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
    ++steps;
  }
  if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = max_bytes;
  return std::string(text.substr(0, end));
}

namespace {

constexpr size_t kBoxLineLimit = 8;
constexpr size_t kBoxByteLimit = 600;

// Signs of the line that says what went wrong, the most telling first.
constexpr std::string_view kFailureSigns[] = {"Failure",   "Unknown", "error:", "Error:", "not found",
                                              "denied",    "failed",  "Failed", "cannot", "Cannot",
                                              "Exception", "error",   "Error"};

// "java.lang.IllegalArgumentException: Unknown package: x" reads better without the exception's class.
std::string_view WithoutExceptionClass(std::string_view line) {
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return line;
  const std::string_view head = line.substr(0, colon);
  if (head.ends_with("Exception") && head.find(' ') == std::string_view::npos) return line.substr(colon + 2);
  return line;
}

}  // namespace

BoxText SplitBoxText(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // An empty text gives one empty line and comes back whole with no details.
  if (lines.size() <= kBoxLineLimit && text.size() <= kBoxByteLimit) return {std::string(text), {}};
  std::string_view key;
  for (std::string_view sign : kFailureSigns) {
    for (size_t i = 1; i < lines.size() && key.empty(); ++i) {
      if (lines[i].find(sign) != std::string_view::npos) key = WithoutExceptionClass(lines[i]);
    }
    if (!key.empty()) break;
  }
  // Without a sign, lines are tried from the last down to the second, and the first holding
  // anything but spaces, tabs or carriage returns is taken.
  for (size_t i = lines.size(); key.empty() && i-- > 1;) {
    if (lines[i].find_first_not_of(" \t\r") != std::string_view::npos) key = lines[i];
  }
  std::string message(lines.front());
  if (!key.empty()) message += "\n" + std::string(key);
  // The first line plus the key can exceed 600 bytes, so the message is cut; the details keep the
  // full text.
  return {CutUtf8(message, kBoxByteLimit), std::string(text)};
}

}  // namespace bw::core
