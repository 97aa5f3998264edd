/*
 * Builds the aria2c command, runs it streaming, passes each chunk through an Aria2ProgressReader
 * to the optional progress callback, and then maps how the run ended to a DownloadEnd. After a
 * normal exit, the first row of the summary table decides the outcome: it must be OK, name a file
 * directly inside the folder, and that file must exist. Every failure carries a Chinese message
 * and the captured output.
 */
#include "toolkit/download.h"

#include <filesystem>

#include "core/files.h"
#include "core/helper_commands.h"

namespace bw::toolkit {
namespace {

// Shared by every failure path; saved_path stays empty.
DownloadResult Ended(DownloadEnd end, std::string error, std::string output = {}) {
  DownloadResult result;
  result.end = end;
  result.error = std::move(error);
  result.output = std::move(output);
  return result;
}

// The saved path names a plain file directly inside folder (aria2c prints it as folder + "/" + name).
bool DirectlyInside(const std::string& saved_path, const std::string& folder) {
  // The comparison is purely lexical: nothing on disk is read and symlinks are not followed.
  const std::filesystem::path saved = core::FsPath(saved_path).lexically_normal();
  std::filesystem::path base = core::FsPath(folder).lexically_normal();
  // "dl/" normalises to a path with an empty file name; its folder is "dl".
  if (!base.has_filename() && base.has_parent_path()) base = base.parent_path();
  const std::filesystem::path name = saved.filename();
  if (name.empty() || name == "." || name == "..") return false;
  // With folder "dl", "dl/sub/x.bin" fails because its parent is "dl/sub", and "dl/../x.bin"
  // normalises to "x.bin", whose parent is empty.
  return saved.parent_path() == base;
}

}  // namespace

DownloadResult DownloadToFolder(core::CommandRunner& runner, const std::string& tool_dir,
                                const std::string& url, const std::string& folder,
                                const core::RunControl& control, const DownloadProgressCallback& progress) {
  core::Command command = core::Aria2Download(tool_dir, url, folder);
  // An empty program means the command builder refused the URL or folder, so nothing is run.
  if (command.program.empty()) return Ended(DownloadEnd::kRefused, "不是 http 或 https 下载地址：" + url);
  // Into a pipe aria2c buffers its readouts until it ends; a summary every second flushes them as it goes.
  command.args.push_back("--summary-interval=1");

  Aria2ProgressReader reader;
  // Readouts are produced only as whole lines arrive; a partial line waits in the reader for the
  // next chunk.
  const core::ChunkObserver observer = [&](std::string_view chunk) {
    for (const Aria2Progress& readout : reader.Feed(chunk)) {
      if (progress) progress(readout);
    }
    return false;
  };
  core::CommandResult run = runner.RunStreaming(command, observer, control);
  // Only a normal exit goes on to read the result table. Killed and stopped runs both count as
  // plain failures.
  switch (run.end) {
    case core::RunEnd::kCouldNotStart:
      return Ended(DownloadEnd::kToolMissing, "无法启动下载工具 aria2c", std::move(run.output));
    case core::RunEnd::kCancelled:
      return Ended(DownloadEnd::kCancelled, "下载已取消", std::move(run.output));
    case core::RunEnd::kTimedOut:
      return Ended(DownloadEnd::kTimedOut, "下载超时，已停止下载", std::move(run.output));
    case core::RunEnd::kKilled:
    case core::RunEnd::kStopped:
      return Ended(DownloadEnd::kFailed, "下载未完成，aria2c 已被结束", std::move(run.output));
    case core::RunEnd::kExited:
      break;
  }

  const std::vector<Aria2ResultRow> rows = ParseAria2Summary(run.output);
  if (rows.empty()) return Ended(DownloadEnd::kFailed, "aria2c 没有给出下载结果", std::move(run.output));
  // Only one URL is downloaded, so only the first row is read.
  const Aria2ResultRow& row = rows.front();
  if (!row.ok()) {
    return Ended(DownloadEnd::kFailed, "aria2c 报告下载失败（" + row.status + "）：" + row.path_or_uri,
                 std::move(run.output));
  }
  if (!DirectlyInside(row.path_or_uri, folder)) {
    return Ended(DownloadEnd::kFailed, "aria2c 把文件存到了下载文件夹之外：" + row.path_or_uri,
                 std::move(run.output));
  }
  if (!core::FileExists(row.path_or_uri)) {
    return Ended(DownloadEnd::kFailed, "下载后找不到文件：" + row.path_or_uri, std::move(run.output));
  }
  DownloadResult result;
  result.end = DownloadEnd::kSaved;
  result.saved_path = row.path_or_uri;
  result.output = std::move(run.output);
  return result;
}

}  // namespace bw::toolkit
