/*
 * Shows the small fixed-size updater window and, once it has first been shown, runs ApplyUpdate or
 * FinishInterrupted on a detached worker thread. Window and worker share a WorkerState. Its
 * cancelled flag stops the worker from posting back and makes may_proceed refuse. Its replacing
 * flag, set by may_proceed, makes the window ignore closes while files are swapped. Results reach
 * the window only through queued calls on the application object, guarded by a QPointer so a
 * destroyed window is skipped. Every outcome ends through the hooks: an error box, a start of the
 * main program, and the program's end.
 */
#include "updater/updater_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <thread>

#include "updater/tool_run.h"
#include "updater/updater_paths.h"

namespace bw::updater {

namespace fs = std::filesystem;

WindowHooks DefaultWindowHooks() {
  WindowHooks hooks;
  hooks.error_box = [](QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
  };
  hooks.start_program = [](const std::string& program, const std::string& dir) {
    return StartDetached(program, dir);
  };
  hooks.end_program = [] { QCoreApplication::quit(); };
  return hooks;
}

// Takes the first listed family that is installed. Otherwise it takes the first family supporting
// Simplified Chinese, or an empty name when there is none.
QString LabelFontFamily() {
  const QStringList families = QFontDatabase::families();
  for (const char* wanted : {"微软雅黑", "Microsoft YaHei", "Noto Sans CJK SC", "Source Han Sans SC",
                             "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Droid Sans Fallback"}) {
    const QString name = QString::fromUtf8(wanted);
    if (families.contains(name)) return name;
  }
  const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  return chinese.isEmpty() ? QString() : chinese.front();
}

UpdaterWindow::UpdaterWindow(fs::path run_dir, WindowHooks hooks, QWidget* parent)
    : QWidget(parent), run_dir_(std::move(run_dir)), hooks_(std::move(hooks)) {
  setObjectName("软件更新程序");
  setWindowTitle("软件更新程序");
  setFixedSize(192, 75);
  move(50, 50);
  const QString family = LabelFontFamily();

  auto* title = new QLabel("Bridgewick正在更新", this);
  title->setObjectName("标签1");
  title->setGeometry(17, 15, 157, 24);
  QFont title_font(family);
  title_font.setPixelSize(14);
  title_font.setBold(true);
  title->setFont(title_font);

  auto* note = new QLabel("这不需要很长时间。", this);
  note_ = note;
  note->setObjectName("标签2");
  note->setGeometry(36, 38, 120, 14);
  QFont note_font(family);
  note_font.setPixelSize(10);
  note_font.setWeight(QFont::Normal);
  note->setFont(note_font);
}

// The worker keeps its own share of state_, so marking it cancelled here stops it from posting
// anything to a window that is gone.
UpdaterWindow::~UpdaterWindow() { state_->cancelled = true; }

void UpdaterWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // showEvent runs on every show; created_ lets the update start only on the first.
  if (created_) return;
  created_ = true;
  // After the window has appeared, as a creation handler would run.
  QTimer::singleShot(0, this, [this] { Created(); });
}

void UpdaterWindow::closeEvent(QCloseEvent* event) {
  // Files are being swapped: closing now would only leave the work to the next start.
  if (state_->replacing) {
    event->ignore();
    return;
  }
  // Marked before ending, so may_proceed refuses if the worker is still waiting for the lock.
  state_->cancelled = true;
  QWidget::closeEvent(event);
  if (hooks_.end_program) hooks_.end_program();
}

void UpdaterWindow::Created() {
  std::error_code ec;
  const bool has_package = fs::exists(run_dir_ / kPackageName, ec);
  // Without a package there is still an interrupted update to finish or undo when its journal is there.
  if (!has_package && !fs::exists(JournalPath(run_dir_), ec)) {
    hooks_.error_box(this, "错误", "未找到更新包，请重新下载更新！");
    emit updateFinished(false);
    hooks_.end_program();
    return;
  }
  // The thread copies state and run_dir rather than using this, since it can outlive the window.
  // self turns null once the window is destroyed.
  std::shared_ptr<WorkerState> state = state_;
  QPointer<UpdaterWindow> self(this);
  std::thread([state, self, has_package, run_dir = run_dir_] {
    ApplyOptions options;
    options.on_waiting = [state, self] {
      QCoreApplication* app = QCoreApplication::instance();
      if (app == nullptr || state->cancelled) return;
      QMetaObject::invokeMethod(
          app,
          [self] {
            if (self) self->ShowWaiting();
          },
          Qt::QueuedConnection);
    };
    options.may_proceed = [state] {
      if (state->cancelled) return false;
      // Set before returning true, so closeEvent already ignores closes when the first file is
      // touched.
      state->replacing = true;
      return true;
    };
    const ApplyResult result =
        has_package ? ApplyUpdate(run_dir, options) : FinishInterrupted(run_dir, options);
    // Cleared whatever the result, so the window can be closed again.
    state->replacing = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || state->cancelled) return;
    QMetaObject::invokeMethod(
        app,
        [self, result] {
          if (self) self->Finish(result);
        },
        Qt::QueuedConnection);
  }).detach();
}

void UpdaterWindow::ShowWaiting() {
  // The wait has no end of its own: the user has to know what to close.
  setFixedSize(192, 112);
  note_->setWordWrap(true);
  note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  note_->setGeometry(12, 38, 168, 66);
  note_->setText(kWaitingText);
}

void UpdaterWindow::Finish(const ApplyResult& result) {
  if (!result.applied) {
    hooks_.error_box(this, "错误", QString::fromStdString(result.message));
  } else {
    const fs::path program = run_dir_ / MainProgramName();
    // Only an applied update starts the main program, from the run directory. A failed start is
    // told to the user, yet updateFinished still reports true.
    if (!hooks_.start_program(program.string(), run_dir_.string())) {
      hooks_.error_box(
          this, "错误",
          QString::fromStdString("更新已完成，但无法启动“" + program.string() + "”，请手动启动。"));
    }
  }
  emit updateFinished(result.applied);
  hooks_.end_program();
}

}  // namespace bw::updater
