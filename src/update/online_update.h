// The online update's download: the package named by update.json is fetched into a staging folder, its
// SHA-256 is checked against the document, and only a package that matches becomes RunDir/update.7z, where
// the Update program looks for it. Nothing here starts a program.
#pragma once

#include <string>
#include <string_view>

#include "core/command_runner.h"
#include "core/run_control.h"
#include "net/web_client.h"
#include "toolkit/download.h"
#include "toolkit/file_digest.h"
#include "update/update_check.h"

namespace bw::update {

// The package file the Update program expects in RunDir, and the folder the download lands in first.
inline constexpr const char* kUpdatePackageName = "update.7z";
std::string UpdatePackagePath(const std::string& run_dir);
std::string UpdateStagingFolder(const std::string& run_dir);

enum class UpdateEnd {
  kReady,           // the verified package is RunDir/update.7z
  kNoDigest,        // update.json names no SHA-256 (or not one of 64 hex digits): nothing was downloaded
  kNoLink,          // no download address (empty, not http(s), or the share link could not be resolved)
  kDownloadFailed,  // aria2c saved nothing (the message says why)
  kDigestMismatch,  // the downloaded file is not the one update.json describes; it was deleted
  kNotPlaced,       // the verified file could not be moved to RunDir/update.7z
  kCancelled,
};

struct UpdateDownload {
  UpdateEnd end = UpdateEnd::kDownloadFailed;
  std::string message;  // for the user, in Chinese; empty for kReady
  bool ok() const { return end == UpdateEnd::kReady; }
};

using toolkit::FileSha256;
using toolkit::IsSha256Hex;

// The direct download address: a cloud-drive share link ("123pan") goes through resolve_share_link, any
// other http(s) link is used as it is. Empty when there is none.
std::string PackageAddress(const std::string& url,
                           const std::function<std::string(std::string_view)>& resolve_share_link);

// Downloads document's package with aria2c from tool_dir, checks its digest and places it. progress may be
// empty. resolve_share_link is called only for a share link.
UpdateDownload DownloadUpdatePackage(core::CommandRunner& runner, const std::string& tool_dir,
                                     const std::string& run_dir, const UpdateDocument& document,
                                     const std::function<std::string(std::string_view)>& resolve_share_link,
                                     const core::RunControl& control,
                                     const toolkit::DownloadProgressCallback& progress);

}  // namespace bw::update
