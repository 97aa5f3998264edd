/*
 * Answers the app store's JSON API and the extension catalogue from files in the content folder.
 * Each handler reads store/catalogue.json afresh through ReadCatalogue, which turns entries into
 * App and Banner values and drops malformed or duplicate ones. Handlers then filter and order
 * pointers into that local catalogue with AppsWhere, cut one page with AppList and send it with
 * AnswerJson. Every URL in an answer joins StoreBaseUrl, taken from the Host header or the
 * server's own address, with StoreContentUrl, which percent-encodes a relative catalogue path and
 * gives "" for one that could leave the folder.
 */
#include "store_routes.h"

#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>
#include <vector>

#include "content_routes.h"
#include "server_options.h"

namespace bw::server {
namespace {

using json = nlohmann::ordered_json;  // answers keep their members in the order the clients document them

constexpr const char* kJsonType = "application/json; charset=utf-8";
// Page sizes: the home lists, the full and category lists, and keyword search; AppList cuts pages
// with them.
constexpr std::size_t kHomePageSize = 20;
constexpr std::size_t kAllAppsPageSize = 999;
constexpr std::size_t kSearchPageSize = 99;
constexpr std::size_t kBannersAtMost = 10;
// FormValue does not parse a body larger than this and answers "" instead.
constexpr std::size_t kMaxFormBody = 8192;

// One catalogue entry as ReadApp fills it: appid is positive and unique within a catalogue, name
// is non-empty, missing or non-text text fields are "", and missing views are 0.
struct App {
  std::int64_t appid = 0;
  std::string name;
  std::string author;
  std::string size;
  std::int64_t views = 0;
  std::string updated;
  std::string category;
  std::string content;
  std::string icon;
  std::vector<std::string> pictures;  // at most two; "" stands for a value that is no text
  std::string package;
};

// id is any whole number that fits 64 bits, zero and negatives included; img is "" when absent or
// not text.
struct Banner {
  std::int64_t id = 0;
  std::string img;
};

struct Catalogue {
  std::vector<App> apps;
  std::vector<Banner> banners;
};

// Resolves request_path against root through ResolveContentPath and reads the whole file in
// binary; nullopt when no path is resolved or the file cannot be opened.
std::optional<std::string> ReadContentFile(const std::string& root, std::string_view request_path) {
  const std::optional<std::string> file = ResolveContentPath(root, request_path);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives "" both for a missing key and for a value that is not a string, so {"size": 5} gives "".
std::string TextMember(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only JSON integers count; floats, strings and missing keys give nullopt. The unsigned test comes
// first because is_number_integer is also true for unsigned values, and an unsigned value above
// INT64_MAX, such as 9223372036854775808, gives nullopt instead of turning negative.
std::optional<std::int64_t> WholeMember(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

std::optional<App> ReadApp(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  App app;
  const std::optional<std::int64_t> appid = WholeMember(entry, "appid");
  app.name = TextMember(entry, "name");
  // An appid of 0, of -3 or given as the text "12", or a missing or empty name, rejects the entry.
  if (!appid || *appid <= 0 || app.name.empty()) return std::nullopt;
  app.appid = *appid;
  app.author = TextMember(entry, "author");
  app.size = TextMember(entry, "size");
  app.views = WholeMember(entry, "views").value_or(0);
  app.updated = TextMember(entry, "updated");
  app.category = TextMember(entry, "category");
  app.content = TextMember(entry, "content");
  app.icon = TextMember(entry, "icon");
  app.package = TextMember(entry, "package");
  const auto pictures = entry.find("pictures");
  if (pictures != entry.end() && pictures->is_array()) {
    // Only the first two elements are kept, and a non-text element keeps its place as "", so index
    // 1 is always the second picture.
    for (std::size_t i = 0; i < pictures->size() && i < 2; ++i) {
      const json& picture = (*pictures)[i];
      app.pictures.push_back(picture.is_string() ? picture.get<std::string>() : std::string());
    }
  }
  return app;
}

// Read afresh on every request; anything malformed gives an empty catalogue or skips the entry.
Catalogue ReadCatalogue(const std::string& root) {
  Catalogue catalogue;
  const std::optional<std::string> text = ReadContentFile(root, "/store/catalogue.json");
  if (!text) return catalogue;
  // With exceptions off, invalid JSON yields a discarded value, which is not an object, so the
  // next line returns the empty catalogue.
  const json document = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return catalogue;
  const auto apps = document.find("apps");
  if (apps != document.end() && apps->is_array()) {
    // The first entry with a given appid wins and later ones are dropped, so FindApp's first match
    // is the only match.
    std::unordered_set<std::int64_t> seen;
    for (const json& entry : *apps) {
      std::optional<App> app = ReadApp(entry);
      if (app && seen.insert(app->appid).second) catalogue.apps.push_back(std::move(*app));
    }
  }
  const auto banners = document.find("banners");
  if (banners != document.end() && banners->is_array()) {
    for (const json& entry : *banners) {
      // Banners keep file order and are not deduplicated; an entry without a whole-number id is
      // skipped.
      if (!entry.is_object()) continue;
      const std::optional<std::int64_t> id = WholeMember(entry, "id");
      if (!id) continue;
      catalogue.banners.push_back(Banner{*id, TextMember(entry, "img")});
    }
  }
  return catalogue;
}

// Allows only letters, digits and the characters of host[:port] and bracketed IPv6. A Host header
// holding a space, quote, "/" or "@", or more than 255 bytes, fails, and StoreBaseUrl then uses
// the server's own address.
bool PlainHost(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
  });
}

// Splits on "/" and checks each segment: "a//b" fails on the empty middle, "a/" on the trailing
// empty segment, "a/../b" on "..", and "c:x" on ":".
bool SafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    // The explicit length 3 keeps the NUL in the set; built from the literal alone, the view would
    // end at that byte.
    if (segment.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

// Every byte outside the unreserved set becomes %XX in upper-case hex, so a space gives "%20" and
// the UTF-8 byte 0xC3 gives "%C3"; "/" is encoded too, which is why StoreContentUrl passes one
// segment at a time.
std::string PercentEncode(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : segment) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A page number as the client sends it; anything that is not a plain positive number is page 1, and a
// number too large to hold names a page past the end.
std::uint64_t PageNumber(const std::string& text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 1;
  std::uint64_t page = 0;
  for (const char c : text) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Stops before page * 10 + digit could wrap; a 21-digit page returns the maximum, which
    // AppList treats as a page after the last.
    if (page > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return std::numeric_limits<std::uint64_t>::max();
    page = page * 10 + digit;
  }
  // "0" and "000" both mean page 1, so AppList never sees page 0.
  return page == 0 ? 1 : page;
}

// An app id as sent in a form: decimal digits only, positive, fitting 64 bits.
std::optional<std::int64_t> AppId(const std::string& text) {
  // No int64 value needs more than 19 digits, so longer text fails at once; the loop still rejects
  // 19-digit values above INT64_MAX, such as "9999999999999999999".
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::int64_t id = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::int64_t digit = c - '0';
    if (id > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    id = id * 10 + digit;
  }
  // "0" and "000" pass the digit check but are refused here.
  if (id <= 0) return std::nullopt;
  return id;
}

// A form value from the query or a url-encoded body; a POST sent without the form's Content-Type still
// carries its form in the body.
std::string FormValue(const httplib::Request& req, const char* key) {
  if (req.has_param(key)) return req.get_param_value(key);
  // When the key is not among the parameters, the raw body is parsed as a query string unless it
  // is empty or larger than kMaxFormBody.
  if (req.body.empty() || req.body.size() > kMaxFormBody) return {};
  httplib::Params params;
  httplib::detail::parse_query_text(req.body, params);
  const auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

// The base follows the Host header, with the port the connection arrived on as the fallback.
std::string Base(const httplib::Request& req, const ServerOptions& options) {
  return StoreBaseUrl(req.get_header_value("Host"), options, req.local_port);
}

// Dumps without indentation, keeps non-ASCII UTF-8 as it is, and puts U+FFFD in place of invalid
// UTF-8 from the catalogue instead of throwing.
void AnswerJson(httplib::Response& res, const json& answer, int status = 200) {
  res.status = status;
  res.set_content(answer.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
}

// The body is {"code":404} with HTTP status 404.
void AnswerNotFound(httplib::Response& res) { AnswerJson(res, json{{"code", 404}}, 404); }

// One page of apps as list entries; every member value is text, as the store's clients expect.
json AppList(const std::vector<const App*>& apps, std::uint64_t page, std::size_t page_size,
             const std::string& base) {
  json list = json::array();
  // PageNumber never gives 0, so this does not wrap.
  const std::uint64_t pages_before = page - 1;
  // Serves only a page that exists: with 45 apps and size 20 there are 3 pages, page 3 holds
  // indices 40 to 44 and page 4 is empty. Because a huge page fails this test, the multiplication
  // below cannot overflow.
  if (pages_before < (apps.size() + page_size - 1) / page_size) {
    const std::size_t first = static_cast<std::size_t>(pages_before) * page_size;
    const std::size_t end = std::min(apps.size(), first + page_size);
    for (std::size_t i = first; i < end; ++i) {
      const App& app = *apps[i];
      // appid and views go out as text through to_string, and an icon path that StoreContentUrl
      // refuses becomes "".
      list.push_back({{"name", app.name},
                      {"appid", std::to_string(app.appid)},
                      {"size", app.size},
                      {"wes", std::to_string(app.views)},
                      {"img", StoreContentUrl(base, app.icon)}});
    }
  }
  return json{{"list", std::move(list)}};
}

// Returns pointers into catalogue.apps, valid only while that catalogue lives, in ascending appid
// order, so the stable sorts the home route applies afterwards start from id order.
std::vector<const App*> AppsWhere(const Catalogue& catalogue, const std::function<bool(const App&)>& keep) {
  std::vector<const App*> apps;
  for (const App& app : catalogue.apps) {
    if (keep(app)) apps.push_back(&app);
  }
  std::sort(apps.begin(), apps.end(), [](const App* a, const App* b) { return a->appid < b->appid; });
  return apps;
}

// Changes only ASCII letters and leaves the bytes of other UTF-8 characters, so keyword search
// ignores case for ASCII only.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Text that AppId refuses gives nullptr, which the handlers answer with 404; otherwise a linear
// scan finds the single app with that id.
const App* FindApp(const Catalogue& catalogue, const std::string& appid_text) {
  const std::optional<std::int64_t> appid = AppId(appid_text);
  if (!appid) return nullptr;
  for (const App& app : catalogue.apps) {
    if (app.appid == *appid) return &app;
  }
  return nullptr;
}

json AppDetails(const App& app, const std::string& base) {
  // "" for a missing picture, and the picture's path also goes through StoreContentUrl, so an
  // unsafe path gives "".
  const auto picture = [&](std::size_t index) {
    return index < app.pictures.size() ? StoreContentUrl(base, app.pictures[index]) : std::string();
  };
  return json{{"name", app.name},
              {"mem", app.author},
              {"wes", std::to_string(app.views)},
              {"size", app.size},
              {"content", app.content},
              {"icon", StoreContentUrl(base, app.icon)},
              {"img", picture(0)},
              // Without a second picture the store answers its picture host's prefix alone.
              {"img2", app.pictures.size() < 2 ? base + "/" : picture(1)}};
}

}  // namespace

std::string StoreBaseUrl(std::string_view host_header, const ServerOptions& options, int local_port) {
  if (PlainHost(host_header)) return "http://" + std::string(host_header);
  std::string host = options.host;
  // A bare IPv6 host such as ::1 is bracketed to "[::1]" before the port is added.
  if (host.find(':') != std::string::npos && !StartsWith(host, "[")) host = "[" + host + "]";
  // A configured host that still fails PlainHost falls back to loopback.
  if (!PlainHost(host)) host = "127.0.0.1";
  // The connection's local port is preferred, and the configured port is used when local_port is 0
  // or less.
  return "http://" + host + ":" + std::to_string(local_port > 0 ? local_port : options.port);
}

std::string StoreContentUrl(const std::string& base, const std::string& path) {
  // Absolute http or https URLs pass through without any check or encoding.
  if (StartsWith(path, "http://") || StartsWith(path, "https://")) return path;
  if (!SafeRelativePath(path)) return {};
  std::string url = base;
  std::string_view rest = path;
  // Encodes one segment at a time so slashes stay separators: "apps/my icon.png" gives base +
  // "/apps/my%20icon.png".
  while (true) {
    const std::size_t slash = rest.find('/');
    url += '/';
    url += PercentEncode(rest.substr(0, slash));
    if (slash == std::string_view::npos) return url;
    rest.remove_prefix(slash + 1);
  }
}

void RegisterStoreRoutes(httplib::Server& server, const ServerOptions& options) {
  // Each lambda gets its own copy of root and options, so the handlers do not depend on the
  // caller's ServerOptions after registration.
  const std::string root = options.content_root;

  // Route patterns are regular expressions, so "\\." matches only a literal dot.
  server.Get("/api/app_home\\.php", [root, options](const httplib::Request& req, httplib::Response& res) {
    const Catalogue catalogue = ReadCatalogue(root);
    const std::string type = req.get_param_value("type");
    std::vector<const App*> apps = AppsWhere(catalogue, [](const App&) { return true; });
    if (type == "0") {
      std::stable_sort(apps.begin(), apps.end(), [](const App* a, const App* b) {
        // type 0 compares the updated strings as text, in descending order, and puts the higher
        // appid first on a tie.
        return a->updated != b->updated ? a->updated > b->updated : a->appid > b->appid;
      });
    } else if (type == "1") {
      std::stable_sort(apps.begin(), apps.end(), [](const App* a, const App* b) {
        // type 1 puts the most views first and the lower appid first on a tie.
        return a->views != b->views ? a->views > b->views : a->appid < b->appid;
      });
    } else {
      // Any other type, a missing one included, answers an empty list.
      apps.clear();
    }
    AnswerJson(res,
               AppList(apps, PageNumber(req.get_param_value("page")), kHomePageSize, Base(req, options)));
  });

  server.Post("/api/wrie\\.php", [root, options](const httplib::Request& req, httplib::Response& res) {
    const Catalogue catalogue = ReadCatalogue(root);
    const std::string base = Base(req, options);
    json list = json::array();
    // Sends at most the first ten banners in file order, with id as text.
    for (std::size_t i = 0; i < catalogue.banners.size() && i < kBannersAtMost; ++i) {
      const Banner& banner = catalogue.banners[i];
      list.push_back({{"img", StoreContentUrl(base, banner.img)}, {"id", std::to_string(banner.id)}});
    }
    AnswerJson(res, json{{"list", std::move(list)}});
  });

  server.Get("/api/app\\.php", [root, options](const httplib::Request& req, httplib::Response& res) {
    const Catalogue catalogue = ReadCatalogue(root);
    const std::string type = req.get_param_value("type");
    const std::uint64_t page = PageNumber(req.get_param_value("page"));
    const std::string base = Base(req, options);
    if (type == "0") {
      AnswerJson(
          res, AppList(AppsWhere(catalogue, [](const App&) { return true; }), page, kAllAppsPageSize, base));
      return;
    }
    // The keyword is lowered once here, while each app's name and author are lowered on every
    // test.
    const std::string keyword = AsciiLower(req.get_param_value("content"));
    // Apart from type 0, only type "search" with a non-empty keyword gets results; everything else
    // answers an empty list.
    if (type != "search" || keyword.empty()) {
      AnswerJson(res, json{{"list", json::array()}});
      return;
    }
    const auto matches = [&keyword](const App& app) {
      return AsciiLower(app.name).find(keyword) != std::string::npos ||
             AsciiLower(app.author).find(keyword) != std::string::npos;
    };
    AnswerJson(res, AppList(AppsWhere(catalogue, matches), page, kSearchPageSize, base));
  });

  server.Get("/api/search_pro\\.php", [root, options](const httplib::Request& req, httplib::Response& res) {
    const Catalogue catalogue = ReadCatalogue(root);
    const std::string category = req.get_param_value("content");
    std::vector<const App*> apps;
    if (!category.empty()) {
      // Category match is exact and case-sensitive, and an empty category gives an empty list
      // rather than every app.
      apps = AppsWhere(catalogue, [&category](const App& app) { return app.category == category; });
    }
    AnswerJson(res,
               AppList(apps, PageNumber(req.get_param_value("page")), kAllAppsPageSize, Base(req, options)));
  });

  server.Post("/api/app_tali\\.php", [root, options](const httplib::Request& req, httplib::Response& res) {
    const Catalogue catalogue = ReadCatalogue(root);
    const App* app = FindApp(catalogue, FormValue(req, "appid"));
    // An unknown or unparsable appid answers 404; returning the void call also ends the handler.
    if (app == nullptr) return AnswerNotFound(res);
    AnswerJson(res, AppDetails(*app, Base(req, options)));
  });

  server.Post("/api/down\\.php", [root, options](const httplib::Request& req, httplib::Response& res) {
    const Catalogue catalogue = ReadCatalogue(root);
    const App* app = FindApp(catalogue, FormValue(req, "appid"));
    if (app == nullptr) return AnswerNotFound(res);
    // A package path that StoreContentUrl refuses gives an empty link.
    AnswerJson(res, json{{"link", StoreContentUrl(Base(req, options), app->package)}});
  });

  server.Get("/Addon/Source\\.json", [root, options](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> text = ReadContentFile(root, "/Addon/Source.json");
    // A missing file gets a plain-text 404, not the JSON {"code":404} of the API routes.
    if (!text) {
      res.status = 404;
      res.set_content("Not Found\n", "text/plain; charset=utf-8");
      return;
    }
    const std::string base = Base(req, options);
    static constexpr std::string_view kMark = "{{base}}";
    std::string served;
    std::size_t from = 0;
    // Searches the original text rather than served, so an inserted base is never scanned again:
    // "x{{base}}/y" becomes "x" + base + "/y".
    for (std::size_t at = text->find(kMark); at != std::string::npos; at = text->find(kMark, from)) {
      served.append(*text, from, at - from).append(base);
      from = at + kMark.size();
    }
    // Appends the tail after the last mark, or the whole text when there is none; the result is
    // sent as JSON without being parsed.
    served.append(*text, from);
    res.set_content(std::move(served), kJsonType);
  });
}

}  // namespace bw::server
