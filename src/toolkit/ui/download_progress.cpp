#include "toolkit/ui/download_progress.h"

#include <QLabel>
#include <QProgressBar>

namespace bw::toolkit::ui {

void ShowDownloadProgress(shell::ProgressWindow* window, const Aria2Progress& progress) {
  if (window == nullptr) return;
  if (progress.percent >= 0) {
    window->findChild<QProgressBar*>(QStringLiteral("进度条EX1"))->setValue(progress.percent);
    auto* percent = window->findChild<QLabel*>(QStringLiteral("标签EX3"));
    percent->setText(QString::number(progress.percent) + "%");
    percent->show();
  }
  std::string bytes = progress.completed;
  if (!progress.total.empty()) bytes += "/" + progress.total;
  if (!progress.speed.empty()) bytes += "  " + progress.speed + "/s";
  window->findChild<QLabel*>(QStringLiteral("标签EX2"))->setText(QString::fromStdString(bytes));
}

}  // namespace bw::toolkit::ui
