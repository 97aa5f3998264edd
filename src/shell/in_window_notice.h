// The notice shown where the desktop has no system tray: a small panel in the owner window's corner that
// hides after its time-out, like a tray balloon fading. Clicks go through it to the controls beneath, and put
// it away.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "core/user_interaction.h"

namespace bw::shell {

// objectName of the notice panel; its labels are "bwNoticeIcon", "bwNoticeTitle" and "bwNoticeText", and
// its "noticeKind" property holds the core::NoticeKind number.
inline constexpr char kInWindowNoticeName[] = "bwInWindowNotice";

// Shows title and text as plain text (the caller cuts them to length) with the icon, or the kind's standard
// icon when the icon is null. Without an owner the panel is a small frameless window in the corner of the
// screen. A timeout_ms of 0 or less keeps it visible. The caller owns the returned widget and deletes it.
QWidget* ShowInWindowNotice(QWidget* owner, const QString& title, const QString& text, const QPixmap& icon,
                            core::NoticeKind kind, int timeout_ms);

}  // namespace bw::shell
