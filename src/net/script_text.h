// Two text routines of the network layer: decoding script-escaped text from server answers, and removing
// blank lines from a list. Both take and give UTF-8 and never throw.
#pragma once

#include <string>
#include <string_view>

namespace bw::net {

// Decodes text as if it stood inside a single-quoted script string literal and was then passed to the
// script `unescape` function: literal escapes (\n, \t, \/, \', \xHH, octal, …) first, then %XX (the code
// unit U+00XX), %uXXXX and \uXXXX. Done natively: the text is never evaluated. Line breaks and apostrophes
// survive unchanged; a malformed escape stays as written.
std::string UnescapeScriptText(std::string_view text);

// Deletes each LF followed by optional white space and a CR (which joins a CR LF line with the next
// non-blank one), then one leading and one trailing CR LF. Meant for CR LF text.
std::string RemoveBlankLines(std::string_view text);

}  // namespace bw::net
