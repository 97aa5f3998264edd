#include "net/share_link.h"

#include "core/encoding.h"
#include "core/text.h"
#include "net/block_cipher.h"
#include "net/script_host.h"
#include "net/script_text.h"

namespace bw::net {

namespace {

constexpr std::string_view kApiPath = "/b/api/share/download/info";
constexpr std::string_view kUuidExpression =
    "'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g,function(c){var "
    "r=Math.random()*16|0,v=c=='x'?r:(r&0x3|0x8);return v.toString(16);})";

WebRequestComOptions WithEmptyCookies(const std::optional<core::CancelToken>& cancel) {
  WebRequestComOptions options;
  options.cookies = "";
  options.cancel = cancel;
  return options;
}

}  // namespace

ShareFileInfo CutShareFileInfo(std::string_view page) {
  ShareFileInfo info;
  info.etag = core::TextBetween(page, "Etag\":\"", "\"");
  info.file_id = core::TextBetween(page, "FileId\":", ",");
  info.s3_key_flag = core::TextBetween(page, "S3KeyFlag\":\"", "\"");
  info.share_key = core::TextBetween(page, "ShareKey\":\"", "\"");
  info.size = core::TextBetween(page, "Size\":", ",");
  return info;
}

std::string LoginUuid(std::string_view identifier, std::string_view key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string encrypted = BlockEncrypt(identifier, key, "AES-CBC", 7, key);
  std::string hex;
  for (unsigned char c : encrypted) {
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 0xF]);
  }
  return hex;
}

std::string CloudApiHeaders(const CloudDriveSettings& settings, std::string_view login_uuid) {
  return "accept: */*\r\n"
         "accept-language: zh-CN,zh;q=0.9\r\n"
         "app-version: 3\r\n"
         "content-type: application/json;charset=UTF-8\r\n"
         "origin: " +
         settings.origin +
         "\r\n"
         "platform: web\r\n"
         "referer: " +
         settings.share_referer +
         "\r\n"
         "sec-fetch-mode: cors\r\n"
         "sec-fetch-site: same-origin\r\n"
         "user-agent: Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/78.0.3904.108 Safari/537.36\r\n"
         "loginuuid: " +
         std::string(login_uuid);
}

std::string ShareDownloadBody(const ShareFileInfo& info) {
  return "{\"ShareKey\":\"" + info.share_key + "\",\"FileID\":" + info.file_id + ",\"S3keyFlag\":\"" +
         info.s3_key_flag + "\",\"Size\":" + info.size + ",\"Etag\":\"" + info.etag + "\"}";
}

namespace {

std::string Resolve(std::string_view share_link, const CloudDriveSettings& settings, WebClient& client,
                    const std::optional<core::CancelToken>& cancel) {
  const auto cancelled = [&cancel] { return cancel && cancel->cancelled(); };
  ScriptHost host;
  std::string page = client.WebRequestCom(share_link, WithEmptyCookies(cancel)).bytes;
  if (cancelled()) return {};
  ShareFileInfo info = CutShareFileInfo(page);

  std::string login_uuid = LoginUuid(host.Eval(kUuidExpression), settings.uuid_key);
  host.ExecuteStatement(SigningScript());
  std::string api_address = host.Run("key", {settings.origin + std::string(kApiPath)});

  WebRequestComOptions post = WithEmptyCookies(cancel);
  post.method = 1;
  post.post_text = ShareDownloadBody(info);
  post.extra_headers = CloudApiHeaders(settings, login_uuid);
  std::string answer = client.WebRequestCom(api_address, post).bytes;
  if (cancelled()) return {};

  std::string encoded = core::TextBetween(answer, "params=", "\\u0026");
  std::string page_address = UnescapeScriptText(core::TextBetween(answer, "DownloadURL\":\"", "\""));
  std::string next_address = core::Base64Decode(encoded);

  WebRequestComOptions follow = WithEmptyCookies(cancel);
  follow.extra_headers = "Referer: " + page_address;
  std::string final_answer = client.WebRequestCom(next_address, follow).bytes;
  if (cancelled()) return {};

  std::string result = core::TextBetween(final_answer, "redirect_url\":\"", "\"");
  std::erase(result, '\\');
  return result;
}

}  // namespace

std::string ResolveShareLink(std::string_view share_link, const CloudDriveSettings& settings,
                             WebClient& client, const std::optional<core::CancelToken>& cancel) {
  try {
    return Resolve(share_link, settings, client, cancel);
  } catch (...) {  // a client that throws, or memory that ran out: the exchange failed
    return {};
  }
}

std::string ResolveShareLink(std::string_view share_link) {
  return ResolveShareLink(share_link, CloudDriveSettings{}, DefaultWebClient());
}

}  // namespace bw::net
