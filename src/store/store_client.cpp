/*
 * Carries store requests to the server and downloads app packages. FetchAnswer maps a StoreRequest
 * onto WebClient options with a 15-second timeout and a body bound, and it returns the body only
 * for a complete answer with status "200". DownloadAppPackage uses FetchAnswer to ask for the
 * package link, then passes that link to DownloadToFolder with the Temp folder as the destination.
 * The folder helpers all derive from StoreRoot under the run directory.
 */
#include "store/store_client.h"

#include "core/files.h"

namespace bw::store {

std::string FetchAnswer(net::WebClient& web, const StoreRequest& request,
                        const std::optional<core::CancelToken>& cancel, AnswerRefusal* refusal) {
  // Reset first so that every early return, including a failed request, leaves kNone.
  if (refusal != nullptr) *refusal = AnswerRefusal::kNone;
  net::WebRequestOptions options;
  options.cancel = cancel;
  // One byte more than an answer may hold, so the parser names a refusal whatever client reads it.
  options.max_body_bytes = kMaxAnswerBytes + 1;
  // A POST sends the body as form data with the matching content type.
  if (request.post) {
    options.method = 1;
    options.post_text = request.body;
    options.extra_headers = "Content-Type: application/x-www-form-urlencoded";
  }
  options.timeout_seconds = 15;
  net::WebResponse response = web.WebRequest(request.url, options);
  // The client's numbered failure for a body past its bound.
  if (response.status_text.rfind("714", 0) == 0 || response.bytes.size() > kMaxAnswerBytes) {
    if (refusal != nullptr) *refusal = AnswerRefusal::kTooLarge;
    return {};
  }
  // The status is matched as a prefix, so "200 OK" passes.
  if (!response.complete || response.status_text.rfind("200", 0) != 0) return {};
  return std::move(response.bytes);
}

std::string StoreRoot(const std::string& run_dir) { return run_dir + "/Data/AppStore"; }
std::string IconFolder(const std::string& run_dir) { return StoreRoot(run_dir) + "/ICON"; }
std::string NoticeFolder(const std::string& run_dir) { return StoreRoot(run_dir) + "/Notice"; }
std::string PictureFolder(const std::string& run_dir) { return StoreRoot(run_dir) + "/AppPicture"; }
std::string TempFolder(const std::string& run_dir) { return StoreRoot(run_dir) + "/Temp"; }

PackageDownload DownloadAppPackage(net::WebClient& web, core::CommandRunner& runner,
                                   const std::string& tool_dir, const std::string& run_dir,
                                   const std::string& base, long app_id, const core::RunControl& control) {
  PackageDownload result;
  result.link = ParseDownloadLink(FetchAnswer(web, DownloadLinkRequest(base, app_id), control.cancel));
  // Tested before the empty link, so a cancelled request reports as cancelled and not as a missing
  // link.
  if (control.cancel && control.cancel->cancelled()) {
    result.download.end = toolkit::DownloadEnd::kCancelled;
    result.download.error = "下载已取消";
    return result;
  }
  if (result.link.empty()) {
    result.download.end = toolkit::DownloadEnd::kFailed;
    result.download.error = "商店没有给出下载地址";
    return result;
  }
  const std::string folder = TempFolder(run_dir);
  if (!core::CreateDirectoryTree(folder)) {
    result.download.end = toolkit::DownloadEnd::kFailed;
    result.download.error = "无法创建文件夹：" + folder;
    return result;
  }
  result.download = toolkit::DownloadToFolder(runner, tool_dir, result.link, folder, control, nullptr);
  return result;
}

}  // namespace bw::store
