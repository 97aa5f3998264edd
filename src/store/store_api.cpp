/*
 * Builds the store server's requests and reads its JSON answers. The request builders trim the
 * base with Base and percent-encode user text. Every parser goes through ParseAnswer, which resets
 * a JsonDocument, applies kMaxAnswerBytes and kMaxAnswerDepth and reports a refusal; the parsers
 * then read members by path text such as "list[3].name". The remaining helpers derive list text,
 * content parts, cache file names, host marks and random picks.
 */
#include "store/store_api.h"

#include <algorithm>
#include <random>

#include "core/encoding.h"
#include "core/text.h"
#include "net/json_document.h"

namespace bw::store {
namespace {

std::string Base(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

StoreRequest Get(std::string url) { return StoreRequest{std::move(url), false, {}}; }
StoreRequest Post(std::string url, std::string body) {
  return StoreRequest{std::move(url), true, std::move(body)};
}

// An outside number read as a whole number; 0 for anything that is not one.
long AppId(const std::string& text) {
  // Negative, zero and non-numeric text all become 0, which the pages' item handlers ignore.
  const long value = core::LeadingInteger(text);
  return value > 0 ? value : 0;
}

std::string Member(const net::JsonDocument& json, const char* list, size_t index, const char* name) {
  // Builds a path such as "list[2].appid" for GetText.
  return json.GetText(std::string(list) + "[" + std::to_string(index) + "]." + name, true);
}

// "list" must be an array of objects: an object named "list" or an element that holds nothing is no entry.
bool IsEntry(const net::JsonDocument& json, size_t index) {
  return json.GetCount("list[" + std::to_string(index) + "]") > 0;
}

bool ParseAnswer(std::string_view answer, net::JsonDocument& json, AnswerRefusal* refusal = nullptr) {
  // Resetting and setting the limits before Parse means a reused document keeps nothing of an
  // earlier answer, and the bounds apply to this one.
  json.Reset();
  json.SetLimits({kMaxAnswerBytes, kMaxAnswerDepth});
  net::JsonError error;
  // An empty answer, such as a failed fetch, is not parsed and gives false.
  const bool parsed = !answer.empty() && json.Parse(answer, 0, &error);
  // The refusal is written whether or not parsing succeeded; only the two bound errors map to a
  // refusal, and any other outcome maps to kNone.
  if (refusal != nullptr) {
    *refusal = error.code == net::kJsonTooLarge  ? AnswerRefusal::kTooLarge
               : error.code == net::kJsonTooDeep ? AnswerRefusal::kTooDeep
                                                 : AnswerRefusal::kNone;
  }
  return parsed;
}

size_t ListLength(const net::JsonDocument& json, size_t capacity) {
  const int count = json.GetCount("list");
  // A count of zero or below gives no entries.
  if (count <= 0) return 0;
  // The count is capped at capacity: 1200 entries with kAllAppsCapacity give 999.
  return std::min(static_cast<size_t>(count), capacity);
}

}  // namespace

const std::vector<std::string>& StoreCategories() {
  // Built on the first call and kept; the texts go to the server exactly as written, so editing
  // one changes what is asked for.
  static const std::vector<std::string> categories = {
      "社交通讯", "游戏娱乐", "视频播放", "音乐播放", "新闻资讯", "生活服务", "时尚购物",
      "金融理财", "效率办公", "实用工具", "运动健康", "图书阅读", "摄影摄像", "学习教育",
      "旅行交通", "系统工具", "个性主题", "其他软件", "进阶搞机"};
  return categories;
}

StoreRequest HomeListRequest(std::string_view base, int type) {
  return Get(Base(base) + "/api/app_home.php?type=" + std::to_string(type) + "&page=1");
}
StoreRequest BannerRequest(std::string_view base) {
  return Post(Base(base) + "/api/wrie.php", "type=1&page=1");
}
StoreRequest AllAppsRequest(std::string_view base) { return Get(Base(base) + "/api/app.php?type=0&page=1"); }
StoreRequest SearchRequest(std::string_view base, std::string_view keyword) {
  return Get(Base(base) + "/api/app.php?type=search&content=" + PercentEncode(keyword));
}
StoreRequest CategoryRequest(std::string_view default_base, std::string_view category) {
  // Categories are asked of the default base, not of the configured base.
  return Get(Base(default_base) + "/api/search_pro.php?content=" + PercentEncode(category));
}
StoreRequest DetailsRequest(std::string_view base, long app_id) {
  return Post(Base(base) + "/api/app_tali.php", "appid=" + std::to_string(app_id));
}
StoreRequest DownloadLinkRequest(std::string_view base, long app_id) {
  return Post(Base(base) + "/api/down.php", "appid=" + std::to_string(app_id));
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Unreserved characters pass through unchanged; the comparison is unsigned, so UTF-8 bytes
    // above 0x7F are encoded.
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += c;
    } else {
      out += '%';
      // Each byte becomes two hex digits: a space (0x20) gives "%20" and the byte 0xE4 gives
      // "%E4".
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string RefusalText(AnswerRefusal refusal) {
  switch (refusal) {
    case AnswerRefusal::kTooLarge:
      // The shift turns bytes into whole megabytes, so kMaxAnswerBytes gives 4.
      return "应用商店的回答超过 " + std::to_string(kMaxAnswerBytes >> 20) + " MB，已拒绝读取";
    case AnswerRefusal::kTooDeep:
      return "应用商店的回答嵌套超过 " + std::to_string(kMaxAnswerDepth) + " 层，已拒绝读取";
    case AnswerRefusal::kNone:
      break;
  }
  return {};
}

std::vector<StoreEntry> ParseStoreList(std::string_view answer, size_t capacity, AnswerRefusal* refusal) {
  net::JsonDocument json;
  std::vector<StoreEntry> entries;
  if (!ParseAnswer(answer, json, refusal)) return entries;
  const size_t count = ListLength(json, capacity);
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Skipped elements still use up capacity, because count was fixed before the loop began.
    if (!IsEntry(json, i)) continue;
    StoreEntry entry;
    entry.name = Member(json, "list", i, "name");
    entry.app_id = AppId(Member(json, "list", i, "appid"));
    entry.size = Member(json, "list", i, "size");
    entry.views = Member(json, "list", i, "wes");
    entry.icon_url = Member(json, "list", i, "img");
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<BannerEntry> ParseBanners(std::string_view answer) {
  net::JsonDocument json;
  std::vector<BannerEntry> banners;
  if (!ParseAnswer(answer, json)) return banners;
  const size_t count = ListLength(json, kBannerCapacity);
  for (size_t i = 0; i < count; ++i) {
    if (!IsEntry(json, i)) continue;
    // Banner ids take LeadingInteger directly, without AppId's mapping of non-positive values to
    // 0.
    banners.push_back({Member(json, "list", i, "img"), core::LeadingInteger(Member(json, "list", i, "id"))});
  }
  return banners;
}

AppDetails ParseAppDetails(std::string_view answer, AnswerRefusal* refusal) {
  net::JsonDocument json;
  AppDetails details;
  if (!ParseAnswer(answer, json, refusal)) return details;
  // Detail members are read from the root object, not from under "list".
  details.name = json.GetText("name", true);
  details.author = json.GetText("mem", true);
  details.views = json.GetText("wes", true);
  details.size = json.GetText("size", true);
  details.content = json.GetText("content", true);
  details.icon_url = json.GetText("icon", true);
  details.picture_url = json.GetText("img", true);
  details.picture2_url = json.GetText("img2", true);
  return details;
}

std::string ParseDownloadLink(std::string_view answer) {
  net::JsonDocument json;
  if (!ParseAnswer(answer, json)) return {};
  return json.GetText("link", true);
}

std::string ListItemText(const StoreEntry& entry) {
  return entry.name + "\n" + entry.views + "次浏览   " + entry.size;
}

std::string AuthorLine(const AppDetails& details) {
  return details.author + "    " + details.views + "次浏览   " + details.size;
}

ContentParts SplitContent(std::string_view content) {
  static constexpr std::string_view kRule = "-------";
  const size_t first = content.find(kRule);
  // The condition first > 0 also sends content that begins with the rule into the no-note branch.
  if (first != std::string_view::npos && first > 0) {
    const size_t last = content.rfind(kRule);
    // The summary follows the last rule: "a-------b-------c" gives the note "a" and the summary
    // "c".
    return {std::string(content.substr(0, first)), std::string(content.substr(last + kRule.size()))};
  }
  return {"暂无适配信息", std::string(content)};
}

std::string CacheFileName(std::string_view url) {
  const size_t cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  const size_t slash = url.rfind('/');
  std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || !core::IsValidUtf8(name)) return {};
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return {};
  }
  if (name.size() > 200) return {};
  return std::string(name);
}

bool HasSecondPicture(std::string_view picture2_url, std::string_view host_mark) {
  // Without a mark, any non-empty img2 counts.
  if (host_mark.empty()) return !picture2_url.empty();
  const size_t at = picture2_url.rfind(host_mark);
  return at != std::string_view::npos && at + host_mark.size() < picture2_url.size();
}

bool HasSecondPicture(std::string_view picture2_url, const std::vector<std::string>& host_marks) {
  return std::any_of(host_marks.begin(), host_marks.end(), [&](const std::string& mark) {
    // Empty marks are skipped here, so an empty entry in the list does not make every non-empty
    // img2 a match.
    return !mark.empty() && HasSecondPicture(picture2_url, mark);
  });
}

std::string HostMark(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  url.remove_prefix(scheme + 3);
  // Stops at the first path, query or fragment character, which keeps the host and port.
  url = url.substr(0, url.find_first_of("/?#"));
  const size_t at = url.rfind('@');
  if (at != std::string_view::npos) url.remove_prefix(at + 1);
  return url.empty() ? std::string() : std::string(url) + "/";
}

long RandomAppId() {
  // Each thread has its own engine, seeded once from random_device, so concurrent callers never
  // share engine state.
  static thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<long>(kRandomPickFirst, kRandomPickLast)(engine);
}

}  // namespace bw::store
