// UTF-8 ↔ UTF-16 code units for the parts of the network layer whose rules are written in UTF-16 units
// (escape decoding, script-engine strings). Neither direction fails: bad input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace bw::net {

// UTF-8 bytes → UTF-16 code units; each invalid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 code units → UTF-8; surrogate pairs are combined, a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Decodes CESU-8 and plain UTF-8 alike (a surrogate pair written as two three-byte sequences is combined),
// as the script engine hands strings out; invalid bytes become U+FFFD.
std::string CesuToUtf8(std::string_view bytes);

}  // namespace bw::net
