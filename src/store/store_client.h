// Talking to the store server: one request's answer, and the download of an app's package.
#pragma once

#include <optional>
#include <string>

#include "core/command_runner.h"
#include "core/run_control.h"
#include "net/web_client.h"
#include "store/store_api.h"
#include "toolkit/download.h"

namespace bw::store {

// The answer's body; empty when the request failed, was not answered "200", broke off or was cancelled,
// or when the body grew past kMaxAnswerBytes (then refusal, when given, is kTooLarge; else kNone).
std::string FetchAnswer(net::WebClient& web, const StoreRequest& request,
                        const std::optional<core::CancelToken>& cancel = {},
                        AnswerRefusal* refusal = nullptr);

// The store's folders under the run directory.
std::string StoreRoot(const std::string& run_dir);
std::string IconFolder(const std::string& run_dir);
std::string NoticeFolder(const std::string& run_dir);
std::string PictureFolder(const std::string& run_dir);
std::string TempFolder(const std::string& run_dir);

struct PackageDownload {
  std::string link;                  // what down.php gave; empty when it gave nothing
  toolkit::DownloadResult download;  // the saved path comes from here
};

// Asks down.php for the app's link and downloads it into the Temp folder (created with its parents).
PackageDownload DownloadAppPackage(net::WebClient& web, core::CommandRunner& runner,
                                   const std::string& tool_dir, const std::string& run_dir,
                                   const std::string& base, long app_id, const core::RunControl& control);

}  // namespace bw::store
