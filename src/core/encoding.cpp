/*
 * Converts text between UTF-8, UTF-16LE, Base64 and the charsets the platform converter knows.
 * ReadUtf8 is the one decoder behind validation, repair, UTF-16 output and per-character GBK
 * output, and AppendUtf8 is the one encoder. Invalid input is never rejected outright: it becomes
 * U+FFFD, or the target charset's replacement, and work goes on with the following bytes.
 */
#include "core/encoding.h"

#include <array>

#include "platform/charset.h"

namespace bw::core {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // After this swap the four-byte branch only ever sees U+10000..U+10FFFF.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool ReadUtf8(std::string_view text, size_t& pos, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    cp = lead;
    ++pos;
    return true;
  }
  int extra;
  char32_t min;
  // The lead bytes C0, C1 and F5..FF, like a stray continuation byte, are rejected after consuming
  // one byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, min = 0x80, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, min = 0x800, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, min = 0x10000, cp = lead & 0x07;
  } else {
    ++pos;
    cp = 0xFFFD;
    return false;
  }
  size_t i = pos + 1;
  // A sequence cut short by the end of text or by a non-continuation byte stops there. For E2 82
  // 41, pos lands on the 41, which is then read again as its own character.
  for (int k = 0; k < extra; ++k, ++i) {
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) {
      pos = i;  // resynchronise on the byte that broke the sequence
      cp = 0xFFFD;
      return false;
    }
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  pos = i;
  // The whole sequence is consumed before the range checks. So an overlong E0 80 80 (value 0,
  // below 0x800) costs three bytes and gives one U+FFFD.
  if (cp < min || cp > 0x10FFFF) {
    cp = 0xFFFD;
    return false;
  }
  return !(cp >= 0xD800 && cp <= 0xDFFF);
}

bool IsValidUtf8(std::string_view bytes) {
  size_t pos = 0;
  char32_t cp;
  while (pos < bytes.size()) {
    if (!ReadUtf8(bytes, pos, cp)) return false;
  }
  return true;
}

std::string Utf8ToText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t start = pos;
    char32_t cp;
    if (ReadUtf8(bytes, pos, cp)) {
      // Valid sequences are copied byte for byte; each failed read, a three-byte surrogate
      // included, adds exactly one U+FFFD.
      out.append(bytes.substr(start, pos - start));
    } else {
      out.append(kReplacement);
    }
  }
  return out;
}

std::string TextToUtf16(std::string_view text) {
  if (text.empty()) return {};
  std::string out;
  out.reserve(text.size() * 2 + 2);
  const auto put = [&](uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  };
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp;
    // ReadUtf8 returns a surrogate's raw value along with false, so cp is overwritten here to keep
    // a lone surrogate unit out of the output.
    if (!ReadUtf8(text, pos, cp)) cp = 0xFFFD;
    // For U+1F600, cp - 0x10000 = 0xF600, giving units 0xD83D and 0xDE00, each written low byte
    // first.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  put(0);
  return out;
}

std::string Utf16ToText(std::string_view utf16le) {
  std::string out;
  // An odd trailing byte is dropped.
  const size_t units = utf16le.size() / 2;
  const auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(utf16le[2 * i])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(utf16le[2 * i + 1])) << 8);
  };
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = unit(i);
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(v >> shift) & 0x3F]);
  }
  // One leftover byte gives two characters and "=="; two give three characters and "=".
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    const uint32_t v = (at(i) << 16) | (rest == 2 ? at(i + 1) << 8 : 0);
    out.push_back(kAlphabet[(v >> 18) & 0x3F]);
    out.push_back(kAlphabet[(v >> 12) & 0x3F]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only spaces and CR LF pairs are dropped. A lone CR or LF stays, and it then ends its group
    // as a character outside the alphabet.
    if (text[i] == ' ') continue;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    clean.push_back(text[i]);
  }
  std::array<int, 256> value;
  value.fill(-1);
  for (size_t k = 0; k < kAlphabet.size(); ++k)
    value[static_cast<unsigned char>(kAlphabet[k])] = static_cast<int>(k);

  std::string out;
  // Groups are counted rounding up, so an unpadded tail such as "QQ" still forms a group whose
  // missing places read as outside the alphabet.
  const size_t groups = (clean.size() + 3) / 4;
  out.reserve(groups * 3);
  size_t cut = 0;
  for (size_t g = 0; g < groups; ++g) {
    uint32_t v = 0;
    int ended_at = 0;  // 1-based position of the first character outside the alphabet, 0 = none
    for (int k = 0; k < 4; ++k) {
      const size_t idx = g * 4 + k;
      const int six = idx < clean.size() ? value[static_cast<unsigned char>(clean[idx])] : -1;
      if (six < 0) {
        ended_at = k + 1;
        break;
      }
      v |= static_cast<uint32_t>(six) << (18 - 6 * k);
    }
    // Every group writes three bytes, with unfilled bits as zeros; only the last group's surplus
    // is cut afterwards.
    out.push_back(static_cast<char>((v >> 16) & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
    // cut is 5 minus the stop position: "QQ==" stops at 3 and drops 2 bytes, while "QUI=" stops at
    // 4 and drops 1.
    if (g + 1 == groups && ended_at > 0) cut = static_cast<size_t>(5 - ended_at);
  }
  out.resize(out.size() - std::min(cut, out.size()));
  return out;
}

bool ConvertCharset(std::string_view input, const char* from, const char* to, std::string* out) {
  out->clear();
  platform::CharsetConverter converter(from, to);
  if (!converter.ok()) return false;
  std::string result;
  result.reserve(input.size() * 2);
  // The replacement in the target charset: U+FFFD where it exists, else "?".
  std::string replacement;
  {
    platform::CharsetConverter probe("UTF-8", to);
    size_t probe_pos = 0;
    if (!probe.Convert(kReplacement, &probe_pos, &replacement)) replacement.clear();
    if (replacement.empty()) replacement = "?";
  }
  size_t pos = 0;
  // Each failed Convert with input still left costs one input byte and one replacement, and
  // conversion resumes at pos. A failure with no input left ends the loop.
  while (!converter.Convert(input, &pos, &result) && pos < input.size()) {
    // A byte that cannot be converted (or a sequence cut short): replace one byte and go on.
    result.append(replacement);
    ++pos;
  }
  converter.Finish(&result);
  *out = std::move(result);
  return true;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  // The result is ignored here: an unknown charset leaves out empty.
  ConvertCharset(gbk, "GBK", "UTF-8", &out);
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  // Characters GBK lacks become "?", as the system's default character.
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  // Repairing first means every character handed to the converter is well-formed, so a failed
  // conversion is put down to GBK lacking it.
  const std::string valid = Utf8ToText(utf8);
  platform::CharsetConverter converter("UTF-8", "GBK");
  if (!converter.ok()) return {};
  while (pos < valid.size()) {
    const size_t start = pos;
    char32_t cp;
    // ReadUtf8 always advances pos by at least one byte, so the loop ends.
    ReadUtf8(valid, pos, cp);
    const std::string_view character = std::string_view(valid).substr(start, pos - start);
    size_t converted = 0;
    std::string bytes;
    if (converter.Convert(character, &converted, &bytes)) {
      out += bytes;
    } else {
      std::string discarded;
      // After a failure Finish is called and its output thrown away, before the next character is
      // tried.
      converter.Finish(&discarded);
      out.push_back('?');
    }
  }
  return out;
}

}  // namespace bw::core
