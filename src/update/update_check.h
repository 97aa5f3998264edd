// The update check: which server to ask (AutoSource.ini), what update.json says, and whether its build is
// newer than this one. Pure functions plus one fetch; no Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/web_client.h"

namespace bw::update {

// This build's number; update.json's "Latest" must be greater to count as an update.
inline constexpr long kBuildNumber = 241027;

// The servers the update features talk to (the build's endpoints by default; tests point them at loopback).
struct UpdateEndpoints {
  std::string site;      // primary update server and the download page
  std::string alt_site;  // alternate update server and the risk notice
  std::string hitokoto;  // complete URL
  std::string rechrd;    // complete URL
};
UpdateEndpoints BuildEndpoints();

// The optional file whose whole content "AUTO" selects the alternate server.
std::string AutoSourcePath(const std::string& run_dir);

// alt_site + "/update.json" when auto_source is exactly "AUTO" (no trimming), else site + "/update.json".
std::string UpdateDocumentUrl(std::string_view auto_source, const UpdateEndpoints& endpoints);

// The members of update.json this program reads. "sha256" is the package's SHA-256 in hex.
struct UpdateDocument {
  long latest = 0;  // "Latest" read as a leading whole number; 0 when missing or not a number
  std::string url;
  std::string show_latest;
  std::string changelog;  // as sent, line breaks still written as backslash + "n"
  std::string sha256;
};

// An unparsable or empty body gives an all-empty document (latest 0).
UpdateDocument ParseUpdateDocument(std::string_view body);

bool IsNewerBuild(long latest);

// The change log as shown: every backslash + "n" becomes a line break; invalid UTF-8 is replaced.
std::string ChangelogText(std::string_view changelog);

// The whole of a request the program makes by itself at start (or that a user waits on): a server that
// trickles its answer must not keep it for minutes.
inline constexpr int kStartRequestDeadlineMs = 15000;

// Reads AutoSource.ini, fetches the chosen update.json and returns it when it names a newer build.
// A failed or cancelled request counts as no update.
std::optional<UpdateDocument> CheckForUpdate(const std::string& run_dir, const UpdateEndpoints& endpoints,
                                             net::WebClient& web,
                                             const std::optional<core::CancelToken>& cancel = {});

}  // namespace bw::update
