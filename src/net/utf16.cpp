/*
 * Converts text between UTF-8, UTF-16 and CESU-8 one code point at a time: core::ReadUtf8 reads
 * each sequence, and core::AppendUtf8 or hand-built surrogate pairs write it. ReadSequence lets
 * three-byte surrogates through, so each caller decides what to do with them: Utf8ToUtf16 replaces
 * them, and CesuToUtf8 joins a high one with the low one that follows it.
 */
#include "net/utf16.h"

#include "core/encoding.h"

namespace bw::net {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point at text[pos]: surrogates written in three bytes come back as such (the caller decides
// whether they pair up); anything else invalid is U+FFFD.
char32_t ReadSequence(std::string_view text, size_t& pos) {
  char32_t cp;
  core::ReadUtf8(text, pos, cp);
  return cp;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  // Each pass consumes at least one byte, because ReadUtf8 advances pos even on invalid input,
  // which the loop relies on to end.
  while (pos < utf8.size()) {
    char32_t cp = ReadSequence(utf8, pos);
    if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) cp = kReplacement;  // not valid in UTF-8
    // Split into a pair: U+1F600 gives 0xF600 after the subtraction, then 0xD800 + 0x3D = 0xD83D
    // and 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = utf16[i];
    // A pair joins only when the low unit comes right after the high one; the bounds check keeps a
    // high unit at the end from reading past it.
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      core::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      // Anything else, a lone surrogate included, goes to AppendUtf8 unchanged.
      core::AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string CesuToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp = ReadSequence(bytes, pos);
    if (IsHighSurrogate(cp)) {
      // The lookahead uses a copy of pos, so a following sequence that is not a low surrogate is
      // read again on the next pass rather than lost.
      size_t next = pos;
      if (next < bytes.size()) {
        char32_t low = ReadSequence(bytes, next);
        if (IsLowSurrogate(low)) {
          core::AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
          pos = next;
          continue;
        }
      }
    }
    // Reached by a high surrogate without a partner as well as by ordinary code points.
    core::AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace bw::net
