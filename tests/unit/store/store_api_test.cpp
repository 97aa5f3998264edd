/*
 * Checks the client side of the store protocol. Request builders give each endpoint its URL,
 * method and form body, and parsers read the JSON answers into entries, banners, details and a
 * download link. Every list is cut at its capacity, and answers above a byte or nesting limit are
 * refused before parsing, with the reason reported. Helpers for the interface are also checked:
 * display text, content splitting, cache file names, host marks, random ids and the category list.
 */
#include "store/store_api.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fixtures/store_answers.h"

namespace bw::store {
namespace {

std::string ListOf(int count) { return bw::testing::StoreListAnswer(count); }

TEST(StoreRequests, NameTheEndpointsTheServerServes) {
  // A trailing slash on the base is not doubled. List requests are GETs with no body, while
  // banners, details and download links are POSTs with a form body.
  EXPECT_EQ(HomeListRequest("http://s", 0),
            (StoreRequest{"http://s/api/app_home.php?type=0&page=1", false, ""}));
  EXPECT_EQ(HomeListRequest("http://s/", 1),
            (StoreRequest{"http://s/api/app_home.php?type=1&page=1", false, ""}));
  EXPECT_EQ(BannerRequest("http://s"), (StoreRequest{"http://s/api/wrie.php", true, "type=1&page=1"}));
  EXPECT_EQ(AllAppsRequest("http://s"), (StoreRequest{"http://s/api/app.php?type=0&page=1", false, ""}));
  EXPECT_EQ(DetailsRequest("http://s", 42), (StoreRequest{"http://s/api/app_tali.php", true, "appid=42"}));
  EXPECT_EQ(DownloadLinkRequest("http://s", 7), (StoreRequest{"http://s/api/down.php", true, "appid=7"}));
}

TEST(StoreRequests, EncodeKeywordAndCategorySoTheyStayOneValue) {
  struct Case {
    const char* keyword;
    const char* query;
  };
  // Every byte except unreserved ones is escaped, including '%' itself, so "&type=0" cannot add a
  // second parameter.
  const Case cases[] = {
      {"qq", "qq"},
      {"a&type=0", "a%26type%3D0"},
      {"微信", "%E5%BE%AE%E4%BF%A1"},
      {"a b#c/d?", "a%20b%23c%2Fd%3F"},
      {"50%", "50%25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    EXPECT_EQ(SearchRequest("http://s", c.keyword).url,
              std::string("http://s/api/app.php?type=search&content=") + c.query);
    EXPECT_EQ(CategoryRequest("http://d", c.keyword).url,
              std::string("http://d/api/search_pro.php?content=") + c.query);
  }
}

TEST(StoreLists, ReadEveryMemberAsText) {
  const std::string answer =
      R"({"list":[{"name":"\u5fae\u4fe1","appid":"12","size":"200MB","wes":"99","img":"http://p/a/icon.png"},)"
      R"({"name":"B","appid":3,"size":"1KB","wes":"0","img":""}]})";
  // appid is read from text or from a number; the other members are kept as text.
  const std::vector<StoreEntry> entries = ParseStoreList(answer, kHomeListCapacity);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (StoreEntry{"微信", 12, "200MB", "99", "http://p/a/icon.png"}));
  EXPECT_EQ(entries[1].app_id, 3);
  // The item text is the name, a newline, the views with "次浏览", three spaces, then the size.
  EXPECT_EQ(ListItemText(entries[0]), "微信\n99次浏览   200MB");
}

TEST(StoreLists, CutAtTheCapacity) {
  const std::string big = ListOf(5000);
  // Capacities are 20 for the home list, 99 for search and 999 for all apps; a shorter list is
  // read whole.
  EXPECT_EQ(ParseStoreList(big, kHomeListCapacity).size(), 20u);
  EXPECT_EQ(ParseStoreList(big, kSearchCapacity).size(), 99u);
  EXPECT_EQ(ParseStoreList(big, kAllAppsCapacity).size(), 999u);
  EXPECT_EQ(ParseStoreList(ListOf(3), kAllAppsCapacity).size(), 3u);
  std::string banners = R"({"list":[)";
  for (int i = 0; i < 50; ++i) banners += std::string(i ? "," : "") + R"({"img":"http://p/n.png","id":1})";
  EXPECT_EQ(ParseBanners(banners + "]}").size(), kBannerCapacity);
}

TEST(StoreLists, MalformedAnswersGiveNothingAndNeverCrash) {
  const std::string truncated = ListOf(5).substr(0, 60);
  // 100000 opening brackets must yield nothing without exhausting the stack.
  const std::string deep = std::string(100000, '[');
  for (const std::string& answer : {std::string(), std::string("<html>502 Bad Gateway</html>"),
                                    std::string(R"({"list":"no"})"), std::string(R"({"list":{"name":"x"}})"),
                                    std::string(R"([1,2,3])"), deep, std::string("\0\0\xff", 3)}) {
    EXPECT_TRUE(ParseStoreList(answer, kAllAppsCapacity).empty()) << answer.substr(0, 40);
    EXPECT_TRUE(ParseBanners(answer).empty());
    EXPECT_TRUE(ParseAppDetails(answer).name.empty());
  }
  // A cut-off answer keeps what was read before the cut, never more than was sent.
  EXPECT_LE(ParseStoreList(truncated, kAllAppsCapacity).size(), 1u);
  // An app id that is not a number reads as 0, a negative one too.
  EXPECT_EQ(ParseStoreList(R"({"list":[{"appid":"x1"},{"appid":"-4"}]})", 20)[1].app_id, 0);
}

TEST(StoreLists, LongOrDeepAnswersAreRefusedUnreadAndSaySo) {
  // Nesting n containers deep inside the list's first entry (the answer and the list count two more).
  const auto nested = [](size_t n) {
    // The entry object sits at depth 3, so n brackets reach depth n + 3: kMaxAnswerDepth - 3 lands
    // exactly on the limit, and one more is refused.
    return R"({"list":[{"name":"A","appid":"1","x":)" + std::string(n, '[') + std::string(n, ']') + "}]}";
  };
  struct Case {
    const char* name;
    std::string answer;
    AnswerRefusal refusal;
    size_t entries;
  };
  const Case cases[] = {
      {"a full list of real entries", ListOf(static_cast<int>(kAllAppsCapacity)), AnswerRefusal::kNone, 999},
      {"nesting at the limit", nested(kMaxAnswerDepth - 3), AnswerRefusal::kNone, 1},
      {"one level deeper", nested(kMaxAnswerDepth - 2), AnswerRefusal::kTooDeep, 0},
      {"deep within the size", std::string(1u << 20, '['), AnswerRefusal::kTooDeep, 0},
      {"60 MB deeply nested", std::string(60u << 20, '['), AnswerRefusal::kTooLarge, 0},
      {"a byte past the size", ListOf(1) + std::string(kMaxAnswerBytes - ListOf(1).size() + 1, ' '),
       AnswerRefusal::kTooLarge, 0},
      {"at the size", ListOf(1) + std::string(kMaxAnswerBytes - ListOf(1).size(), ' '), AnswerRefusal::kNone,
       1},
      {"malformed is no refusal", "<html>", AnswerRefusal::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Presetting kTooLarge shows that the parser writes kNone itself rather than leaving the value
    // untouched.
    AnswerRefusal refusal = AnswerRefusal::kTooLarge;
    EXPECT_EQ(ParseStoreList(c.answer, kAllAppsCapacity, &refusal).size(), c.entries);
    EXPECT_EQ(refusal, c.refusal);
    refusal = AnswerRefusal::kTooLarge;
    ParseAppDetails(c.answer, &refusal);
    EXPECT_EQ(refusal, c.refusal);
  }
  EXPECT_EQ(RefusalText(AnswerRefusal::kNone), "");
  EXPECT_EQ(RefusalText(AnswerRefusal::kTooLarge), "应用商店的回答超过 4 MB，已拒绝读取");
  EXPECT_EQ(RefusalText(AnswerRefusal::kTooDeep), "应用商店的回答嵌套超过 32 层，已拒绝读取");
}

TEST(StoreLists, BannersReadPictureAndId) {
  const std::vector<BannerEntry> banners =
      ParseBanners(R"({"list":[{"img":"http://p/n/1.png","id":"5"},{"img":"http://p/n/2.png","id":6}]})");
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[1], (BannerEntry{"http://p/n/2.png", 6}));
}

TEST(StoreDetails, ReadTheAnswerAndSplitTheContent) {
  const AppDetails details = ParseAppDetails(
      R"({"name":"A","mem":"Me","wes":"7","size":"3MB","content":"Android 8+-------\nabout","icon":"i","img":"p1","img2":"p2"})");
  EXPECT_EQ(details.name, "A");
  // The author line is the author, four spaces, the views with "次浏览", three spaces, then the size.
  EXPECT_EQ(AuthorLine(details), "Me    7次浏览   3MB");
  EXPECT_EQ(details.picture2_url, "p2");
  struct Case {
    const char* content;
    const char* note;
    const char* summary;
  };
  // The note is the text before the first "-------" and the summary the text after the last one.
  // Without a rule, or with one at the very start, the note is a fixed placeholder and the summary
  // is the whole content.
  const Case cases[] = {
      {"Android 8+-------about", "Android 8+", "about"},
      {"note-------middle-------last", "note", "last"},
      {"just a summary", "暂无适配信息", "just a summary"},
      {"-------starts with rule", "暂无适配信息", "-------starts with rule"},
      {"", "暂无适配信息", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const ContentParts parts = SplitContent(c.content);
    EXPECT_EQ(parts.note, c.note);
    EXPECT_EQ(parts.summary, c.summary);
  }
  EXPECT_EQ(ParseDownloadLink(R"({"link":"http://d/a.apk"})"), "http://d/a.apk");
  // An answer without "link" gives an empty link.
  EXPECT_EQ(ParseDownloadLink("{}"), "");
}

TEST(StoreNames, CacheFileNamesArePlainNames) {
  struct Case {
    const char* url;
    const char* name;
  };
  // The name is the last path segment once the query and fragment are dropped. Empty, "." and ".."
  // names, backslashes and newlines give "".
  const Case cases[] = {
      {"http://p/a/b/icon.png", "icon.png"},
      {"http://p/icon.png?v=3#x", "icon.png"},
      {"http://p/dir/", ""},
      {"http://p/..", ""},
      {"http://p/.", ""},
      {"http://p/a/..\\..\\evil.png", ""},
      {"", ""},
      {"http://p/\"quoted\".png", "\"quoted\".png"},
      {"http://p/名字.png", "名字.png"},
      {"http://p/x\ny.png", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(CacheFileName(c.url), c.name);
  }
}

TEST(StoreNames, SecondPictureOnlyAfterTheHostMark) {
  // True only when something follows the mark in the URL; a mark can be one string or a list of
  // them.
  EXPECT_TRUE(HasSecondPicture("http://pic.example.org/a.png", "example.org/"));
  EXPECT_FALSE(HasSecondPicture("http://pic.example.org/", "example.org/"));
  EXPECT_FALSE(HasSecondPicture("http://other.host/a.png", "example.org/"));
  EXPECT_FALSE(HasSecondPicture("", "example.org/"));
  // A store on its own route serves its pictures itself; its "host only" form still means none.
  const std::vector<std::string> marks = {"example.org/", HostMark("http://127.0.0.1:8080")};
  EXPECT_TRUE(HasSecondPicture("http://127.0.0.1:8080/store/b.png", marks));
  EXPECT_TRUE(HasSecondPicture("http://pic.example.org/b.png", marks));
  EXPECT_FALSE(HasSecondPicture("http://127.0.0.1:8080/", marks));
  EXPECT_FALSE(HasSecondPicture("http://127.0.0.1:9999/b.png", marks));
  // An empty mark never matches.
  EXPECT_FALSE(HasSecondPicture("http://pic.example.org/b.png", std::vector<std::string>{""}));
}

TEST(StoreNames, HostMarkIsTheHostAndPortOfAUrl) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080/"},
      {"https://store.example.org/api/x.php?y=1", "store.example.org/"},
      {"http://user@host.example/", "host.example/"},
      {"http://[::1]:80/a", "[::1]:80/"},
      {"no scheme", ""},
      {"http://", ""},
  };
  for (const auto& [url, mark] : cases) EXPECT_EQ(HostMark(url), mark) << url;
}

TEST(StoreRandomPick, DrawsEveryNumberFromOneTo300) {
  std::set<long> seen;
  // Stops once all 300 ids have been seen; 200000 draws is the most it will try before the count
  // check fails.
  for (int i = 0; i < 200000 && seen.size() < 300; ++i) {
    const long id = RandomAppId();
    ASSERT_GE(id, 1);
    ASSERT_LE(id, 300);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 300u);
}

TEST(StoreCategoriesList, HoldsTheNineteenInOrder) {
  // There are 19 categories, and their order is fixed, first and last included.
  ASSERT_EQ(StoreCategories().size(), 19u);
  EXPECT_EQ(StoreCategories().front(), "社交通讯");
  EXPECT_EQ(StoreCategories().back(), "进阶搞机");
}

}  // namespace
}  // namespace bw::store
