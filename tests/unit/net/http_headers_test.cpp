/*
 * Exercises the header helpers: normalising names and looking them up in CRLF-separated blocks,
 * extracting and merging cookies, assembling request header blocks with defaults, and decoding
 * response bodies by charset. Where the inputs vary, the tests are table-driven, so a new case is
 * one more row.
 */
#include "net/http_headers.h"

#include <gtest/gtest.h>

namespace bw::net {
namespace {

TEST(HttpHeadersTest, NormaliseAndLookUp) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A name gets a capital after each hyphen, while an all-capital name is kept as written. Lines
  // with no colon and blank lines are dropped, and only the first colon splits name from value.
  const Case cases[] = {
      {"content-type: a/b\r\nx-abc-def: 1", "Content-Type: a/b\r\nX-Abc-Def: 1"},
      {"ACCEPT: x\r\nno colon here\r\n\r\nuser-agent: v: w\r\n", "ACCEPT: x\r\nUser-Agent: v: w"},
      {"a--b: 1", "A--B: 1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseHeaderNames(c.in), c.out) << c.in;

  const std::string block = "Connection: keep-alive\r\nX: a: b X: c\r\nX: later";
  EXPECT_EQ(HeaderValue(block, "Connection"), "keep-alive");
  EXPECT_EQ(HeaderValue(block, "X"), "c");  // first line with the name, after its last "X: "
  // Name matching is case-sensitive.
  EXPECT_EQ(HeaderValue(block, "connection"), "");
  // A line that begins with the name but has no colon after it is not a match.
  EXPECT_EQ(HeaderValue("Xy", "X"), "");
}

TEST(HttpHeadersTest, Cookies) {
  // Only lines named Set-Cookie, in any letter case, count. Each contributes its first name=value
  // pair, trimmed, and the pairs are joined with "; ". Set-Cookie2 lines and the status line are
  // ignored.
  EXPECT_EQ(ExtractSetCookies({"HTTP/1.1 200 OK", "Set-Cookie: a=1; path=/", "Set-Cookie: b=2",
                               "set-cookie:  c=3 ;x", "Set-Cookie2: d=4; x", ""}),
            "a=1; c=3");
  // The name is the trimmed text before the first '='. With no '=', the whole cookie is the name.
  EXPECT_EQ(CookieName(" sid = x=y"), "sid");
  EXPECT_EQ(CookieName("flag"), "flag");

  struct Case {
    std::string old_cookies, new_cookies, merged;
  };
  // Merging puts the new cookies first and drops old ones whose names the new list repeats. It
  // removes any cookie whose value is deleted, ignores empty pieces and keeps one copy of a
  // repeated name.
  const Case cases[] = {
      {"a=1; b=2", "b=3", "b=3; a=1"},
      {"a=1; b=2;", " b=3; c=deleted ", "b=3; a=1"},
      {"a=deleted", "", ""},
      {"a=1; a=1", "b=2; b=2", "b=2; a=1"},
      {"", "x=1", "x=1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeCookies(c.old_cookies, c.new_cookies), c.merged)
        << c.old_cookies << " + " << c.new_cookies;
  }
}

TEST(HttpHeadersTest, RequestBlocks) {
  const std::string defaults =
      "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"
      "Accept: text/html, application/xhtml+xml, */*\r\nAccept-Encoding: identity\r\n"
      "Accept-Language: zh-cn\r\nCache-Control: no-cache";
  EXPECT_EQ(BuildWebRequestHeaders("", "", 0, true, true), defaults);
  // Compared with the call above, a false last argument leaves a trailing CRLF on the block.
  EXPECT_EQ(BuildWebRequestHeaders("", "", 0, true, false), defaults + "\r\n");
  EXPECT_EQ(BuildWebRequestHeaders("x-a: 1", "s=1", 0, false, true), "X-A: 1\r\nCookie: s=1\r\n");
  // A cookie argument that already carries the Cookie: prefix is not prefixed again. With no
  // headers, the block starts with a bare CRLF.
  EXPECT_EQ(BuildWebRequestHeaders("", "Cookie: s=1", 0, false, true), "\r\nCookie: s=1\r\n");
  // A Cookie line in the caller's headers wins over the cookie argument.
  EXPECT_EQ(BuildWebRequestHeaders("cookie: t=2", "s=1", 0, false, true), "Cookie: t=2");
  // With the last argument false, a Connection: keep-alive line is removed; with it true, as in
  // the next call, the line stays.
  EXPECT_EQ(BuildWebRequestHeaders("Connection: keep-alive\r\nA: 1", "", 0, false, false), "A: 1\r\n");
  EXPECT_EQ(BuildWebRequestHeaders("A: 1\r\nConnection: keep-alive", "", 0, false, true),
            "A: 1\r\nConnection: keep-alive");
  // Method 1 adds the form Content-Type, placed after Accept-Language among the defaults.
  std::string post = BuildWebRequestHeaders("", "", 1, true, true);
  EXPECT_NE(post.find("Accept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\nCache"),
            std::string::npos);

  // The COM form has its own default order and User-Agent, and its second argument becomes the
  // Referer.
  EXPECT_EQ(BuildComRequestHeaders("", "http://h/p", 1, true, true),
            "Accept: */*\r\nReferer: http://h/p\r\nAccept-Language: zh-cn\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
            "Content-Type: application/x-www-form-urlencoded");
  // Defaults the caller already supplies, in any letter case, are replaced by the caller's
  // normalised lines rather than repeated.
  EXPECT_EQ(BuildComRequestHeaders("accept: 1\r\nreferer: 2\r\naccept-language: 3\r\nuser-agent: 4", "u", 0,
                                   true, true),
            "Accept: 1\r\nReferer: 2\r\nAccept-Language: 3\r\nUser-Agent: 4");
  EXPECT_EQ(HttpMethodName(1), "POST");
  EXPECT_EQ(HttpMethodName(7), "CONNECT");
  // A method code past the known range falls back to GET.
  EXPECT_EQ(HttpMethodName(8), "GET");
}

TEST(HttpHeadersTest, DecodeWithCharset) {
  EXPECT_EQ(DecodeWithCharset("\xa4\xa4", "big5"), "中");
  // The unicode charset reads two-byte little-endian units, so A followed by a zero byte is one
  // character.
  EXPECT_EQ(DecodeWithCharset(std::string("A\0\x2d\x4e", 4), "unicode"), "A中");
  // An unknown charset returns the bytes unchanged.
  EXPECT_EQ(DecodeWithCharset("raw\xff", "no-such-charset"), "raw\xff");
  EXPECT_EQ(DeclaredCharset(std::string(1100, ' ') + "<meta charset=utf-8>"), "");  // past the first 1024
}

TEST(HttpHeadersTest, BodyTextDecodesTheDeclaredCharset) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"<meta charset=gbk>\xD6\xD0\xE9\x46", "<meta charset=gbk>中镕"},
      {"<meta charset=\"GB2312\">\xD6\xD0\xE9\x46", "<meta charset=\"GB2312\">中镕"},  // GBK-only 镕 kept
      {"<meta charset=Cp936>\x80", "<meta charset=Cp936>€"},
      {"<meta charset=gb18030>\x81\x30\x81\x30", "<meta charset=gb18030>\xC2\x80"},  // four-byte form
      {"<meta charset=gbk>\xD6", "<meta charset=gbk>\xEF\xBF\xBD"},  // cut-off pair → U+FFFD
      {"<meta charset=utf-8>中", "<meta charset=utf-8>中"},
      {"{\"a\":\"\xD6\xD0\"}", "{\"a\":\"\xD6\xD0\"}"},  // no declaration: bytes as received
      {"<meta charset=no-such>\xD6\xD0", "<meta charset=no-such>\xD6\xD0"},
  };
  // BodyText decodes only when the text declares a charset it knows. The GBK family shares one
  // decoder, and a cut-off sequence becomes U+FFFD. Text with no declaration, or with an unknown
  // charset, is passed through as received.
  for (const Case& c : cases) EXPECT_EQ(BodyText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace bw::net
