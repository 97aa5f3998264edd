// Text encodings. Inside the program all text is UTF-8; GBK appears only at the boundary of the files whose
// format says GBK, and UTF-16 only where a peer speaks it. No routine here throws.
#pragma once

#include <string>
#include <string_view>

namespace bw::core {

// Decodes the UTF-8 sequence at text[pos] and moves pos past it (at least one byte); pos < text.size().
// A malformed, overlong or out-of-range sequence gives U+FFFD and false, its maximal invalid prefix consumed.
// A surrogate written in three bytes gives its value and false, so that CESU-8 readers can pair it.
bool ReadUtf8(std::string_view text, size_t& pos, char32_t& cp);
// Appends the UTF-8 form of one code point; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// UTF-8 text → UTF-16LE bytes including one terminating zero unit; empty text gives empty bytes.
std::string TextToUtf16(std::string_view text);
// UTF-16LE bytes → UTF-8 text, stopping at the first zero unit; unpaired surrogates become U+FFFD.
std::string Utf16ToText(std::string_view utf16le);
// Bytes that should hold UTF-8 → valid UTF-8: each invalid sequence becomes U+FFFD.
std::string Utf8ToText(std::string_view bytes);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// RFC 4648 Base64, standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Spaces and CR LF are removed first; each group of four ends at its first character outside the alphabet
// and the output is shortened for a short last group. Never fails.
std::string Base64Decode(std::string_view text);

// GBK (code page 936) ↔ UTF-8 through iconv. Characters GBK lacks become "?"; invalid GBK bytes become
// U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// Converts between any two charsets iconv knows; returns false (and leaves *out empty) when the charset is
// unknown. Invalid input sequences become U+FFFD (or "?" in the target charset).
bool ConvertCharset(std::string_view input, const char* from, const char* to, std::string* out);

}  // namespace bw::core
