// The desktop's own message boxes, file and folder dialogs, input prompt, clipboard, address opening and
// tray notices behind the user-interaction service. Lives on the UI thread; calls from other threads are
// carried over to it (boxes and dialogs wait for the answer, notices do not), so the UI thread must not be
// blocked waiting on a worker that asks the user something.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <string>
#include <string_view>

#include "core/user_interaction.h"
#include "shell/in_window_notice.h"

class QSystemTrayIcon;
class QWidget;

namespace bw::shell {

// objectNames of the widgets this service shows, for tests and style sheets.
inline constexpr char kMessageBoxName[] = "bwMessageBox";
inline constexpr char kInputDialogName[] = "bwInputDialog";
inline constexpr char kFileDialogName[] = "bwFileDialog";

// A "description|pattern|…" filter as Qt's "description (patterns)" list joined with ";;". Patterns
// separated by ";" become space-separated; a description that already ends in the same "(patterns)" is kept
// as it is. *selected (optional) receives the first entry. Empty for an empty filter.
QString ToQtFileFilter(const std::string& filter, QString* selected = nullptr);

// The icon a notice shows: the .ico entry PickIcoImage chooses, as a pixmap; null when it cannot be read.
QPixmap NoticePixmapFromIco(std::string_view ico_bytes);

class QtUserInteraction : public QObject, public core::UserInteraction {
 public:
  // owner parents the boxes and dialogs and carries the in-window notice; it may be null and may be set
  // later. The service must be created on the UI thread.
  explicit QtUserInteraction(QWidget* owner = nullptr, QObject* parent = nullptr);
  ~QtUserInteraction() override;

  void SetOwner(QWidget* owner);
  QWidget* Owner() const;

  core::MsgAnswer MessageBox(const std::string& text, const std::string& title, unsigned flags) override;
  std::string ChooseOpenFile(const std::string& title = "打开文件",
                             const std::string& filter = "所有文件(*.*)|*.*") override;
  std::string ChooseFolder(const std::string& prompt) override;
  bool InputText(const std::string& prompt, const std::string& initial, bool masked,
                 std::string* answer) override;
  void SetClipboardText(const std::string& text) override;
  // A path (absolute, or relative to an existing file) opens as a local file; anything else must be an
  // address with a scheme. False when it is neither or the desktop refuses it.
  bool OpenUrl(const std::string& url) override;
  // Uses the system tray where there is one; otherwise a small notice on the owner window (or, without an
  // owner, a small frameless window) that hides after the time-out.
  void ShowTrayNotice(const core::TrayNoticeRequest& request) override;
  void RemoveTrayNotice() override;

  // The notice currently present, if any (UI thread only).
  QSystemTrayIcon* TrayIcon() const;
  QWidget* InWindowNotice() const;

 private:
  template <typename Fn>
  auto OnUiThread(Fn fn) -> decltype(fn());

  core::MsgAnswer ShowBox(const std::string& text, const std::string& title, unsigned flags);
  void ShowNotice(const core::TrayNoticeRequest& request);
  void RemoveNotice();

  QPointer<QWidget> owner_;
  QPointer<QSystemTrayIcon> tray_;
  QPointer<QWidget> in_window_notice_;
};

}  // namespace bw::shell
