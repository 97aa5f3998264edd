/*
 * Drives one progress window from a job on BackgroundJobs: Start opens the window, the worker
 * reports through ProgressFeed, and the done callback closes it through Finish. Every window
 * access checks the QPointer first, since the window deletes itself on close and may already be
 * gone.
 */
#include "shell/progress_run.h"

#include "shell/progress_window.h"

namespace bw::shell {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The QPointer sits behind a shared_ptr so every feed copy handed to the worker reads the same
// pointer, which Qt nulls when the run is deleted.
ProgressFeed::ProgressFeed(QObject* receiver, QPointer<ProgressRun> run)
    : receiver_(receiver), run_(std::make_shared<const QPointer<ProgressRun>>(std::move(run))) {}

void ProgressFeed::Post(std::function<void(ProgressRun&)> change) const {
  QMetaObject::invokeMethod(
      receiver_,
      [run = run_, change = std::move(change)] {
        // Runs on the receiver's thread; a change posted after the run was deleted finds the
        // pointer null and is dropped.
        if (*run != nullptr) change(**run);
      },
      Qt::QueuedConnection);
}

void ProgressFeed::SetCaption(std::string caption) const {
  Post([caption = std::move(caption)](ProgressRun& run) { run.SetCaption(caption); });
}

void ProgressFeed::SetProgress(int percent, std::string detail) const {
  Post([percent, detail = std::move(detail)](ProgressRun& run) { run.SetProgress(percent, detail); });
}

void ProgressFeed::SetStep(int index, int count, std::string detail) const {
  Post([index, count, detail = std::move(detail)](ProgressRun& run) { run.SetStep(index, count, detail); });
}

void ProgressFeed::ShowLine(std::string line) const {
  Post([line = std::move(line)](ProgressRun& run) { run.ShowLine(line); });
}

ProgressRun::ProgressRun(BackgroundJobs& jobs, QWidget* window_parent)
    : QObject(jobs.receiver()), jobs_(jobs), window_(new ProgressWindow(window_parent)) {
  window_->setAttribute(Qt::WA_DeleteOnClose);
  window_->setWindowModality(Qt::ApplicationModal);
}

ProgressRun::~ProgressRun() {
  if (running_ && token_) token_->Cancel();
  if (window_) {
    // Disconnecting first keeps the rejected handler from Open from running on a run being
    // destroyed.
    window_->disconnect(this);
    window_->hide();
    window_->deleteLater();
  }
}

void ProgressRun::SetModal(bool modal) {
  if (window_) window_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
}

void ProgressRun::SetInstallMode(std::function<void()> tick) {
  if (window_) window_->SetInstallMode(std::move(tick));
}

void ProgressRun::AllowCancel() {
  if (window_) window_->AllowCancel();
}

void ProgressRun::RequireCancelConfirmation(std::function<bool()> confirm) {
  if (window_) window_->RequireCancelConfirmation(std::move(confirm));
}

void ProgressRun::SetCaption(const std::string& caption) {
  if (window_) window_->SetCaption(Q(caption));
}

void ProgressRun::SetProgress(int percent, const std::string& detail) {
  if (!window_) return;
  if (percent >= 0) window_->SetPercent(percent);
  window_->SetNote(Q(detail));
}

void ProgressRun::SetStep(int index, int count, const std::string& detail) {
  if (!window_) return;
  // With index 2 and count 5 the caption reads 3 / 5.
  window_->SetCaption(QString::number(index + 1) + QStringLiteral(" / ") + QString::number(count));
  window_->SetNote(Q(detail));
  window_->SetBar(index, count);
}

void ProgressRun::ShowLine(const std::string& line) {
  if (window_) window_->ShowLine(Q(line));
}

bool ProgressRun::SetPercent(int percent) { return window_ && window_->SetPercent(percent); }

void ProgressRun::Stop() {
  if (token_) token_->Cancel();
}

ProgressWindow* ProgressRun::window() const { return window_; }

void ProgressRun::Open() {
  if (!window_) return;
  connect(window_, &QDialog::rejected, this, [this] {
    // A rejected window, the user's cancel, is the only path that sets cancelled_, which Finish
    // reports to done.
    cancelled_ = true;
    if (token_) token_->Cancel();
    emit CancelRequested();
  });
  window_->show();
}

bool ProgressRun::Finish() {
  running_ = false;
  if (window_) {
    // Disconnected before accept so nothing the window emits from here on reaches the rejected
    // handler or marks a cancel.
    window_->disconnect(this);
    window_->accept();
  }
  return cancelled_;
}

}  // namespace bw::shell
