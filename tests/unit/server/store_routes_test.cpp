/*
 * Runs the store routes of the reference server end to end. Each test writes catalogue or content
 * files into the fixture's content folder, sends real HTTP requests over loopback, and checks the
 * status, Content-Type and JSON body that come back. The StoreRoutes fixture owns the server and
 * makes a new httplib client for each request with URL encoding off, so escapes and odd bytes
 * arrive exactly as written. Read turns any result into an Answer, and Ids reduces a list answer
 * to its comma-joined appids while checking the shape of each entry. One test without the fixture
 * calls StoreContentUrl directly.
 */
#include "store_routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/reference_server.h"
#include "fixtures/temp_dir.h"
#include "server_options.h"

namespace bw::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Percent-encodes every byte but the unreserved ones, as a client puts a keyword into a query.
std::string Encoded(const std::string& text) {
  // Each byte is split into two hex digits by nibble; for example '&' is 0x26, so 0x26 >> 4 = 2
  // and 0x26 & 0x0F = 6 give "%26".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // The cast matters because bytes of UTF-8 text above 0x7F are negative as char, and passing a
    // negative value to isalnum is undefined; it also keeps the shifts below within 0..255.
    const auto byte = static_cast<unsigned char>(c);
    // In the default C locale isalnum accepts only ASCII letters and digits, so every byte of a
    // multi-byte character is escaped.
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
    }
  }
  return out;
}

// Members in more are merged over the appid and name pair, so a test can add any catalogue field
// or replace these two.
json App(int appid, const std::string& name, json more = json::object()) {
  json app = {{"appid", appid}, {"name", name}};
  app.update(more);
  return app;
}

// A status of 0 means no response arrived; body holds a discarded json value when the reply was
// not JSON.
struct Answer {
  int status = 0;
  json body;
  std::string type;
};

// The reference server with every route, on loopback, over a content folder of the test's own.
class StoreRoutes : public ::testing::Test {
 protected:
  std::string root() const { return server_.ContentRoot(); }
  void Put(const std::string& relative, const std::string& bytes) {
    ASSERT_TRUE(bw::testing::WriteTextFile(root() + "/" + relative, bytes));
  }
  // A vector, since a braced list of one json value would be taken for that value instead of an array.
  void PutCatalogue(const std::vector<json>& apps, const json& banners = json::array()) {
    // Writes the whole catalogue as one object with "apps" and "banners", replacing any earlier
    // file.
    Put("store/catalogue.json", json{{"apps", json(apps)}, {"banners", banners}}.dump());
  }
  std::string Base() const { return server_.Url(); }

  // A fresh client per request keeps no connection state between the cases of one test.
  httplib::Client Client() {
    httplib::Client client("127.0.0.1", server_.port());
    client.set_url_encode(false);  // the paths below are sent exactly as written
    return client;
  }
  static Answer Read(const httplib::Result& res) {
    Answer answer;
    // Returning early leaves status 0, so the caller's status checks fail instead of dereferencing
    // an empty result.
    if (!res) return answer;
    answer.status = res->status;
    // With exceptions off, a body that is not JSON parses to a discarded value rather than
    // throwing.
    answer.body = json::parse(res->body, nullptr, false);
    answer.type = res->get_header_value("Content-Type");
    return answer;
  }
  Answer Get(const std::string& path, const httplib::Headers& headers = {}) {
    return Read(Client().Get(path.c_str(), headers));
  }
  Answer Post(const std::string& path, const std::string& body,
              const char* content_type = "application/x-www-form-urlencoded") {
    return Read(Client().Post(path.c_str(), body, content_type));
  }
  // The "appid" members of a list answer, joined by ","; every member of every entry must be text.
  static std::string Ids(const Answer& answer) {
    // These are EXPECT checks with a sentinel return because an ASSERT can only be used in a
    // function returning void.
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.type, "application/json; charset=utf-8");
    if (!answer.body.is_object() || !answer.body.contains("list") || !answer.body["list"].is_array()) {
      ADD_FAILURE() << "not a list answer: " << answer.body.dump();
      // "?" can never equal an expected id list, so the caller's comparison fails as well.
      return "?";
    }
    std::string ids;
    for (const json& entry : answer.body["list"]) {
      // Each list entry must carry exactly five members.
      EXPECT_EQ(entry.size(), 5u) << entry.dump();
      for (const auto& [key, value] : entry.items()) EXPECT_TRUE(value.is_string()) << key;
      // An entry without an appid contributes "?" to the joined text.
      ids += (ids.empty() ? "" : ",") + entry.value("appid", std::string("?"));
    }
    return ids;
  }

  // Google Test builds a new fixture for each TEST_F, so each test gets its own server_ object.
  bw::testing::ReferenceServer server_;
};

TEST_F(StoreRoutes, ListsOrderFilterAndSearchWithKeywordsIntact) {
  // Listed out of order, so only the server's sorting can give the expected orders.
  PutCatalogue(
      {App(3, "Tom&Jerry",
           {{"author", "Cartoon"}, {"updated", "2026-01-02"}, {"views", 9}, {"category", "游戏娱乐"}}),
       App(1, "澄岚笔记",
           {{"author", "Bridgewick"}, {"updated", "2026-01-02"}, {"views", 5}, {"category", "效率办公"}}),
       App(4, "100% Free",
           {{"author", "Nobody"}, {"updated", "2026-01-01"}, {"views", 9}, {"category", "效率办公"}}),
       App(2, "Notes+",
           {{"author", "bridgewick team"},
            {"updated", "2026-01-03"},
            {"views", 5},
            {"category", "实用工具"}})});
  // Search matches the keyword inside the name or the author, with letters compared regardless of
  // case. "BRIDGEWICK" finds ids 1 and 2 through their authors. "&", "100%" and "+" show that
  // reserved characters, once encoded, are matched as literal text. An empty or missing keyword
  // gives an empty list.
  const std::string search = "/api/app.php?type=search&page=1&content=";
  // The category route needs the whole category name: "效率" is a prefix of 效率办公 yet finds nothing.
  const std::string category = "/api/search_pro.php?page=1&content=";
  struct Case {
    std::string path;
    const char* ids;
  };
  // Type 0 of app_home orders by date: 2026-01-03 puts id 2 first, then the 01-02 tie puts 3
  // before 1, then comes 4. Type 1 orders by views: the tie at 9 gives 3,4 and the tie at 5 gives
  // 1,2. Unknown types give empty lists.
  const Case cases[] = {
      {"/api/app_home.php?type=0&page=1", "2,3,1,4"},  // newest first, a tie puts the higher id first
      {"/api/app_home.php?type=1&page=1", "3,4,1,2"},  // most viewed first, a tie puts the lower id first
      {"/api/app_home.php?type=2&page=1", ""},
      {"/api/app.php?type=0&page=1", "1,2,3,4"},
      {"/api/app.php?type=1&page=1", ""},
      {search + Encoded("澄岚"), "1"},
      {search + Encoded("Tom&Jerry"), "3"},
      {search + Encoded("&"), "3"},
      {search + Encoded("100%"), "4"},
      {search + Encoded("Notes+"), "2"},
      {search + Encoded("BRIDGEWICK"), "1,2"},  // the author, letters without case
      {search + Encoded("zzz"), ""},
      {search, ""},
      {"/api/app.php?type=search&page=1", ""},
      {category + Encoded("效率办公"), "1,4"},
      {category + Encoded("游戏娱乐"), "3"},
      {category + Encoded("效率"), ""},
      {category, ""},
  };
  for (const Case& c : cases) {
    // Labels any failure in this iteration with the request path.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Ids(Get(c.path)), c.ids);
  }
}

// The apps carry no views or date, so every tie falls back to id order and the first id on a page
// is predictable. Most-viewed pages hold 20, so page 50 starts at (50 - 1) * 20 + 1 = 981 and page
// 51 is empty. A page that is missing, empty, not a number, has trailing junk, or is zero or
// negative reads as page 1. Numbers too large to hold give an empty page. All-apps pages hold 999
// and search pages hold 99, so search page 11 starts at 991 and holds the last 10 of the 1000.
TEST_F(StoreRoutes, PagesCutAtEachListsSize) {
  std::vector<json> apps;
  for (int id = 1; id <= 1000; ++id)
    apps.push_back(App(id, "App " + std::to_string(id), {{"category", "效率办公"}}));
  PutCatalogue(apps);
  struct Case {
    std::string path;
    std::size_t count;
    const char* first_id;
  };
  const std::string most_viewed = "/api/app_home.php?type=1";
  const Case cases[] = {
      {most_viewed + "&page=1", 20, "1"},
      {most_viewed + "&page=2", 20, "21"},
      {most_viewed + "&page=50", 20, "981"},
      {most_viewed + "&page=51", 0, ""},
      {most_viewed, 20, "1"},
      {most_viewed + "&page=", 20, "1"},
      {most_viewed + "&page=abc", 20, "1"},
      {most_viewed + "&page=2x", 20, "1"},
      {most_viewed + "&page=-2", 20, "1"},
      {most_viewed + "&page=0", 20, "1"},
      {most_viewed + "&page=99999999999999999999999", 0, ""},
      {most_viewed + "&page=18446744073709551615", 0, ""},
      {"/api/app.php?type=0&page=1", 999, "1"},
      {"/api/app.php?type=0&page=2", 1, "1000"},
      {"/api/app.php?type=search&content=app&page=1", 99, "1"},
      {"/api/app.php?type=search&content=app&page=11", 10, "991"},
      {"/api/app.php?type=search&content=app&page=12", 0, ""},
      {"/api/search_pro.php?content=" + Encoded("效率办公") + "&page=1", 999, "1"},
      {"/api/search_pro.php?content=" + Encoded("效率办公") + "&page=2", 1, "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Answer answer = Get(c.path);
    // ASSERT ends the test here so the list is never read from a failed answer.
    ASSERT_EQ(answer.status, 200);
    const json& list = answer.body["list"];
    ASSERT_EQ(list.size(), c.count);
    if (c.count > 0) {
      // The list gives appid as text, so it is compared with a string.
      EXPECT_EQ(list[0]["appid"], c.first_id);
    }
  }
}

TEST_F(StoreRoutes, EntriesDetailsAndLinksNameOnlyFilesInsideTheContentFolder) {
  PutCatalogue(
      {App(1, "澄岚笔记",
           {{"author", "Bridgewick"},
            {"size", "1.2 MB"},
            {"views", 1024},
            {"updated", "2026-12-01"},
            {"content", "适配 Android 5.0 及以上\n-------\n一个示例应用。"},
            {"icon", "store/icons/澄岚 notes.png"},
            {"pictures", {"store/pictures/notes-1.png", "store/pictures/notes-2.png"}},
            {"package", "store/packages/notes.apk"}}),
       App(2, "Remote",
           {{"icon", "https://cdn.example.org/a.png"},
            {"pictures", {"store/pictures/one.png"}},
            {"package", "http://dl.example.org/x.apk"}}),
       App(3, "Hostile",
           {{"icon", "store/../../secret.png"}, {"pictures", json::array()}, {"package", "/etc/passwd"}})});
  Put("store/icons/澄岚 notes.png", "icon-bytes");
  Put("store/packages/notes.apk", "apk-bytes");
  const std::string base = Base();
  // Each path segment is percent-encoded on its own: the UTF-8 bytes of the Chinese name are
  // escaped, and the space becomes %20.
  const std::string icon_url = base + "/store/icons/%E6%BE%84%E5%B2%9A%20notes.png";

  const Answer home = Get("/api/app_home.php?type=0&page=1");
  // Only app 1 has a date; apps 2 and 3 tie without one, and the higher id comes first, giving
  // 1,3,2.
  ASSERT_EQ(Ids(home), "1,3,2");
  // A list entry renames views to "wes" as text and turns the icon path into a URL under the
  // server's base.
  EXPECT_EQ(
      home.body["list"][0],
      (json{{"name", "澄岚笔记"}, {"appid", "1"}, {"size", "1.2 MB"}, {"wes", "1024"}, {"img", icon_url}}));
  // Entry 1 is app 3, whose icon path climbs out of the content folder, so its picture is empty.
  EXPECT_EQ(home.body["list"][1]["img"], "");

  struct Case {
    const char* appid;
    json details;
    std::string link;
  };
  // Details rename author to "mem" and views to "wes", and put the first two pictures in "img" and
  // "img2". Members the catalogue lacks become "" or "0", while a missing second picture becomes
  // base + "/". Absolute http and https URLs pass through unchanged. Paths that leave the folder
  // or are absolute file paths give "", both in details and in the link.
  const Case cases[] = {
      {"1",
       {{"name", "澄岚笔记"},
        {"mem", "Bridgewick"},
        {"wes", "1024"},
        {"size", "1.2 MB"},
        {"content", "适配 Android 5.0 及以上\n-------\n一个示例应用。"},
        {"icon", icon_url},
        {"img", base + "/store/pictures/notes-1.png"},
        {"img2", base + "/store/pictures/notes-2.png"}},
       base + "/store/packages/notes.apk"},
      {"2",
       {{"name", "Remote"},
        {"mem", ""},
        {"wes", "0"},
        {"size", ""},
        {"content", ""},
        {"icon", "https://cdn.example.org/a.png"},
        {"img", base + "/store/pictures/one.png"},
        {"img2", base + "/"}},
       "http://dl.example.org/x.apk"},
      {"3",
       {{"name", "Hostile"},
        {"mem", ""},
        {"wes", "0"},
        {"size", ""},
        {"content", ""},
        {"icon", ""},
        {"img", ""},
        {"img2", base + "/"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appid);
    // Both routes take the app id as a form body in a POST.
    const Answer details = Post("/api/app_tali.php", std::string("appid=") + c.appid);
    EXPECT_EQ(details.status, 200);
    EXPECT_EQ(details.type, "application/json; charset=utf-8");
    EXPECT_EQ(details.body, c.details);
    const Answer down = Post("/api/down.php", std::string("appid=") + c.appid);
    EXPECT_EQ(down.status, 200);
    EXPECT_EQ(down.body, (json{{"link", c.link}}));
  }

  // The URLs the answers give are the ones the content folder serves.
  for (const std::string& url : {icon_url, base + "/store/packages/notes.apk"}) {
    // Removing the base leaves the path, since the client already points at the server.
    auto res = Client().Get(url.substr(base.size()).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << url;
  }
}

TEST_F(StoreRoutes, DetailsAndLinksRefuseUnknownAndMalformedIds) {
  PutCatalogue({App(1, "One", {{"package", "store/one.apk"}})});
  struct Case {
    std::string body;
    const char* content_type;
    int status;
  };
  // Only a plain positive decimal id is found, and leading zeros are allowed. A sign, a space,
  // trailing letters, an empty or missing value, zero, or too many digits all answer 404. The
  // Content-Type of the request is ignored. 18446744073709551617 is 2^64 + 1, which equals 1 once
  // wrapped to 64 bits, yet it must still answer 404.
  const Case cases[] = {
      {"appid=1", "application/x-www-form-urlencoded", 200},
      {"appid=1", "", 200},  // no Content-Type at all
      {"appid=1", "text/plain", 200},
      {"appid=01", "application/x-www-form-urlencoded", 200},
      {"appid=9", "application/x-www-form-urlencoded", 404},
      {"appid=1abc", "application/x-www-form-urlencoded", 404},
      {"appid=1abc", "", 404},
      {"appid=", "application/x-www-form-urlencoded", 404},
      {"", "application/x-www-form-urlencoded", 404},
      {"appid=0", "application/x-www-form-urlencoded", 404},
      {"appid=-1", "application/x-www-form-urlencoded", 404},
      {"appid=%2B1", "application/x-www-form-urlencoded", 404},
      {"appid=%201", "application/x-www-form-urlencoded", 404},
      {"appid=18446744073709551617", "application/x-www-form-urlencoded", 404},
      {"appid=99999999999999999999999999", "", 404},
      {"other=1", "application/x-www-form-urlencoded", 404},
  };
  for (const Case& c : cases) {
    // Details and download share these id rules, so each case runs against both routes.
    for (const char* route : {"/api/app_tali.php", "/api/down.php"}) {
      SCOPED_TRACE(std::string(route) + " " + c.body + " [" + c.content_type + "]");
      const Answer answer = Post(route, c.body, c.content_type);
      EXPECT_EQ(answer.status, c.status);
      EXPECT_EQ(answer.type, "application/json; charset=utf-8");
      if (c.status == 404) {
        EXPECT_EQ(answer.body, (json{{"code", 404}}));
      } else {
        // A found id is checked only by the member each route must have.
        EXPECT_TRUE(answer.body.contains(route == std::string("/api/down.php") ? "link" : "name"));
      }
    }
  }
}

TEST_F(StoreRoutes, BannersAreCutAtTenWithTextMembers) {
  json banners = json::array();
  banners.push_back({{"id", 1}, {"img", "store/banners/welcome 1.png"}});
  // Ids 1 and 3 through 14 are kept, 13 in all, and the cut at ten leaves 1, 3 and 4 through 11,
  // so list[9] carries id "11".
  banners.push_back({{"id", "2"}, {"img", "store/banners/no-id.png"}});  // an id that is no number: skipped
  banners.push_back({{"id", 3}, {"img", "../escape.png"}});
  for (int id = 4; id <= 14; ++id) banners.push_back({{"id", id}, {"img", "store/banners/b.png"}});
  PutCatalogue({}, banners);
  // The banner route is a POST whose form body names the list type and page.
  const Answer answer = Post("/api/wrie.php", "type=1&page=1");
  ASSERT_EQ(answer.status, 200);
  const json& list = answer.body["list"];
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0], (json{{"img", Base() + "/store/banners/welcome%201.png"}, {"id", "1"}}));
  // Banner 3's picture climbs out of the folder, so its URL is empty while the entry stays.
  EXPECT_EQ(list[1], (json{{"img", ""}, {"id", "3"}}));
  EXPECT_EQ(list[9]["id"], "11");
}

TEST_F(StoreRoutes, ExtensionCatalogueGetsTheBaseUrlAndTheBaseRefusesHostileHosts) {
  // The extension catalogue answers 404 while the file does not exist.
  EXPECT_EQ(Client().Get("/Addon/Source.json")->status, 404);

  // Each whole "{{base}}" is replaced, twice in b, and the cut-off token in c stays as written.
  Put("Addon/Source.json", R"({"a":"{{base}}/Addon/Packages/x.7z","b":"{{base}}{{base}}","c":"{{bas"})");
  auto res = Client().Get("/Addon/Source.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
  const std::string base = Base();
  EXPECT_EQ(res->body,
            R"({"a":")" + base + R"(/Addon/Packages/x.7z","b":")" + base + base + R"(","c":"{{bas"})");

  // With the file holding only the token, the answer body is exactly the base URL used.
  Put("Addon/Source.json", "{{base}}");
  PutCatalogue({App(1, "One", {{"icon", "i.png"}})});
  struct Case {
    std::string host;
    std::string base;  // empty: the server's own address
  };
  // A Host header of up to 255 characters made of allowed characters becomes the base, with IPv6
  // brackets kept. A longer header, or one with quotes, spaces, slashes, '@', backslashes or
  // non-ASCII text, falls back to the server's own address.
  const Case cases[] = {
      {"store.example:8080", "http://store.example:8080"},
      {"[::1]:8080", "http://[::1]:8080"},
      {std::string(255, 'a'), "http://" + std::string(255, 'a')},
      {std::string(256, 'a'), ""},
      {"evil\"host", ""},
      {"a b", ""},
      {"a/b", ""},
      {"user@host", ""},
      {"host\\x", ""},
      {"中文.example", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string expected = c.base.empty() ? base : c.base;
    auto source = Client().Get("/Addon/Source.json", {{"Host", c.host}});
    ASSERT_TRUE(source);
    EXPECT_EQ(source->body, expected);
    // The same base reaches catalogue picture URLs, so icon "i.png" becomes base + "/i.png".
    const Answer home = Get("/api/app_home.php?type=0", {{"Host", c.host}});
    ASSERT_EQ(Ids(home), "1");
    EXPECT_EQ(home.body["list"][0]["img"], expected + "/i.png");
  }

  // Without a Host header the base comes from the configured host and the given port: an IPv6 host
  // is bracketed, and an invalid host falls back to 127.0.0.1.
  ServerOptions options;
  options.host = "::1";
  EXPECT_EQ(StoreBaseUrl("", options, 9000), "http://[::1]:9000");
  options.host = "bad\"host";
  EXPECT_EQ(StoreBaseUrl("", options, 9000), "http://127.0.0.1:9000");
}

TEST(StoreContentUrl, EncodesSegmentsAndRefusesPathsThatCouldLeaveTheFolder) {
  const std::string base = "http://h:1";
  const std::pair<std::string, std::string> cases[] = {
      {"store/a.png", base + "/store/a.png"},
      {"store/中 文#?&.png", base + "/store/%E4%B8%AD%20%E6%96%87%23%3F%26.png"},
      {"a~b_c-d.e", base + "/a~b_c-d.e"},
      {"%2e%2e/x", base + "/%252e%252e/x"},  // a literal folder name, not a way up
      {"http://other/x y", "http://other/x y"},
      {"https://other/x", "https://other/x"},
      {"HTTP://other/x", ""},
      {"", ""},
      {"/etc/passwd", ""},
      {"../x", ""},
      {"store/../../x", ""},
      {"store/..", ""},
      {"./x", ""},
      {"store/./x", ""},
      {"store//x", ""},
      {"store/", ""},
      {"store\\..\\x", ""},
      {"C:/x", ""},
      {"store/a:b", ""},
      {std::string("store/a\0b", 9), ""},
  };
  for (const auto& [path, url] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(StoreContentUrl(base, path), url);
  }
}

TEST_F(StoreRoutes, FaultyCataloguesGiveEmptyListsAndEditsShowWithoutRestart) {
  struct Case {
    const char* what;
    std::string catalogue;  // empty: no file
    const char* ids;
    const char* name_of_1;  // nullptr: details of 1 answer 404
  };
  // Every faulty file gives empty lists and a 404 for id 1. Among the bad entries, the ones kept
  // have a positive integer appid and a non-empty name, and the first of two entries with the same
  // id wins, which leaves 1 ("first") and 5. App 5's wrongly typed members fall back to defaults.
  const Case cases[] = {
      {"missing", "", "", nullptr},
      {"truncated", R"({"apps":[{"appid":1,"name":"One"})", "", nullptr},
      {"not an object", "[]", "", nullptr},
      {"apps not a list", R"({"apps":{"appid":1,"name":"One"}})", "", nullptr},
      {"bad UTF-8", "{\"apps\":[{\"appid\":1,\"name\":\"One\xff\"}]}", "", nullptr},
      {"valid", R"({"apps":[{"appid":1,"name":"One"}]})", "1", "One"},
      {"bad entries",
       R"({"apps":["x",{"appid":0,"name":"zero"},{"appid":-3,"name":"negative"},{"appid":"7","name":"text"},
          {"appid":1.5,"name":"fraction"},{"name":"no id"},{"appid":2},{"appid":6,"name":""},
          {"appid":18446744073709551615,"name":"huge"},{"appid":1,"name":"first"},{"appid":1,"name":"again"},
          {"appid":5,"name":"odd members","views":"many","pictures":"x","icon":7,"size":null}]})",
       "1,5", "first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a file that does not exist is no error, so the "missing" case simply has no file.
    // Each later Put takes effect on the next request.
    fs::remove(root() + "/store/catalogue.json");
    if (!c.catalogue.empty()) Put("store/catalogue.json", c.catalogue);
    EXPECT_EQ(Ids(Get("/api/app.php?type=0&page=1")), c.ids);
    EXPECT_EQ(Ids(Get("/api/app_home.php?type=1&page=1")), c.ids);
    const Answer details = Post("/api/app_tali.php", "appid=1");
    if (c.name_of_1 == nullptr) {
      EXPECT_EQ(details.status, 404);
    } else {
      EXPECT_EQ(details.status, 200);
      EXPECT_EQ(details.body["name"], c.name_of_1);
    }
  }
  // App 5 comes from the last catalogue written in the loop, which is still on disk.
  const Answer odd = Post("/api/app_tali.php", "appid=5");
  EXPECT_EQ(odd.body["wes"], "0");
  EXPECT_EQ(odd.body["icon"], "");
  EXPECT_EQ(odd.body["img"], "");

  // A catalogue that is a link to a file outside the content folder is not read.
  Put("../outside.json", R"({"apps":[{"appid":1,"name":"Outside"}]})");
  fs::remove(root() + "/store/catalogue.json");
  // The catalogue becomes a symlink pointing out of the folder, and the server then lists nothing.
  fs::create_symlink(server_.ContentPath("../outside.json"), root() + "/store/catalogue.json");
  EXPECT_EQ(Ids(Get("/api/app.php?type=0&page=1")), "");
}

}  // namespace
}  // namespace bw::server
