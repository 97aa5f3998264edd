// The updater's only window: announces the update, then applies the package on a worker and ends.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "updater/package_apply.h"

class QCloseEvent;
class QLabel;
class QShowEvent;

namespace bw::updater {

struct WindowHooks {
  // Shows an error box (error icon, OK) and returns when the user has closed it.
  std::function<void(QWidget* parent, const QString& title, const QString& text)> error_box;
  // Starts the main program without waiting; false when it could not start.
  std::function<bool(const std::string& program, const std::string& dir)> start_program;
  // Ends the program.
  std::function<void()> end_program;
};

// What the note says while a Bridgewick window of the folder is still open.
inline const char kWaitingText[] =
    "正在等待所有Bridgewick窗口关闭（包括主窗口和快速安装窗口）。请关闭它们，更新随后会自动继续。";

// The real error box, StartDetached and QCoreApplication::quit.
WindowHooks DefaultWindowHooks();

// The family for the labels: "微软雅黑" where installed, else a font that has the Chinese glyphs.
QString LabelFontFamily();

class UpdaterWindow : public QWidget {
  Q_OBJECT

 public:
  UpdaterWindow(std::filesystem::path run_dir, WindowHooks hooks, QWidget* parent = nullptr);
  ~UpdaterWindow() override;

 signals:
  // Emitted on the UI thread once the update has ended either way.
  void updateFinished(bool applied);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Created();
  // A main program still runs from the folder: the note says the update waits for every window to close.
  void ShowWaiting();
  void Finish(const ApplyResult& result);

  std::filesystem::path run_dir_;
  WindowHooks hooks_;
  bool created_ = false;
  QLabel* note_ = nullptr;
  // Shared with the worker, which may still be waiting for the main program when the window goes.
  struct WorkerState {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> replacing{false};
  };
  std::shared_ptr<WorkerState> state_ = std::make_shared<WorkerState>();
};

}  // namespace bw::updater
