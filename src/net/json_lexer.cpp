/*
 * Splits UTF-8 text into tokens for the JSON builder. White space is skipped, six punctuation
 * bytes become one-byte tokens, quoted strings run to the matching quote, and any other run of
 * bytes up to a delimiter becomes a word classed by its first byte. Token texts are views into the
 * lexer's text, which must outlive them.
 */
#include "net/json_lexer.h"

namespace bw::net::json {

size_t WhiteSpaceLength(std::string_view text, size_t pos) {
  // Reads past the end give 0, so a multi-byte sequence cut off by the end of the text is not
  // white space.
  auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  unsigned char c = byte(pos);
  // ASCII space and the control bytes from tab through carriage return.
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  // Multi-byte white space starts only with these lead bytes.
  if (c < 0xE1 || c > 0xE3) return 0;
  unsigned b1 = byte(pos + 1), b2 = byte(pos + 2);
  // U+1680; U+2000–2006, U+2008–200A, U+2028, U+2029; U+205F; U+3000 (U+2007 and U+202F do not break).
  if (c == 0xE1) return (b1 == 0x9A && b2 == 0x80) ? 3 : 0;
  if (c == 0xE3) return (b1 == 0x80 && b2 == 0x80) ? 3 : 0;
  if (b1 == 0x80) {
    return ((b2 >= 0x80 && b2 <= 0x86) || (b2 >= 0x88 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9) ? 3 : 0;
  }
  return (b1 == 0x81 && b2 == 0x9F) ? 3 : 0;
}

Token Lexer::Next() {
  while (pos_ < text_.size()) {
    size_t space = WhiteSpaceLength(text_, pos_);
    if (space == 0) break;
    pos_ += space;
  }
  Token token;
  token.position = pos_;
  // At the end a kEnd token comes back with its position at the text's length, which is the
  // position reported when the text runs out.
  if (pos_ >= text_.size()) return token;

  char c = text_[pos_];
  TokenKind single = TokenKind::kEnd;
  switch (c) {
    case '{':
      single = TokenKind::kOpenObject;
      break;
    case '}':
      single = TokenKind::kCloseObject;
      break;
    case '[':
      single = TokenKind::kOpenArray;
      break;
    case ']':
      single = TokenKind::kCloseArray;
      break;
    case ':':
      single = TokenKind::kColon;
      break;
    case ',':
      single = TokenKind::kComma;
      break;
    default:
      break;
  }
  if (single != TokenKind::kEnd) {
    token.kind = single;
    token.text = text_.substr(pos_, 1);
    token.length = 1;
    ++pos_;
    return token;
  }

  if (c == '"' || c == '\'') {
    size_t start = pos_ + 1;
    size_t i = start;
    while (i < text_.size() && text_[i] != c) i += text_[i] == '\\' ? 2 : 1;
    token.kind = TokenKind::kString;
    if (i >= text_.size()) {  // never closed: the rest of the text, and nothing after it
      token.text = text_.substr(start);
      pos_ = text_.size();
    } else {
      token.text = text_.substr(start, i - start);
      pos_ = i + 1;
    }
    token.length = pos_ - token.position;
    return token;
  }

  size_t end = pos_;
  while (end < text_.size()) {
    char w = text_[end];
    // '[', '{' and quotes do not end a word, so "abc[1" is one word.
    if (w == ',' || w == ':' || w == ']' || w == '}' || w == '\0' || WhiteSpaceLength(text_, end) > 0) break;
    ++end;
  }
  token.text = text_.substr(pos_, end - pos_);
  token.length = end - pos_;
  pos_ = end;
  // Only the first byte picks the kind: "nope" becomes kNullWord and "-x" kNumberWord, left for
  // the builder to check.
  switch (c) {
    case 't':
      token.kind = TokenKind::kTrueWord;
      break;
    case 'f':
      token.kind = TokenKind::kFalseWord;
      break;
    case 'n':
      token.kind = TokenKind::kNullWord;
      break;
    case '+':
    case '-':
    case 'e':
    case 'E':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      token.kind = TokenKind::kNumberWord;
      break;
    default:
      token.kind = TokenKind::kPlainWord;
      break;
  }
  return token;
}

}  // namespace bw::net::json
