// DownloadToolkit on screen: the manifest, the notice naming the system, the progress window while aria2c
// and 7-Zip run on a worker, and the outcome's message. An unpacking that leaves no adb ends the program
// after its message.
#pragma once

#include <QObject>
#include <string>

#include "shell/area.h"
#include "shell/background_jobs.h"
#include "toolkit/bootstrap.h"

class QWidget;

namespace bw::shell {
class Frame;
}  // namespace bw::shell

namespace bw::toolkit::ui {

inline constexpr const char* kStartupCaption = "正在下载,请稍后......";
inline constexpr const char* kRepairCaption = "正在下载,请稍侯......";

class ToolkitDownload : public QObject {
  Q_OBJECT

 public:
  ToolkitDownload(shell::Frame& frame, const shell::AreaContext& context, std::string site);
  ~ToolkitDownload() override;

  // The start-up check: adb present → nothing; else the notice box and the download.
  void EnsureToolkit();
  // The settings button: re-link the system's tools; when adb is still missing, offer the package.
  void RepairToolkit();
  // Fetches the manifest on a worker, then downloads and unpacks the entry for this system.
  void DownloadToolkit(const std::string& caption);
  void Stop();

  bool busy() const { return busy_; }

 signals:
  // Emitted when a download run has ended, whatever its outcome (tests wait on it).
  void finished();

 private:
  void OnManifest(const std::string& caption, const std::string& body);
  void OnInstalled(const ToolkitInstall& result);
  void Finish();

  shell::Frame& frame_;
  QWidget* window_;
  const shell::AreaContext& context_;
  std::string site_;
  bool busy_ = false;
  bool from_repair_ = false;
  shell::BackgroundJobs jobs_{this};
};

}  // namespace bw::toolkit::ui
