// Request header blocks, cookies and body charsets of the HTTP client. A header block is lines joined by
// CR LF, each "Name: value"; a cookie text is name=value items joined by "; ". Pure functions; no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::net {

// The verb for a method index: 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT;
// any other index is GET.
std::string_view HttpMethodName(int method);

// Upper-cases the first character of each "-"-separated part of every header name; lines without ":" are
// dropped; the result has no trailing CR LF.
std::string NormaliseHeaderNames(std::string_view block);

// The value of the first line starting with `name` (exact case): what follows the last "name: " in it.
std::string HeaderValue(std::string_view block, std::string_view name);

// The name=value part of each "Set-Cookie:" line that carries attributes (a ";"), joined with "; ".
std::string ExtractSetCookies(const std::vector<std::string_view>& lines);

// Text before the first "=", trimmed of spaces.
std::string CookieName(std::string_view item);

// New cookies first, then the old ones whose names the new set lacks; "=deleted" items and repeats dropped.
std::string MergeCookies(std::string_view old_cookies, std::string_view new_cookies);

// The complete request block of the main client: extra lines, the missing default lines, names normalised,
// "Connection: keep-alive" removed, and the cookie line.
std::string BuildWebRequestHeaders(std::string_view extra_headers, std::string_view cookies, int method,
                                   bool add_default_headers, bool normalise_header_names);

// The request block of the second client: extra lines plus its own default lines (Referer = url).
std::string BuildComRequestHeaders(std::string_view extra_headers, std::string_view url, int method,
                                   bool add_default_headers, bool normalise_header_names);

// The charset a page declares in a <meta … charset=…> tag within its first 1024 bytes; empty when none.
std::string DeclaredCharset(std::string_view body);

// Decodes bytes in the named charset (any letter case) to UTF-8: "unicode" is UTF-16LE, and gbk, gb2312,
// x-gbk and cp936 are all read as code page 936. Invalid bytes become U+FFFD; an unknown charset returns the
// bytes unchanged.
std::string DecodeWithCharset(std::string_view bytes, std::string_view charset);

// The body as UTF-8 text: decoded from the charset the page declares (GBK pages included); a body that
// declares none (a JSON answer) is returned as received.
std::string BodyText(std::string_view bytes);

}  // namespace bw::net
