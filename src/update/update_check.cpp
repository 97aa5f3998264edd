/*
 * Decides whether a newer build is offered: the contents of AutoSource.ini pick the primary or the
 * alternate server, CheckForUpdate fetches that server's update.json through the given WebClient,
 * ParseUpdateDocument reads its fields, and IsNewerBuild compares "Latest" with kBuildNumber.
 * ChangelogText turns the sent change log into displayable text.
 */
#include "update/update_check.h"

#include <fstream>
#include <iterator>

#include "core/encoding.h"
#include "core/endpoints.h"
#include "core/text.h"
#include "net/json_document.h"

namespace bw::update {

UpdateEndpoints BuildEndpoints() {
  return {std::string(core::SiteBaseUrl), std::string(core::AltSiteBaseUrl), std::string(core::HitokotoUrl),
          std::string(core::RechrdUrl)};
}

std::string AutoSourcePath(const std::string& run_dir) { return run_dir + "/Data/Config/AutoSource.ini"; }

std::string UpdateDocumentUrl(std::string_view auto_source, const UpdateEndpoints& endpoints) {
  // A file holding "AUTO\n" or "AUTO\r\n" does not match, so the primary site is used.
  return (auto_source == "AUTO" ? endpoints.alt_site : endpoints.site) + "/update.json";
}

UpdateDocument ParseUpdateDocument(std::string_view body) {
  UpdateDocument document;
  net::JsonDocument json;
  // A failed parse returns the default document, whose latest of 0 is below kBuildNumber, so
  // CheckForUpdate reports no update.
  if (!json.Parse(body)) return document;
  document.latest = core::LeadingInteger(json.GetText("Latest"));
  document.url = json.GetText("url");
  document.show_latest = json.GetText("showLatest");
  document.changelog = json.GetText("Changelog");
  document.sha256 = json.GetText("sha256");
  return document;
}

bool IsNewerBuild(long latest) { return latest > kBuildNumber; }

std::string ChangelogText(std::string_view changelog) {
  const std::string text = core::Utf8ToText(changelog);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds check keeps a backslash at the very end as it is. For example, "a\\nb" becomes
    // "a", a line break, "b".
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      // Skips the 'n' already consumed with the backslash.
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::optional<UpdateDocument> CheckForUpdate(const std::string& run_dir, const UpdateEndpoints& endpoints,
                                             net::WebClient& web,
                                             const std::optional<core::CancelToken>& cancel) {
  std::string auto_source;
  // A missing or unreadable file leaves auto_source empty, which selects the primary site. Binary
  // mode keeps any line ends, so they take part in the exact comparison.
  if (std::ifstream in{AutoSourcePath(run_dir), std::ios::binary}) {
    auto_source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  net::WebRequestOptions options;
  options.cancel = cancel;
  options.deadline_ms = kStartRequestDeadlineMs;
  const net::WebResponse response = web.WebRequest(UpdateDocumentUrl(auto_source, endpoints), options);
  // rfind('2', 0) is a prefix test: a status text such as "200" passes and "404" fails. A body cut
  // short by cancellation or the deadline is also rejected.
  if (response.status_text.rfind('2', 0) != 0 || !response.complete) return std::nullopt;
  UpdateDocument document = ParseUpdateDocument(response.bytes);
  // A "Latest" equal to this build counts as no update.
  if (!IsNewerBuild(document.latest)) return std::nullopt;
  return document;
}

}  // namespace bw::update
