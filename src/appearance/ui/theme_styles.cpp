#include "appearance/ui/theme_styles.h"

#include <utility>
#include <vector>

namespace bw::appearance::ui {
namespace {

using Palette = std::vector<std::pair<const char*, const char*>>;

// One sheet for every theme; the palettes fill its @names@.
constexpr char kSheet[] = R"(
#@name@ { background: @ground@; }
QWidget { color: @text@; font-size: 13px; }
QStackedWidget, QStackedWidget > QWidget { background: transparent; }
QLabel[bwClass="title"] { font-size: 22px; font-weight: bold; }
QLabel[bwClass="bigTitle"] { font-size: 34px; font-weight: bold; }
QLabel[bwClass="quote"] { color: @muted@; font-size: 14px; }
QLabel[bwClass="frameNote"] { color: @faint@; font-size: 11px; }
QLabel[bwClass="version"] { color: @version@; font-size: 11px; }
QPushButton { background: @button@; border: 1px solid @line@; border-radius: 6px; padding: 4px 10px; }
QPushButton:hover { background: @hover@; }
QPushButton:pressed { background: @pressed@; }
QPushButton:disabled { color: @faint@; }
QPushButton[bwClass="tile"] { background: @tile@; border: 1px solid @line@; border-radius: 12px; }
QPushButton[bwClass="tile"]:hover { background: @hover@; border-color: @accent@; }
QLabel[bwClass="tileCaption"] { font-size: 26px; font-weight: bold; background: transparent; }
QLabel[bwClass="tileSubcaption"] { font-size: 14px; color: @muted@; background: transparent; }
QPushButton[bwClass="titleBar"] { background: transparent; border: none; font-size: 16px; }
QPushButton[bwClass="titleBar"]:hover { background: @hover@; }
QPushButton#关闭:hover { background: #c42b1c; }
QWidget[bwClass="panel"] { background: @panel@; border: 1px solid @line@; border-radius: 10px; }
QGroupBox { border: 1px solid @line@; border-radius: 8px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: @muted@; }
QListWidget { background: @panel@; border: 1px solid @line@; border-radius: 8px; outline: none; }
QListWidget::item { padding: 6px; border-radius: 6px; }
QListWidget::item:selected { background: @select@; }
QListWidget[bwClass="choices"] { background: transparent; border: none; font-size: 15px; }
QListWidget[bwClass="choices"]::item { padding: 10px 14px; }
QLineEdit, QComboBox, QPlainTextEdit { background: @field@; border: 1px solid @line@; border-radius: 5px;
  padding: 3px 6px; selection-background-color: @select@; }
QComboBox:disabled, QLineEdit:disabled { color: @faint@; }
QComboBox QAbstractItemView { background: @popup@; selection-background-color: @select@; }
QProgressBar { background: @field@; border: 1px solid @line@; border-radius: 4px; text-align: center; }
QProgressBar::chunk { background: @accent@; border-radius: 3px; }
)";

const Palette kBlack = {
    {"ground", "#1b1b1f"},  {"text", "#f2f2f2"},   {"muted", "#b4b4bc"},  {"faint", "#8d8d95"},
    {"version", "#8d8d95"}, {"button", "#2c2c32"}, {"hover", "#3a3a44"},  {"pressed", "#24242a"},
    {"tile", "#26262c"},    {"line", "#36363e"},   {"panel", "#232329"},  {"field", "#2a2a30"},
    {"popup", "#2a2a30"},   {"select", "#2e5b9a"}, {"accent", "#2e8bff"},
};
const Palette kBlackTransparent = {
    {"ground", "rgba(22, 22, 26, 150)"},
    {"text", "#f4f4f4"},
    {"muted", "#c4c4cc"},
    {"faint", "#9a9aa2"},
    {"version", "#9a9aa2"},
    {"button", "rgba(60, 60, 70, 140)"},
    {"hover", "rgba(90, 90, 104, 160)"},
    {"pressed", "rgba(40, 40, 46, 170)"},
    {"tile", "rgba(44, 44, 52, 120)"},
    {"line", "rgba(255, 255, 255, 40)"},
    {"panel", "rgba(36, 36, 42, 130)"},
    {"field", "rgba(20, 20, 24, 140)"},
    {"popup", "#2a2a30"},
    {"select", "rgba(46, 91, 154, 200)"},
    {"accent", "#2e8bff"},
};
const Palette kBlue = {
    {"ground",
     "qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #0b3a75, stop: 0.5 #1f6fc5, stop: 1 #4fb3f0)"},
    {"text", "#ffffff"},
    {"muted", "#d7e8ff"},
    {"faint", "#a9c8ee"},
    {"version", "#0d3b73"},  // the gradient's light corner: pale text would vanish
    {"button", "rgba(255, 255, 255, 40)"},
    {"hover", "rgba(255, 255, 255, 70)"},
    {"pressed", "rgba(0, 30, 80, 90)"},
    {"tile", "rgba(255, 255, 255, 32)"},
    {"line", "rgba(255, 255, 255, 64)"},
    {"panel", "rgba(255, 255, 255, 30)"},
    {"field", "rgba(5, 35, 85, 110)"},
    {"popup", "#1c5aa6"},
    {"select", "rgba(255, 255, 255, 80)"},
    {"accent", "#9fdcff"},
};
const Palette kBlueTransparent = {
    {"ground",
     "qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 rgba(11, 58, 117, 170), stop: 0.5 rgba(31, 111, "
     "197, 150), stop: 1 rgba(79, 179, 240, 130))"},
    {"text", "#ffffff"},
    {"muted", "#e0eeff"},
    {"faint", "#b4d2f4"},
    {"version", "#0d3b73"},
    {"button", "rgba(255, 255, 255, 40)"},
    {"hover", "rgba(255, 255, 255, 70)"},
    {"pressed", "rgba(0, 30, 80, 90)"},
    {"tile", "rgba(255, 255, 255, 28)"},
    {"line", "rgba(255, 255, 255, 70)"},
    {"panel", "rgba(255, 255, 255, 24)"},
    {"field", "rgba(5, 35, 85, 100)"},
    {"popup", "#1c5aa6"},
    {"select", "rgba(255, 255, 255, 80)"},
    {"accent", "#9fdcff"},
};

}  // namespace

QString ThemeStyleSheet(BuiltinTheme theme, bool transparent, const QString& background_name) {
  const Palette& palette = theme == BuiltinTheme::kBlack ? (transparent ? kBlackTransparent : kBlack)
                                                         : (transparent ? kBlueTransparent : kBlue);
  QString sheet = QString::fromUtf8(kSheet);
  sheet.replace(QStringLiteral("@name@"), background_name);
  for (const auto& [key, value] : palette) {
    sheet.replace(QLatin1Char('@') + QLatin1String(key) + QLatin1Char('@'), QString::fromUtf8(value));
  }
  return sheet;
}

QString HomeIconColour(BuiltinTheme theme) {
  return theme == BuiltinTheme::kBlack ? QStringLiteral("#ffffff") : QStringLiteral("#eaf6ff");
}

}  // namespace bw::appearance::ui
