/*
 * Drives the install from the UI thread. EnsureToolkit and RepairToolkit lead to DownloadToolkit,
 * which fetches toolkit.json on a background job. OnManifest then picks the entry and starts a
 * cancellable ProgressRun that runs InstallToolkit on a worker. OnInstalled shows the outcome, and
 * Finish clears busy_ and emits finished. busy_ refuses a second run until Finish, and
 * from_repair_ decides whether a success is announced.
 */
#include "toolkit/ui/toolkit_download.h"

#include <QWidget>

#include "core/encoding.h"
#include "core/files.h"
#include "core/startup.h"
#include "net/share_link.h"
#include "net/web_client.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "shell/frame.h"
#include "toolkit/ui/download_progress.h"

namespace bw::toolkit::ui {

namespace mb = core::mb;

namespace {

const std::string kAdbName = platform::ExecutableName("adb");
// The tools may come from the system's packages instead.
const bool kSystemPackages = platform::SystemPackagesProvideTools();

std::string DebianHint() {
  return std::string("也可以安装系统自带的软件包后重新打开程序：\nsudo apt install ") + kDebianToolPackages;
}

}  // namespace

ToolkitDownload::ToolkitDownload(shell::Frame& frame, const shell::AreaContext& context, std::string site)
    : QObject(frame.widget()),
      frame_(frame),
      window_(frame.widget()),
      context_(context),
      site_(std::move(site)) {}

ToolkitDownload::~ToolkitDownload() { jobs_.Shutdown(); }

void ToolkitDownload::Stop() { jobs_.Shutdown(); }

void ToolkitDownload::EnsureToolkit() {
  // Nothing happens while a run is active or when adb is already in the tool folder.
  if (busy_ || core::FileExists(context_.tool_dir() + kAdbName)) return;
  context_.ui->MessageBox("程序发现ADB组件不完整/异常，为了后续功能正常使用，即将下载ADB工具包！", "提示",
                          mb::kIconInformation);
  from_repair_ = false;
  DownloadToolkit(kStartupCaption);
}

void ToolkitDownload::RepairToolkit() {
  if (busy_) return;
  from_repair_ = true;
  // Without system packages, repair goes straight to the download.
  if (!kSystemPackages) {
    DownloadToolkit(kRepairCaption);
    return;
  }
  // Re-linking the installed system tools comes first, so a working system adb avoids any
  // download.
  core::LinkSystemTools(context_.tool_dir());
  if (core::FileExists(context_.tool_dir() + kAdbName)) {
    context_.ui->MessageBox("已重新链接系统中安装的工具，ADB组件完整。", "提示", mb::kIconInformation);
    return;
  }
  const core::MsgAnswer answer = context_.ui->MessageBox(
      "系统中没有找到adb。是否下载ADB工具包？\n\n" + DebianHint(), "询问", mb::kIconQuestion | mb::kYesNo);
  // Answering no starts nothing, and busy_ is still false.
  if (answer == core::MsgAnswer::kYes) DownloadToolkit(kRepairCaption);
}

void ToolkitDownload::DownloadToolkit(const std::string& caption) {
  if (busy_) return;
  // Cleared only in Finish, which every path through OnManifest and OnInstalled reaches.
  busy_ = true;
  jobs_.Run(
      [web = context_.web, url = site_ + "/toolkit.json"](const core::RunControl& control) {
        net::WebRequestOptions options;
        options.cancel = control.cancel;  // closing the page ends the request
        const net::WebResponse response = web->WebRequest(url, options);
        // Any status not starting with '2' hands OnManifest an empty body.
        return response.status_text.rfind('2', 0) == 0 ? core::Utf8ToText(response.bytes) : std::string();
      },
      [this, caption](const std::string& body) { OnManifest(caption, body); });
}

void ToolkitDownload::OnManifest(const std::string& caption, const std::string& body) {
  const ToolkitChoice choice = ChoiceForThisSystem();
  // When no package fits, a hint is shown and the run finishes without downloading.
  if (choice.index < 0) {
    context_.ui->MessageBox("没有适用于本系统的ADB工具包。\n" + DebianHint(), "提示", mb::kIconInformation);
    Finish();
    return;
  }
  context_.ui->MessageBox(choice.notice, "提示", mb::kIconInformation);
  // The system notice is shown before the body is read; a bad manifest surfaces later as an
  // InstallToolkit outcome.
  const ToolkitSource source = ReadToolkitSource(body, choice.index);

  auto* run = new shell::ProgressRun(jobs_, window_);
  run->SetCaption(caption);
  run->AllowCancel();
  // The worker captures copies of what it needs, so it never touches this object.
  run->Start(
      [runner = context_.runner, web = context_.web, run_dir = context_.run_dir(),
       tool_dir = context_.tool_dir(),
       source](const core::RunControl& control, const shell::ProgressFeed& feed) {
        // The resolver shares the run's cancel token, so cancelling also ends link resolution.
        auto resolve = [web, cancel = control.cancel](std::string_view link) {
          return net::ResolveShareLink(link, net::CloudDriveSettings{}, *web, cancel);
        };
        return InstallToolkit(*runner, run_dir, tool_dir, source, resolve, control, DownloadProgressTo(feed),
                              kAdbName);
      },
      [this](const ToolkitInstall& result, bool /*cancelled*/) { OnInstalled(result); });
}

void ToolkitDownload::OnInstalled(const ToolkitInstall& result) {
  switch (result.end) {
    case ToolkitEnd::kInstalled:
      if (from_repair_) context_.ui->MessageBox("ADB组件修复完成！", "提示", mb::kIconInformation);
      break;
    case ToolkitEnd::kNoAddress:
      context_.ui->MessageBox(result.message, "错误", mb::kIconError);
      // When system packages can provide the tools, the install hint follows the error.
      if (kSystemPackages) context_.ui->MessageBox(DebianHint(), "提示", mb::kIconInformation);
      break;
    case ToolkitEnd::kDownloadFailed:
      context_.ui->MessageBox(result.message, "错误", mb::kIconError);
      // Opens the manifest's unresolved link so the user can download the package by hand.
      if (!result.manual_link.empty()) context_.ui->OpenUrl(result.manual_link);
      break;
    case ToolkitEnd::kNoDigest:
    case ToolkitEnd::kDigestMismatch:
      context_.ui->MessageBox(result.message, "错误", mb::kIconError);
      break;
    case ToolkitEnd::kUnpackFailed:
      context_.ui->MessageBox(result.message, "错误", mb::kIconError);
      // Finish comes before closing so finished is still emitted.
      Finish();
      frame_.CloseProgram();
      return;
    case ToolkitEnd::kCancelled:
      break;
  }
  Finish();
}

void ToolkitDownload::Finish() {
  busy_ = false;
  emit finished();
}

}  // namespace bw::toolkit::ui
