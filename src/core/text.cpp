/*
 * Byte-level text helpers: splitting, trimming, searching and replacing. Case folding covers only
 * ASCII letters, so multibyte bytes pass unchanged. Positions from FindText are 1-based, and the
 * search functions return empty text or -1 rather than failing.
 */
#include "core/text.h"

#include <algorithm>
#include <climits>

namespace bw::core {

namespace {

constexpr std::string_view kQuotePlaceholder = "#引号";

}  // namespace

std::string ExpandQuotePlaceholder(std::string_view marker) {
  std::string out;
  out.reserve(marker.size());
  size_t pos = 0;
  while (true) {
    // Each occurrence of the placeholder becomes one double quote; the text between occurrences is
    // copied as is.
    size_t hit = marker.find(kQuotePlaceholder, pos);
    if (hit == std::string_view::npos) break;
    out.append(marker.substr(pos, hit - pos));
    out.push_back('"');
    pos = hit + kQuotePlaceholder.size();
  }
  out.append(marker.substr(pos));
  return out;
}

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  // Only A to Z change, so the length is kept and positions in a lowered copy match the original.
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    if (!text.empty()) pieces.emplace_back(text);
    return pieces;
  }
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t hit = text.find(separator, pos);
    size_t end = hit == std::string_view::npos ? text.size() : hit;
    // Empty pieces are dropped: "a\r\n\r\nb" split on CR LF gives {"a", "b"}, and a trailing
    // separator adds nothing.
    if (end > pos) pieces.emplace_back(text.substr(pos, end - pos));
    if (hit == std::string_view::npos) break;
    pos = hit + separator.size();
  }
  return pieces;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF and CR CR LF each count as one line end, as do a lone CR or LF. "a\r\r\nb" gives {"a",
    // "b"}, while "a\n\nb" keeps an empty middle line.
    if (text.substr(i, 2) == "\r\n") {
      i += 1;
    } else if (text.substr(i, 3) == "\r\r\n") {
      i += 2;
    }
    start = i + 1;
  }
  // Text after the last line end becomes a final line; a text ending in a line end gets no empty
  // last line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

long FindText(std::string_view text, std::string_view needle, bool ignore_case) {
  if (text.empty() || needle.empty()) return -1;
  size_t hit;
  if (ignore_case) {
    hit = AsciiLower(text).find(AsciiLower(needle));
  } else {
    hit = text.find(needle);
  }
  // 1-based: a match at the start gives 1, and no match, an empty text or an empty needle gives
  // -1.
  return hit == std::string_view::npos ? -1 : static_cast<long>(hit) + 1;
}

std::string TextAfterLast(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  size_t hit = text.rfind(marker);
  if (hit == std::string_view::npos) return {};
  return std::string(text.substr(hit + marker.size()));
}

std::string TextBeforeFirst(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  size_t hit = text.find(marker);
  if (hit == std::string_view::npos) return {};
  return std::string(text.substr(0, hit));
}

std::string TextBetween(std::string_view text, std::string_view open_marker, std::string_view close_marker) {
  // Placeholders in both markers are expanded first; the close marker is searched only after the
  // first open marker, and a missing marker gives empty text.
  const std::string open = ExpandQuotePlaceholder(open_marker);
  const std::string close = ExpandQuotePlaceholder(close_marker);
  if (open.empty() || close.empty()) return {};
  size_t start = text.find(open);
  if (start == std::string_view::npos) return {};
  start += open.size();
  size_t end = text.find(close, start);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(start, end - start));
}

std::string ReplaceTexts(std::string_view text,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string result(text);
  // Only the first five pairs are applied, in order, so a later pair also sees text that an
  // earlier replacement put in.
  const size_t count = std::min<size_t>(pairs.size(), 5);
  for (size_t i = 0; i < count; ++i) {
    const auto& [search, replacement] = pairs[i];
    if (search.empty()) continue;
    const std::string needle = AsciiLower(search);
    // The match runs on a lowered copy while text is copied from the original; the two line up
    // because AsciiLower keeps the length. The replacement goes in exactly as given.
    std::string lowered = AsciiLower(result);
    std::string out;
    size_t pos = 0;
    while (true) {
      size_t hit = lowered.find(needle, pos);
      if (hit == std::string::npos) break;
      out.append(result, pos, hit - pos);
      out.append(replacement);
      pos = hit + needle.size();
    }
    out.append(result, pos, std::string::npos);
    result = std::move(out);
  }
  return result;
}

long LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Stops before the next digit could overflow and returns LONG_MAX or LONG_MIN by the sign;
    // "12ab" gives 12, "  -7" gives -7, and text without digits gives 0.
    if (value > (LONG_MAX - 9) / 10) return negative ? LONG_MIN : LONG_MAX;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace bw::core
