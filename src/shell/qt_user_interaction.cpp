/*
 * Carries the user-interaction service's requests to Qt widgets on the thread that owns this
 * object. Box, dialog, prompt, clipboard and address calls go through OnUiThread. It runs the work
 * directly on that thread; from any other thread it queues the work there and blocks the caller
 * until it returns. Tray notice calls are queued without waiting. Each notice replaces the last:
 * ShowNotice first removes the tray icon or in-window notice held in the two QPointers, so a
 * widget deleted elsewhere reads as absent.
 */
#include "shell/qt_user_interaction.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <type_traits>
#include <utility>

#include "shell/in_window_notice.h"
#include "shell/main_window_widgets.h"

namespace bw::shell {

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

QStringList SplitPatterns(const QString& patterns) {
  // A run of semicolons or whitespace is one separator, and empty parts are dropped: "*.png;
  // *.jpg" gives "*.png" and "*.jpg".
  static const QRegularExpression kSeparators("[;\\s]+");
  return patterns.split(kSeparators, Qt::SkipEmptyParts);
}

QMessageBox::Icon BoxIcon(unsigned flags) {
  // Icon bits outside the four known values give a box without an icon.
  switch (flags & core::mb::kIconMask) {
    case core::mb::kIconError:
      return QMessageBox::Critical;
    case core::mb::kIconQuestion:
      return QMessageBox::Question;
    case core::mb::kIconWarning:
      return QMessageBox::Warning;
    case core::mb::kIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons BoxButtons(unsigned flags) {
  switch (flags & core::mb::kButtonMask) {
    case core::mb::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case core::mb::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case core::mb::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    default:
      // Any other button bits give a single OK button.
      return QMessageBox::Ok;
  }
}

// What closing a box without a button means: the way out that does nothing.
core::MsgAnswer ClosedAnswer(unsigned flags) {
  // A box that only has OK answers kOk when closed.
  switch (flags & core::mb::kButtonMask) {
    case core::mb::kOkCancel:
    case core::mb::kYesNoCancel:
      return core::MsgAnswer::kCancel;
    case core::mb::kYesNo:
      return core::MsgAnswer::kNo;
    default:
      return core::MsgAnswer::kOk;
  }
}

QSystemTrayIcon::MessageIcon TrayKind(core::NoticeKind kind) {
  switch (kind) {
    case core::NoticeKind::kInformation:
      return QSystemTrayIcon::Information;
    case core::NoticeKind::kWarning:
      return QSystemTrayIcon::Warning;
    case core::NoticeKind::kError:
      return QSystemTrayIcon::Critical;
    default:
      return QSystemTrayIcon::NoIcon;
  }
}

// An empty path, the cancelled case, passes through unchanged.
QString NativePath(const QString& path) { return path.isEmpty() ? path : QDir::toNativeSeparators(path); }

}  // namespace

QString ToQtFileFilter(const std::string& filter, QString* selected) {
  // Group 1 is the text before the last trailing parentheses, without the spaces in between; group
  // 2 is what those parentheses hold.
  static const QRegularExpression kTrailingParens(R"(^(.*?)\s*\(([^()]*)\)\s*$)");
  QStringList entries;
  for (const auto& [description, pattern] : core::ParseFileFilter(filter)) {
    const QStringList patterns = SplitPatterns(Q(pattern));
    // An entry whose pattern part holds nothing but separators is left out altogether.
    if (patterns.isEmpty()) continue;
    const QString joined = patterns.join(' ');
    QString text = Q(description).trimmed();
    const QRegularExpressionMatch match = kTrailingParens.match(text);
    if (match.hasMatch()) {
      const QString inside = match.captured(2);
      // Qt reads the patterns out of the last parentheses, separated by spaces only.
      if (inside.split(' ', Qt::SkipEmptyParts) == patterns) {
        entries << text;
        continue;
      }
      // Parentheses that list other patterns are dropped and rebuilt: "Images (*.png)" with
      // "*.png;*.jpg" becomes "Images (*.png *.jpg)". Parentheses without a "*", as in "Tools
      // (x86)", stay part of the text.
      if (inside.contains('*')) text = match.captured(1);
    }
    // An empty description leaves only "(patterns)".
    entries << (text.isEmpty() ? QStringLiteral("(%1)").arg(joined)
                               : QStringLiteral("%1 (%2)").arg(text, joined));
  }
  if (selected != nullptr) *selected = entries.isEmpty() ? QString() : entries.front();
  return entries.join(QStringLiteral(";;"));
}

QPixmap NoticePixmapFromIco(std::string_view ico_bytes) {
  // A single-image ICO is tried first; empty means the data holds nothing usable.
  const std::string single = core::PickIcoAsSingleIco(ico_bytes);
  if (single.empty()) return {};
  QPixmap pixmap;
  const QByteArray as_ico(single.data(), static_cast<qsizetype>(single.size()));
  if (pixmap.loadFromData(as_ico, "ICO")) return pixmap;
  // Some entries hold a PNG the ICO reader turns down; read the image bytes by themselves.
  const std::string image = core::PickIcoImage(ico_bytes);
  // Without a format name Qt guesses the format from the bytes themselves.
  if (pixmap.loadFromData(QByteArray(image.data(), static_cast<qsizetype>(image.size())))) return pixmap;
  return {};
}

QtUserInteraction::QtUserInteraction(QWidget* owner, QObject* parent) : QObject(parent), owner_(owner) {}

// Hides and deletes any notice still present when the service goes away.
QtUserInteraction::~QtUserInteraction() { RemoveNotice(); }

void QtUserInteraction::SetOwner(QWidget* owner) { owner_ = owner; }

QWidget* QtUserInteraction::Owner() const { return owner_.data(); }

QSystemTrayIcon* QtUserInteraction::TrayIcon() const { return tray_.data(); }

QWidget* QtUserInteraction::InWindowNotice() const { return in_window_notice_.data(); }

template <typename Fn>
auto QtUserInteraction::OnUiThread(Fn fn) -> decltype(fn()) {
  using Result = decltype(fn());
  // Already on the owning thread: running directly avoids a blocking queued call to its own
  // thread, which would never return.
  if (QThread::currentThread() == thread()) return fn();
  if constexpr (std::is_void_v<Result>) {
    // The caller waits until fn has run, so the lambdas that capture the caller's locals by
    // reference stay valid.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::BlockingQueuedConnection);
  } else {
    // Default-constructed, then filled with fn's return value by invokeMethod before it returns.
    Result result{};
    QMetaObject::invokeMethod(this, std::move(fn), Qt::BlockingQueuedConnection, &result);
    return result;
  }
}

core::MsgAnswer QtUserInteraction::MessageBox(const std::string& text, const std::string& title,
                                              unsigned flags) {
  return OnUiThread([&] { return ShowBox(text, title, flags); });
}

core::MsgAnswer QtUserInteraction::ShowBox(const std::string& text, const std::string& title,
                                           unsigned flags) {
  // A null owner makes the box a top-level window.
  QMessageBox box(owner_.data());
  box.setObjectName(kMessageBoxName);
  box.setWindowTitle(Q(title));
  // Tool output often holds "<" and "&"; it is shown as written, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.setStyleSheet(DialogStyleSheet());
  // A quoted tool output shows the line that matters; the whole of it waits behind the details button.
  const core::BoxText shown = core::SplitBoxText(text);
  box.setText(Q(shown.message));
  if (!shown.details.empty()) box.setDetailedText(Q(shown.details));
  box.setIcon(BoxIcon(flags));
  box.setStandardButtons(BoxButtons(flags));
  // Only with the system-modal or foreground flag; stay-on-top is set only for system-modal.
  if ((flags & (core::mb::kSystemModal | core::mb::kForeground)) != 0) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint, (flags & core::mb::kSystemModal) != 0);
    // Runs once exec's event loop starts and the box is shown, so raise and activation act on a
    // visible window; the box as context keeps it from running after the box is gone.
    QTimer::singleShot(0, &box, [&box] {
      box.raise();
      box.activateWindow();
    });
  }
  box.exec();
  // Closing without a button leaves no clicked button, which maps to NoButton and falls through to
  // ClosedAnswer.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return core::MsgAnswer::kOk;
    case QMessageBox::Cancel:
      return core::MsgAnswer::kCancel;
    case QMessageBox::Yes:
      return core::MsgAnswer::kYes;
    case QMessageBox::No:
      return core::MsgAnswer::kNo;
    default:
      return ClosedAnswer(flags);
  }
}

std::string QtUserInteraction::ChooseOpenFile(const std::string& title, const std::string& filter) {
  return OnUiThread([&] {
    // The dialog may move the process's current directory; relative paths elsewhere must not notice.
    const QString saved_directory = QDir::currentPath();
    QString selected;
    const QString qt_filter = ToQtFileFilter(filter, &selected);
    QFileDialog dialog(owner_.data(), Q(title), QString(), qt_filter);
    dialog.setObjectName(kFileDialogName);
    // Qt's own dialog, so it follows the program's theme and language.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setStyleSheet(DialogStyleSheet());
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Opens on the first filter entry.
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    // An accepted dialog that selected nothing still gives an empty path.
    const QString path = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                             ? dialog.selectedFiles().front()
                             : QString();
    // Restored whether the dialog was accepted or cancelled.
    QDir::setCurrent(saved_directory);
    return NativePath(path).toStdString();
  });
}

std::string QtUserInteraction::ChooseFolder(const std::string& prompt) {
  return OnUiThread([&] {
    const QString saved_directory = QDir::currentPath();
    QFileDialog dialog(owner_.data(), Q(prompt));
    dialog.setObjectName(kFileDialogName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setStyleSheet(DialogStyleSheet());
    dialog.setFileMode(QFileDialog::Directory);
    const QString path = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                             ? dialog.selectedFiles().front()
                             : QString();
    QDir::setCurrent(saved_directory);
    return NativePath(path).toStdString();
  });
}

bool QtUserInteraction::InputText(const std::string& prompt, const std::string& initial, bool masked,
                                  std::string* answer) {
  return OnUiThread([&] {
    QInputDialog dialog(owner_.data());
    dialog.setObjectName(kInputDialogName);
    dialog.setStyleSheet(DialogStyleSheet());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(Q(prompt));
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(Q(initial));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // answer may be null; on cancel it is cleared rather than left as it was.
    if (answer != nullptr) *answer = accepted ? dialog.textValue().toStdString() : std::string();
    return accepted;
  });
}

void QtUserInteraction::SetClipboardText(const std::string& text) {
  // The clipboard is touched on the GUI thread only.
  OnUiThread([&] { QGuiApplication::clipboard()->setText(Q(text)); });
}

bool QtUserInteraction::OpenUrl(const std::string& url) {
  return OnUiThread([&] {
    const QString text = Q(url).trimmed();
    if (text.isEmpty()) return false;
    QUrl target;
    // An absolute path, or a relative one naming an existing file, becomes a file URL made
    // absolute against the current directory.
    if (QDir::isAbsolutePath(text) || QFileInfo::exists(text)) {
      target = QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    } else {
      // Tolerant: addresses arrive with spaces or Chinese unencoded and are encoded here.
      target = QUrl(text, QUrl::TolerantMode);
      // A one-letter scheme, which is how a path such as C:x parses, is refused along with invalid
      // addresses.
      if (!target.isValid() || target.scheme().size() < 2) return false;
    }
    return QDesktopServices::openUrl(target);
  });
}

void QtUserInteraction::ShowTrayNotice(const core::TrayNoticeRequest& request) {
  if (QThread::currentThread() == thread()) {
    ShowNotice(request);
    return;
  }
  // Workers report and move on; the notice follows on the UI thread in the order they were sent.
  QMetaObject::invokeMethod(
      this, [this, request] { ShowNotice(request); }, Qt::QueuedConnection);
}

void QtUserInteraction::RemoveTrayNotice() {
  if (QThread::currentThread() == thread()) {
    RemoveNotice();
    return;
  }
  QMetaObject::invokeMethod(
      this, [this] { RemoveNotice(); }, Qt::QueuedConnection);
}

void QtUserInteraction::ShowNotice(const core::TrayNoticeRequest& request) {
  // One notice at a time: the previous one goes first.
  RemoveNotice();
  const QString title = Q(core::CutUtf8(request.title, core::kNoticeTitleLimit));
  const QString text = Q(core::CutUtf8(request.text, core::kNoticeTextLimit));
  const QPixmap pixmap = NoticePixmapFromIco(request.icon_bytes);
  // Clamped so the multiplication cannot overflow: -5 gives 0, and a huge value gives INT_MAX /
  // 1000 * 1000.
  const int timeout_ms = std::clamp(request.timeout_seconds, 0, INT_MAX / 1000) * 1000;

  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // Without a tray the notice is shown on the owner window.
    in_window_notice_ = ShowInWindowNotice(owner_.data(), title, text, pixmap, request.kind, timeout_ms);
    return;
  }
  QIcon icon = pixmap.isNull() ? QIcon() : QIcon(pixmap);
  // A tray entry without any icon is invisible on most desktops; the owner's own icon is what callers mean.
  if (icon.isNull() && owner_ != nullptr) icon = owner_->windowIcon();
  // Parented to this service, so it also goes when the service does.
  tray_ = new QSystemTrayIcon(icon, this);
  tray_->show();
  tray_->showMessage(title, text, TrayKind(request.kind), timeout_ms);
}

void QtUserInteraction::RemoveNotice() {
  if (tray_ != nullptr) {
    tray_->hide();
    // An immediate delete rather than deleteLater clears the QPointer at once, so the next
    // ShowNotice starts with nothing present.
    delete tray_.data();
  }
  if (in_window_notice_ != nullptr) {
    in_window_notice_->hide();
    delete in_window_notice_.data();
  }
}

}  // namespace bw::shell
