/*
 * Header blocks, cookie texts and body charsets for the HTTP client, as plain string transforms.
 * The two Build functions start from the caller's lines and append each default line whose name is
 * absent, with Content-Type only for POST (method 1). They then optionally normalise names through
 * NormaliseHeaderNames; the web variant also strips keep-alive and appends the cookie line.
 * BodyText pairs DeclaredCharset with DecodeWithCharset.
 */
#include "net/http_headers.h"

#include <algorithm>

#include "core/encoding.h"
#include "core/text.h"
#include "net/regex_matcher.h"

namespace bw::net {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kFormType = "Content-Type: application/x-www-form-urlencoded";

struct DefaultLine {
  std::string_view search;
  std::string_view line;
  bool post_only;
};

// A default is added only when its search text is not already in the block, ignoring case; each
// search ends with a space except Content-Type's.
constexpr DefaultLine kWebRequestDefaults[] = {
    {"User-Agent: ", "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
     false},
    {"Accept: ", "Accept: text/html, application/xhtml+xml, */*", false},
    {"Accept-Encoding: ", "Accept-Encoding: identity", false},
    {"Accept-Language: ", "Accept-Language: zh-cn", false},
    {"Content-Type:", kFormType, true},
    {"Cache-Control: ", "Cache-Control: no-cache", false},
};

bool Contains(std::string_view text, std::string_view needle, bool ignore_case) {
  return core::FindText(text, needle, ignore_case) > 0;
}

// Removes every non-overlapping occurrence, left to right; e.g. removing "ab" from "xabyab" gives
// "xy".
std::string RemoveAll(std::string_view text, std::string_view needle) {
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(needle, pos);
    out.append(text.substr(pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos));
    if (hit == std::string_view::npos) return out;
    pos = hit + needle.size();
  }
}

// ASCII-only, so the result does not depend on the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view HttpMethodName(int method) {
  static constexpr std::string_view kVerbs[] = {"GET",     "POST",   "HEAD",  "PUT",
                                                "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  // Any index out of range, negatives included, falls back to GET.
  return method >= 0 && method <= 7 ? kVerbs[method] : kVerbs[0];
}

std::string NormaliseHeaderNames(std::string_view block) {
  std::string out;
  for (std::string_view piece : core::SplitLines(block)) {
    std::string line(piece);
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    bool start_of_part = true;
    for (size_t i = 0; i < colon; ++i) {
      // Only characters before the first colon change, so values keep their case: "content-type:
      // text/HTML" becomes "Content-Type: text/HTML".
      if (start_of_part) line[i] = Upper(line[i]);
      start_of_part = line[i] == '-';
    }
    if (!out.empty()) out.append(kCrLf);
    out.append(line);
  }
  return out;
}

std::string HeaderValue(std::string_view block, std::string_view name) {
  for (std::string_view line : core::SplitLines(block)) {
    if (!line.starts_with(name)) continue;
    // The first line starting with name decides even when it lacks "name: "; the result is then
    // empty, and later lines are not tried.
    std::string marker = std::string(name) + ": ";
    size_t hit = line.rfind(marker);
    return hit == std::string_view::npos ? std::string() : std::string(line.substr(hit + marker.size()));
  }
  return {};
}

std::string ExtractSetCookies(const std::vector<std::string_view>& lines) {
  constexpr std::string_view kPrefix = "set-cookie:";
  std::string out;
  for (std::string_view line : lines) {
    // The prefix is compared lower-cased, so any letter case of Set-Cookie counts; a line with no
    // ";" after the prefix is skipped.
    if (line.size() < kPrefix.size() || core::AsciiLower(line.substr(0, kPrefix.size())) != kPrefix) continue;
    size_t semicolon = line.find(';', kPrefix.size());
    if (semicolon == std::string_view::npos) continue;
    std::string_view item = core::Trim(line.substr(kPrefix.size(), semicolon - kPrefix.size()));
    if (!out.empty()) out.append("; ");
    out.append(item);
  }
  return out;
}

std::string CookieName(std::string_view item) {
  return std::string(core::Trim(item.substr(0, item.find('='))));
}

std::string MergeCookies(std::string_view old_cookies, std::string_view new_cookies) {
  auto items = [](std::string_view text) {
    std::string trimmed(core::Trim(text));
    // The added space turns a trailing ";" into a full "; " separator, the text SplitText splits
    // on.
    if (trimmed.ends_with(';')) trimmed.push_back(' ');
    return core::SplitText(trimmed, "; ");
  };
  // New items come first, so for a name found in both sets the new value wins: old "a=1; b=2" with
  // new "a=3" gives "a=3; b=2".
  std::vector<std::string> merged = items(new_cookies);
  for (std::string& item : items(old_cookies)) {
    std::string name = CookieName(item);
    bool present = std::any_of(merged.begin(), merged.end(),
                               [&](const std::string& m) { return CookieName(m) == name; });
    if (!present) merged.push_back(std::move(item));
  }
  std::vector<std::string> kept;
  for (std::string& item : merged) {
    // Deletion marks are dropped only after the merge, so a new "a=deleted" also keeps an old
    // "a=..." out of the result.
    if (item.ends_with("=deleted")) continue;
    if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(std::move(item));
  }
  std::string out;
  for (const std::string& item : kept) {
    if (!out.empty()) out.append("; ");
    out.append(item);
  }
  return out;
}

std::string BuildWebRequestHeaders(std::string_view extra_headers, std::string_view cookies, int method,
                                   bool add_default_headers, bool normalise_header_names) {
  std::string block;
  // A CR LF after the caller's lines lets the defaults be appended as whole lines.
  if (!extra_headers.empty()) block = std::string(extra_headers) + std::string(kCrLf);
  if (add_default_headers) {
    for (const DefaultLine& d : kWebRequestDefaults) {
      if (d.post_only && method != 1) continue;
      if (!Contains(block, d.search, true)) block.append(d.line).append(kCrLf);
    }
  }
  if (normalise_header_names) block = NormaliseHeaderNames(block);
  // Only the exact line "Connection: keep-alive" with its CR LF is removed.
  if (Contains(block, "Connection", false) && HeaderValue(block, "Connection") == "keep-alive") {
    block = RemoveAll(block, "Connection: keep-alive\r\n");
  }
  if (!Contains(block, "Cookie:", true) && !cookies.empty()) {
    // This CR LF ends the previous line, which NormaliseHeaderNames leaves without one; a cookies
    // text that already carries "Cookie:" is appended as given.
    block.append(kCrLf);
    if (!Contains(cookies, "Cookie:", true)) block.append("Cookie: ");
    block.append(cookies).append(kCrLf);
  }
  return block;
}

std::string BuildComRequestHeaders(std::string_view extra_headers, std::string_view url, int method,
                                   bool add_default_headers, bool normalise_header_names) {
  std::string block(extra_headers);
  if (add_default_headers) {
    const DefaultLine defaults[] = {
        {"Accept:", "Accept: */*", false},
        {"Referer:", {}, false},
        {"Accept-Language:", "Accept-Language: zh-cn", false},
        {"User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", false},
        {"Content-Type:", kFormType, true},
    };
    for (const DefaultLine& d : defaults) {
      if (d.post_only && method != 1) continue;
      // Unlike the web block, each default is preceded by CR LF rather than followed by one, so
      // this block has no trailing line end.
      if (Contains(block, d.search, true)) continue;
      block.append(kCrLf);
      if (d.line.empty()) {
        // The entry with an empty line stands for Referer, whose value is the request url.
        block.append("Referer: ").append(url);
      } else {
        block.append(d.line);
      }
    }
  }
  if (normalise_header_names) block = NormaliseHeaderNames(block);
  return block;
}

std::string DeclaredCharset(std::string_view body) {
  RegexMatcher matcher;
  // Only the first 1024 bytes are searched; group 1 is the charset name (word characters and
  // hyphens), which may follow one non-word character such as a quote.
  if (!matcher.Execute("<meta.+?charset=[^\\w]?([-\\w]+)", body.substr(0, 1024))) return {};
  return matcher.SubMatchText(1, 1);
}

std::string DecodeWithCharset(std::string_view bytes, std::string_view charset) {
  std::string name(charset);
  std::string lower = core::AsciiLower(name);
  if (lower == "unicode") name = "UTF-16LE";
  // Pages labelled gb2312 are written in code page 936 (GBK) in practice, with characters GB2312 lacks;
  // a strict GB2312 decoder would lose them.
  if (lower == "gb2312" || lower == "gbk" || lower == "x-gbk" || lower == "cp936") name = "GBK";
  std::string out;
  // A failed conversion returns the bytes unchanged.
  if (!core::ConvertCharset(bytes, name.c_str(), "UTF-8", &out)) return std::string(bytes);
  return out;
}

std::string BodyText(std::string_view bytes) {
  std::string charset = DeclaredCharset(bytes);
  if (charset.empty()) return std::string(bytes);
  return DecodeWithCharset(bytes, charset);
}

}  // namespace bw::net
