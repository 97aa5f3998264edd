// The built-in themes' style sheets: 默认经典黑 (BLACK) and 时尚渐变蓝 (BLUE), each opaque and transparent
// (for a window the desktop blurs). The background control's name is given, so the main window (主窗口) and
// the quick-install window (APK解析窗口) share them.
#pragma once

#include <QString>

#include "appearance/theme_choice.h"

namespace bw::appearance::ui {

QString ThemeStyleSheet(BuiltinTheme theme, bool transparent, const QString& background_name);

// The home-tile icon colour of a built-in theme.
QString HomeIconColour(BuiltinTheme theme);

}  // namespace bw::appearance::ui
