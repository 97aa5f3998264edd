/*
 * Builds the update page and drives the update flow. CheckForUpdate runs the check on a worker.
 * When it returns a document, ShowUpdate stores it, fills the captions and change log, and opens
 * the page. The online-update button downloads and verifies that stored document's package behind
 * a cancellable progress run. On success it starts the Update program detached in the run
 * directory and closes this program. Installed builds hide the online button, and OnOnlineUpdate
 * refuses them as well.
 */
#include "update/ui/update_page.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/tool_versions.h"
#include "net/share_link.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"
#include "shell/progress_run.h"
#include "toolkit/ui/download_progress.h"
#include "update/online_update.h"

namespace bw::update::ui {

using namespace shell;  // the frame and its widget kit
namespace mb = core::mb;

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr const char* kInstalledUpdateText =
    "此Bridgewick由系统的软件包管理器安装，请通过软件包管理器（例如 "
    "apt）更新，或点击“手动下载”前往下载页面。";

}  // namespace

// The platform's executable name; OnUpdateDownloaded joins it to the run directory.
std::string UpdaterFileName() { return platform::ExecutableName("Update"); }

UpdatePage::UpdatePage(Frame& frame, const AreaContext& context, UpdateEndpoints endpoints, QWidget* page)
    : QObject(frame.widget()),
      frame_(frame),
      window_(frame.widget()),
      context_(context),
      endpoints_(std::move(endpoints)) {
  Build(page);
}

UpdatePage::~UpdatePage() { jobs_.Shutdown(); }

void UpdatePage::Stop() { jobs_.Shutdown(); }

void UpdatePage::Build(QWidget* page) {
  auto* title = PlaceTitle(page, "标签_检查更新_标题", U("发现新版本"), QRect(72, 0, 600, 36));
  title->setAlignment(Qt::AlignCenter);
  frame_.AddMoveHandle(title);
  auto* panel = PlacePanel(page, "更新页面", QRect(48, 48, 704, 404));
  latest_label_ = PlaceLabel(panel, "标签_检查更新_最新版本", U("最新版本："), QRect(24, 16, 320, 24));
  current_label_ = PlaceLabel(panel, "标签_检查更新_当前版本", U("当前版本："), QRect(360, 16, 320, 24));
  auto* low =
      PlaceLabel(panel, "标签_检查更新_版本过低提示",
                 U("您当前运行的Bridgewick版本过低，可能导致一些不可预料的Bug，请马上升级到最新版本！"),
                 QRect(24, 48, 656, 40));
  low->setWordWrap(true);
  PlaceLabel(panel, "标签_检查更新_更新日志", U("更新日志："), QRect(24, 92, 200, 24));
  changelog_ = Place<QPlainTextEdit>(panel, "编辑框_检查更新_更新日志", QRect(24, 120, 656, 210));
  changelog_->setReadOnly(true);
  auto* online = PlaceButton(panel, "超级按钮_检查更新_在线下载", U("在线更新"), QRect(24, 346, 160, 40));
  auto* manual = PlaceButton(panel, "按钮EX3", U("手动下载"), QRect(200, 346, 160, 40));
  connect(online, &QPushButton::clicked, this, &UpdatePage::OnOnlineUpdate);
  connect(manual, &QPushButton::clicked, this,
          [this] { context_.ui->OpenUrl(endpoints_.site + "/download"); });
  if (core::IsInstalled(*context_.globals)) {
    // The package manager owns an installed tree: replacing its files here would fight it.
    online->hide();
    low->setText(U(kInstalledUpdateText));
  }
}

void UpdatePage::CheckForUpdate(QPushButton* button) {
  // Each call raises the generation and captures it, and an older result is discarded. With two
  // quick checks, only the second one shows anything.
  const int generation = ++check_generation_;
  const bool from_button = button != nullptr;
  if (from_button) button->setEnabled(false);
  check_run_.Replace(jobs_.Run(
      [run_dir = context_.run_dir(), endpoints = endpoints_,
       web = context_.web](const core::RunControl& control) {
        return update::CheckForUpdate(run_dir, endpoints, *web, control.cancel);
      },
      [this, generation, from_button,
       button = QPointer<QPushButton>(button)](std::optional<UpdateDocument> found) {
        // The button is re-enabled even for a stale result; the QPointer skips a button that has
        // been destroyed.
        if (from_button && button) button->setEnabled(true);
        if (generation != check_generation_) return;
        if (found) {
          ShowUpdate(*found);
        } else if (from_button) {
          context_.ui->MessageBox("您当前正在运行最新版本的Bridgewick!", "真棒！", mb::kIconInformation);
        }
      }));
}

void UpdatePage::ShowUpdate(const UpdateDocument& document) {
  latest_ = document;
  latest_label_->setText(U("最新版本：") + Q(document.show_latest));
  current_label_->setText(
      U("当前版本：") +
      QString::fromUtf8(core::kProgramVersion.data(), static_cast<int>(core::kProgramVersion.size())));
  changelog_->setPlainText(Q(ChangelogText(document.changelog)));
  frame_.OpenPage(kUpdatePage);
}

void UpdatePage::OnOnlineUpdate() {
  // Refuses when no document has been found yet, when a run is still alive (the QPointer is null
  // once the run object is gone) or when the build is installed.
  if (!latest_ || progress_ || core::IsInstalled(*context_.globals)) return;
  auto* run = new ProgressRun(jobs_, window_);
  run->SetCaption("正在更新,请稍侯......");
  run->AllowCancel();
  progress_ = run;
  run->Start(
      [runner = context_.runner, web = context_.web, tool_dir = context_.tool_dir(),
       run_dir = context_.run_dir(),
       document = *latest_](const core::RunControl& control, const ProgressFeed& feed) {
        // The resolver uses the run's cancel token, so link resolution takes part in the run's
        // cancellation.
        auto resolve = [web, cancel = control.cancel](std::string_view link) {
          return net::ResolveShareLink(link, net::CloudDriveSettings{}, *web, cancel);
        };
        return DownloadUpdatePackage(*runner, tool_dir, run_dir, document, resolve, control,
                                     toolkit::ui::DownloadProgressTo(feed));
      },
      [this](const UpdateDownload& result, bool /*cancelled*/) { OnUpdateDownloaded(result); });
}

void UpdatePage::OnUpdateDownloaded(const UpdateDownload& result) {
  // A cancelled run shows nothing; DownloadUpdatePackage has already removed the staging folder.
  if (result.end == UpdateEnd::kCancelled) return;
  if (!result.ok()) {
    context_.ui->MessageBox(result.message, "错误", mb::kIconError);
    return;
  }
  const std::string updater = context_.run_dir() + "/" + UpdaterFileName();
  platform::ProcessRequest request;
  request.program = updater;
  request.working_dir = context_.run_dir();
  // If the updater cannot start, the message names its path and the placed package, which stays in
  // place, and this program keeps running.
  if (std::string error; !platform::StartDetached(request, &error)) {
    context_.ui->MessageBox("无法启动更新程序：" + updater + "\n" + error + "\n更新包已保存为：" +
                                UpdatePackagePath(context_.run_dir()),
                            "错误", mb::kIconError);
    return;
  }
  // Closing comes only after the updater has started.
  frame_.CloseProgram();
}

}  // namespace bw::update::ui
