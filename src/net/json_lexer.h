// Tokens of the lenient JSON reader (internal to the JSON document). Works on UTF-8 bytes; white space is
// what the C library's wide-character test accepts in a UTF-8 locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace bw::net::json {

enum class TokenKind {
  kEnd,
  kOpenObject,   // {
  kCloseObject,  // }
  kOpenArray,    // [
  kCloseArray,   // ]
  kColon,
  kComma,
  kString,  // text holds the characters between the quotes (an unclosed string runs to the end)
  kTrueWord,
  kFalseWord,
  kNullWord,
  kNumberWord,
  kPlainWord,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string_view text;  // the token as written (strings: without their quotes)
  size_t position = 0;    // byte offset of the token in the whole text
  size_t length = 0;      // bytes the token covers, quotes included
};

// Length of the white-space character at text[pos], 0 when there is none.
size_t WhiteSpaceLength(std::string_view text, size_t pos);

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}
  Token Next();

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace bw::net::json
