// One run behind the progress window, in the manner of run-then-callback: the window opens, the work runs
// on a worker of the page's BackgroundJobs, its result is posted back to the UI thread, the window closes and
// the page's callback gets the result. The window's cancel ends the work through the job's cancel token.
// Pages never build the window nor reach its widgets; they set what it shows through this object (on the UI
// thread) or through the ProgressFeed the work is handed (on the worker).
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/run_control.h"
#include "shell/background_jobs.h"

class QWidget;

namespace bw::shell {

class ProgressRun;
class ProgressWindow;

// What the work shows on the window while it runs, from its own thread: every call is posted to the UI
// thread and does nothing once the run is over. Copies share one run.
class ProgressFeed {
 public:
  void SetCaption(std::string caption) const;
  // The bar and the percentage, with detail under the caption; percent < 0 (not known yet) sets only detail.
  void SetProgress(int percent, std::string detail) const;
  // Step index (from 0) of count: the caption "index+1 / count", the bar at index of count, detail under it.
  void SetStep(int index, int count, std::string detail) const;
  void ShowLine(std::string line) const;

 private:
  friend class ProgressRun;
  ProgressFeed(QObject* receiver, QPointer<ProgressRun> run);
  void Post(std::function<void(ProgressRun&)> change) const;

  QObject* receiver_;  // the jobs' receiver: it outlives every worker, so posting to it is always safe
  // Read and written on the UI thread only; the worker only copies the pointer.
  std::shared_ptr<const QPointer<ProgressRun>> run_;
};

class ProgressRun : public QObject {
  Q_OBJECT

 public:
  // The work runs on jobs, whose receiver becomes this object's parent: the run lives at most as long as the
  // page. window_parent (may be null) is the progress window's parent. Made with new; it deletes itself
  // after the done callback.
  ProgressRun(BackgroundJobs& jobs, QWidget* window_parent);
  // Cancels a work still running (its result is then never delivered) and closes the window.
  ~ProgressRun() override;

  // Set before Start.
  void SetModal(bool modal);  // application-modal unless told otherwise
  void SetInstallMode(std::function<void()> tick);
  void AllowCancel();
  void RequireCancelConfirmation(std::function<bool()> confirm);

  // Set any time; nothing happens once the window is gone.
  void SetCaption(const std::string& caption);
  void SetProgress(int percent, const std::string& detail);
  void SetStep(int index, int count, const std::string& detail);
  void ShowLine(const std::string& line);
  // The percentage alone; false when it was not shown (no window, or install mode's count already ended).
  bool SetPercent(int percent);

  // Opens the window and calls work(control) or work(control, feed) on a worker, then, on the UI thread,
  // closes the window and calls done(result, cancelled) once. cancelled: the user cancelled from the window
  // (the work was ended through control's token). One Start per run.
  template <typename Work, typename Done>
  void Start(Work work, Done done);

  // Ends the work through its token without counting as the user's cancel (the program's close).
  void Stop();
  bool running() const { return running_; }
  ProgressWindow* window() const;

 signals:
  // The user cancelled from the window: it is closed and the work's token cancelled. The work may still take
  // a while to end (its clean-up); done follows when it has, with cancelled set.
  void CancelRequested();

 private:
  void Open();
  // Closes the window and ends the run; returns whether the user cancelled.
  bool Finish();

  BackgroundJobs& jobs_;
  QPointer<ProgressWindow> window_;
  std::optional<core::CancelToken> token_;
  bool running_ = false;
  bool cancelled_ = false;
};

template <typename Work, typename Done>
void ProgressRun::Start(Work work, Done done) {
  Open();
  running_ = true;
  token_ = jobs_.Run(
      [work = std::move(work),
       feed = ProgressFeed(jobs_.receiver(), this)](const core::RunControl& control) mutable {
        if constexpr (std::is_invocable_v<Work&, const core::RunControl&, const ProgressFeed&>) {
          return work(control, feed);
        } else {
          return work(control);
        }
      },
      [self = QPointer<ProgressRun>(this), done = std::move(done)](auto result) mutable {
        if (self == nullptr || !self->running_) return;
        const bool cancelled = self->Finish();
        self->deleteLater();
        done(std::move(result), cancelled);
      });
}

}  // namespace bw::shell
