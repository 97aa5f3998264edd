// Marker-based text helpers used by every parser of tool output. Texts are byte strings (UTF-8 inside the
// program); positions are 1-based byte positions, as the parsers count them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw::core {

// Pieces between separators, in order, with every empty piece dropped. An empty separator yields the whole
// text as one piece (or nothing for an empty text).
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// The lines of a text without their ends. \n, \r\n, \r\r\n and a lone \r each end one line (tools write all
// four; aria2c redraws its progress line after a lone \r). Empty lines in between are kept; a missing final
// line end loses nothing and a final line end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text without leading and trailing ASCII blanks (space, tab, CR, LF, vertical tab, form feed).
std::string_view Trim(std::string_view text);

// 1-based position of the first occurrence of needle, or -1 when absent or when either text is empty.
// ignore_case folds ASCII letters only.
long FindText(std::string_view text, std::string_view needle, bool ignore_case = false);

// The part after the last occurrence of marker; empty when the marker is absent.
std::string TextAfterLast(std::string_view text, std::string_view marker);

// The part before the first occurrence of marker; empty when the marker is absent.
std::string TextBeforeFirst(std::string_view text, std::string_view marker);

// What lies between the first open marker and the first close marker at or after its end; empty when either
// is missing. "#引号" in a marker stands for one double quote.
std::string TextBetween(std::string_view text, std::string_view open_marker, std::string_view close_marker);

// Applies up to five (search, replacement) pairs in order, each replacing every occurrence; the search
// ignores ASCII letter case; an empty search changes nothing. Pairs past the fifth are ignored.
std::string ReplaceTexts(std::string_view text,
                         const std::vector<std::pair<std::string, std::string>>& pairs);

// Replaces every "#引号" with one double quote (markers and patterns written as plain literals).
std::string ExpandQuotePlaceholder(std::string_view marker);

// An integer read tolerantly: leading blanks (space, tab, CR, LF), an optional sign, then the digits up to
// the first other character; 0 when there are none. Saturates at LONG_MIN / LONG_MAX instead of overflowing.
long LeadingInteger(std::string_view text);

// Lower-cases ASCII letters only; other bytes (UTF-8 sequences) pass unchanged.
std::string AsciiLower(std::string_view text);

}  // namespace bw::core
