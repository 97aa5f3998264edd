#include "net/script_text.h"

#include "core/hex_digit.h"
#include "net/regex_matcher.h"
#include "net/utf16.h"

namespace bw::net {

namespace {

// Value of `count` hex digits at text[pos], or -1 when they are not all there.
int HexAt(std::u16string_view text, size_t pos, size_t count) {
  if (pos + count > text.size()) return -1;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    int digit = core::HexDigitValue(text[pos + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The escapes of a single-quoted string literal, read leniently: an escape the language would reject
// keeps its character.
std::u16string DecodeLiteral(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c != u'\\' || i + 1 == text.size()) {
      out.push_back(c);
      continue;
    }
    char16_t e = text[++i];
    switch (e) {
      case u'b':
        out.push_back(8);
        break;
      case u't':
        out.push_back(9);
        break;
      case u'n':
        out.push_back(10);
        break;
      case u'v':
        out.push_back(11);
        break;
      case u'f':
        out.push_back(12);
        break;
      case u'r':
        out.push_back(13);
        break;
      case u'x': {
        int value = HexAt(text, i + 1, 2);
        if (value < 0) {
          out.push_back(u'x');
        } else {
          out.push_back(static_cast<char16_t>(value));
          i += 2;
        }
        break;
      }
      default:
        if (e >= u'0' && e <= u'7') {
          // Octal: up to three digits while the value stays within one byte.
          int value = e - u'0';
          size_t max_digits = e <= u'3' ? 3 : 2;
          for (size_t n = 1;
               n < max_digits && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'7'; ++n) {
            value = value * 8 + (text[++i] - u'0');
          }
          out.push_back(static_cast<char16_t>(value));
        } else {
          out.push_back(e);  // \' \" \\ \/ and every other character stand for themselves; so do line breaks
        }
    }
  }
  return out;
}

std::u16string Unescape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%') {
      if (i + 1 < text.size() && text[i + 1] == u'u') {
        int value = HexAt(text, i + 2, 4);
        if (value >= 0) {
          out.push_back(static_cast<char16_t>(value));
          i += 5;
          continue;
        }
      } else {
        int value = HexAt(text, i + 1, 2);
        if (value >= 0) {
          out.push_back(static_cast<char16_t>(value));
          i += 2;
          continue;
        }
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string UnescapeScriptText(std::string_view text) {
  std::u16string units = Utf8ToUtf16(text);
  // A lone CR opening the text is dropped, as the protected-line-break form always did.
  if (!units.empty() && units[0] == u'\r' && (units.size() == 1 || units[1] != u'\n')) units.erase(0, 1);
  // "\u" is read as "%u" before the literal escapes, so an escaped backslash before u still forms one.
  std::u16string marked;
  marked.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'\\' && i + 1 < units.size() && units[i + 1] == u'u') {
      marked.push_back(u'%');
    } else {
      marked.push_back(units[i]);
    }
  }
  return Utf16ToUtf8(Unescape(DecodeLiteral(marked)));
}

std::string RemoveBlankLines(std::string_view text) {
  RegexMatcher matcher;
  std::string result;
  if (matcher.Execute("\\n\\s*\\r", text, false, true, true)) result = matcher.Replace("");
  if (result.starts_with("\r\n")) result.erase(0, 2);
  if (result.ends_with("\r\n")) result.erase(result.size() - 2);
  return result;
}

}  // namespace bw::net
