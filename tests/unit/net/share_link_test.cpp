/*
 * Tests share-link resolution in four ways: the signing script run in the script host, an
 * independent C++ signature that checks it, a login id built from a random UUID, and a full
 * resolve against a loopback fake drive. ResolveShareLink fetches the share page and reads its
 * embedded values. It then posts them to the signed download API and follows the address it
 * returns through the Base64 params hop to the final redirect address. The fake drive stores each
 * request under its mutex, so the test reads exactly what the client sent after Resolve returns.
 */
#include "net/share_link.h"

#include <gtest/gtest.h>

#include <ctime>
#include <mutex>
#include <regex>

#include "core/encoding.h"
#include "loopback_server.h"
#include "net/script_host.h"

namespace bw::net {
namespace {

using testing::LoopbackServer;

// Bitwise reflected CRC-32 with polynomial 0xEDB88320. The term 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is XORed in only then.
uint32_t Crc32(std::string_view text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : text) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// K and S of the signature for time t, random r and path, computed here independently of the script.
std::string Signature(long long t, long long r, const std::string& path) {
  // The time is moved eight hours ahead and then split as UTC, so the stamp is twelve digits in
  // the form YYYYMMDDhhmm.
  std::time_t shifted = static_cast<std::time_t>(t + 8 * 3600);
  std::tm parts{};
  gmtime_r(&shifted, &parts);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M", &parts);
  std::string letters;
  // Each stamp digit picks a letter from the table by its value, so only the table's first ten
  // letters can appear.
  for (const char* p = stamp; *p; ++p) letters += "adefghlmyijnopkqrstubcvwsz"[*p - '0'];
  // K is the CRC of the letter string. S is the CRC of time, random value, path, the fixed web and
  // 3 fields and K, all joined by |.
  uint32_t k = Crc32(letters);
  uint32_t s =
      Crc32(std::to_string(t) + "|" + std::to_string(r) + "|" + path + "|web|3|" + std::to_string(k));
  return std::to_string(k) + "=" + std::to_string(t) + "-" + std::to_string(r) + "-" + std::to_string(s);
}

TEST(ShareLinkTest, SigningScriptMatchesTheVector) {
  ScriptHost host;
  ASSERT_TRUE(host.ExecuteStatement(SigningScript())) << host.LastErrorText();
  const std::string api = "https://drive.test/b/api/share/download/info";
  // signWith takes the time and random value as arguments, so its output is fixed and must equal
  // the C++ result for the same inputs.
  EXPECT_EQ(host.Run("signWith", {api, "1700000000", "1234567"}),
            api + "?883022862=1700000000-1234567-2224405112");
  EXPECT_EQ(Signature(1700000000, 1234567, "/b/api/share/download/info"),
            "883022862=1700000000-1234567-2224405112");
  // key picks its own time and random value, so only the shape is checked, including that the
  // signature joins an existing query with &.
  std::string signed_address = host.Run("key", {api + "?a=1"});
  EXPECT_TRUE(std::regex_match(signed_address, std::regex(R"(.*\?a=1&\d+=\d+-\d+-\d+)"))) << signed_address;
}

TEST(ShareLinkTest, LoginUuidIs96LowercaseHexDigits) {
  ScriptHost host;
  for (int i = 0; i < 20; ++i) {
    std::string id = host.Eval(
        "'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g,function(c){var "
        "r=Math.random()*16|0,v=c=='x'?r:(r&0x3|0x8);return v.toString(16);})");
    // Twenty fresh UUIDs, each passed with the default key, must all yield exactly 96 lowercase
    // hex digits.
    std::string uuid = LoginUuid(id, CloudDriveSettings{}.uuid_key);
    EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9a-f]{96}"))) << uuid;
  }
}

// A drive on loopback: the share page, the signed download API and the redirect hop, each checking what
// the client sends.
class FakeDrive {
 public:
  // page_values_ is spliced inside the data object of the page's embedded props, so callers pass
  // key/value pairs that each end with a comma.
  explicit FakeDrive(std::string page_values) : page_values_(std::move(page_values)) {
    auto& s = server_.server();
    s.Get("/s/abc", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      page_request_ = req;
      res.set_content("<script>window.g_initialProps = {\"res\":{\"data\":{" + page_values_ + "}}}</script>",
                      "text/html");
    });
    s.Post("/b/api/share/download/info", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      api_request_ = req;
      std::string next = server_.Url("/next?x=1");
      res.set_content(
          "{\"code\":0,\"data\":{\"DownloadURL\":\"http:\\/\\/127.0.0.1:" + std::to_string(server_.port()) +
              "\\/file?params=" + core::Base64Encode(next) + "\\u0026is_s3=0\"}}",
          "application/json");
    });
    s.Get("/next", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      next_request_ = req;
      res.set_content("{\"code\":0,\"data\":{\"redirect_url\":\"https:\\/\\/cdn.test\\/f.zip?a=1\"}}",
                      "application/json");
    });
    server_.Start();
    // The origin and referer point at this server's port, which is only known once Start has run.
    settings_.origin = "http://127.0.0.1:" + std::to_string(server_.port());
    settings_.share_referer = settings_.origin + "/s/referer";
  }

  std::string Resolve() {
    CurlWebClient client;
    return ResolveShareLink(server_.Url("/s/abc"), settings_, client);
  }

  LoopbackServer server_;
  CloudDriveSettings settings_;
  std::string page_values_;
  std::mutex mutex_;
  httplib::Request page_request_, api_request_, next_request_;
};

TEST(ShareLinkTest, ResolvesAgainstAFakeDrive) {
  FakeDrive drive(R"("FileId":123,"ShareKey":"sk-1","S3KeyFlag":"flag-2","Size":456,"Etag":"e3",)");
  // before and after bracket the resolve, so the signed time can be checked to fall between them.
  long long before = std::time(nullptr);
  EXPECT_EQ(drive.Resolve(), "https://cdn.test/f.zip?a=1");
  long long after = std::time(nullptr);

  // The handlers wrote these requests on server threads under this mutex, so reading them needs
  // the same lock.
  std::lock_guard lock(drive.mutex_);
  const httplib::Request& page = drive.page_request_;
  EXPECT_EQ(page.get_header_value("Referer"), drive.server_.Url("/s/abc"));
  EXPECT_EQ(page.get_header_value("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  EXPECT_FALSE(page.has_header("Cookie"));

  const httplib::Request& api = drive.api_request_;
  // The body renames FileId to FileID and S3KeyFlag to S3keyFlag and sets the fields in a fixed
  // order.
  EXPECT_EQ(api.body, R"({"ShareKey":"sk-1","FileID":123,"S3keyFlag":"flag-2","Size":456,"Etag":"e3"})");
  const std::pair<std::string, std::string> expected_headers[] = {
      {"Accept", "*/*"},
      {"Accept-Language", "zh-CN,zh;q=0.9"},
      {"App-Version", "3"},
      {"Content-Type", "application/json;charset=UTF-8"},
      {"Origin", drive.settings_.origin},
      {"Platform", "web"},
      {"Referer", drive.settings_.share_referer},
      {"Sec-Fetch-Mode", "cors"},
      {"Sec-Fetch-Site", "same-origin"},
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/78.0.3904.108 "
       "Safari/537.36"},
  };
  for (const auto& [name, value] : expected_headers) EXPECT_EQ(api.get_header_value(name), value) << name;
  for (const auto& [name, value] : api.headers) EXPECT_NE(name, "accept-language") << "names are normalised";
  EXPECT_TRUE(std::regex_match(api.get_header_value("Loginuuid"), std::regex("[0-9a-f]{96}")));
  EXPECT_FALSE(api.has_header("Cookie"));

  // The signature: one parameter K=T-R-S that checks out for this path.
  ASSERT_EQ(api.params.size(), 1u);
  // The single query parameter's name is K and its value is T-R-S, which is checked against the
  // C++ signature for the observed T and R.
  const auto& [k, trs] = *api.params.begin();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(trs, m, std::regex(R"((\d+)-(\d+)-(\d+))"))) << trs;
  long long t = std::stoll(m[1]), r = std::stoll(m[2]);
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
  EXPECT_LE(r, 10000000);
  EXPECT_EQ(k + "=" + trs, Signature(t, r, "/b/api/share/download/info"));

  const httplib::Request& next = drive.next_request_;
  EXPECT_EQ(next.get_param_value("x"), "1");
  EXPECT_EQ(
      next.get_header_value("Referer"),
      drive.server_.Url("/file?params=" + core::Base64Encode(drive.server_.Url("/next?x=1")) + "&is_s3=0"));
}

TEST(ShareLinkTest, MissingEtagStillAsksTheApi) {
  FakeDrive drive(R"("FileId":123,"ShareKey":"sk","S3KeyFlag":"f","Size":1,)");
  drive.Resolve();
  std::lock_guard lock(drive.mutex_);
  // A missing Etag goes out as an empty string rather than stopping the request.
  EXPECT_EQ(drive.api_request_.body, R"({"ShareKey":"sk","FileID":123,"S3keyFlag":"f","Size":1,"Etag":""})");
}

TEST(ShareLinkTest, UnreachableDriveGivesEmptyText) {
  CloudDriveSettings settings;
  settings.origin = "http://127.0.0.1:1";
  CurlWebClient client;
  // A refused connection and a text that is not a link both give empty text.
  EXPECT_EQ(ResolveShareLink("http://127.0.0.1:1/s/x", settings, client), "");
  EXPECT_EQ(ResolveShareLink("not a link", settings, client), "");
}

}  // namespace
}  // namespace bw::net
