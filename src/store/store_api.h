// The app store's requests and answers: where each list, detail and download link is asked for, and what the
// answers hold. Answers are outside input: a malformed answer gives nothing, lists are cut at their capacity.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bw::store {

// The most entries one fill takes, per list.
inline constexpr size_t kHomeListCapacity = 20;  // recently updated, most viewed
inline constexpr size_t kBannerCapacity = 10;
inline constexpr size_t kAllAppsCapacity = 999;  // all apps, a category
inline constexpr size_t kSearchCapacity = 99;

// The 19 categories, in the order the selector lists them; their texts are sent as the category name.
const std::vector<std::string>& StoreCategories();

// One request to the store server: a GET of url, or a POST of body to url.
struct StoreRequest {
  std::string url;
  bool post = false;
  std::string body;

  bool operator==(const StoreRequest&) const = default;
};

// base: the store's base URL without a trailing "/" (one is dropped when given).
StoreRequest HomeListRequest(std::string_view base, int type);  // 0 recently updated, 1 most viewed
StoreRequest BannerRequest(std::string_view base);
StoreRequest AllAppsRequest(std::string_view base);
// keyword and category are percent-encoded, so "&", "#" or spaces reach the server as part of the value.
StoreRequest SearchRequest(std::string_view base, std::string_view keyword);
StoreRequest CategoryRequest(std::string_view default_base, std::string_view category);
StoreRequest DetailsRequest(std::string_view base, long app_id);
StoreRequest DownloadLinkRequest(std::string_view base, long app_id);

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as %XX.
std::string PercentEncode(std::string_view text);

struct StoreEntry {
  std::string name;
  long app_id = 0;
  std::string size;
  std::string views;  // "wes"
  std::string icon_url;

  bool operator==(const StoreEntry&) const = default;
};

struct BannerEntry {
  std::string picture_url;
  long id = 0;

  bool operator==(const BannerEntry&) const = default;
};

struct AppDetails {
  std::string name, author, views, size, content, icon_url, picture_url, picture2_url;
};

// The bounds of an answer: a longer or deeper one is refused unread (real answers, 999 apps included, stay
// far below both).
inline constexpr size_t kMaxAnswerBytes = size_t{4} << 20;
inline constexpr size_t kMaxAnswerDepth = 32;

// Why an answer that came gave nothing.
enum class AnswerRefusal { kNone, kTooLarge, kTooDeep };
// The line that tells the user; empty for kNone.
std::string RefusalText(AnswerRefusal refusal);

// The entries of a list answer ({"list": [...]}), at most capacity of them. Empty for a failed, malformed or
// refused answer; refusal (when given) tells whether it was refused for its size or depth.
std::vector<StoreEntry> ParseStoreList(std::string_view answer, size_t capacity,
                                       AnswerRefusal* refusal = nullptr);
std::vector<BannerEntry> ParseBanners(std::string_view answer);
AppDetails ParseAppDetails(std::string_view answer, AnswerRefusal* refusal = nullptr);
// The "link" member of the download answer; empty when missing.
std::string ParseDownloadLink(std::string_view answer);

// The list item's text: name, a line break, views + "次浏览   " + size.
std::string ListItemText(const StoreEntry& entry);
// The details page's author line: author, four spaces, views + "次浏览   " + size.
std::string AuthorLine(const AppDetails& details);

// The two texts of the details page from "content": the compatibility note (before the first "-------") and
// the summary (after the last one). Without a note: "暂无适配信息" and the whole content.
struct ContentParts {
  std::string note;
  std::string summary;
};
ContentParts SplitContent(std::string_view content);

// The part of a picture URL that names its cache file: the text after the last "/", without a query or
// fragment, reduced to a plain file name. Empty (nothing to cache or fetch) when that leaves no safe name:
// "", ".", "..", a "\", a control byte, or invalid UTF-8.
std::string CacheFileName(std::string_view url);

// Whether the second screenshot is shown: something follows the last picture-host mark in img2.
bool HasSecondPicture(std::string_view picture2_url, std::string_view host_mark);
// The same, for any of several marks (the picture host, and the store route's own host).
bool HasSecondPicture(std::string_view picture2_url, const std::vector<std::string>& host_marks);

// The host mark of a URL: its host (and port) followed by "/", as "127.0.0.1:8080/"; empty when the URL
// names no host.
std::string HostMark(std::string_view url);

// A whole number from 1 to 300 inclusive for the random pick, from a uniform source.
long RandomAppId();
inline constexpr long kRandomPickFirst = 1;
inline constexpr long kRandomPickLast = 300;

}  // namespace bw::store
