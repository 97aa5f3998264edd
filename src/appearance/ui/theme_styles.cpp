/*
 * Builds the Qt style sheets of the two built-in themes by text substitution. One template holds
 * @key@ placeholders, and four palettes (BLACK and BLUE, each opaque and transparent) map every
 * key to a colour, rgba value or gradient. ThemeStyleSheet picks a palette, writes the background
 * widget's object name into @name@ so the ground rule applies to that widget alone, then replaces
 * each key. HomeIconColour gives the drawn home icons' colour for each built-in theme.
 */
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
QScrollBar:vertical { background: @trough@; width: 10px; margin: 0; border: none; }
QScrollBar:horizontal { background: @trough@; height: 10px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: @handle@; min-height: 24px; border-radius: 3px; margin: 2px; }
QScrollBar::handle:horizontal { background: @handle@; min-width: 24px; border-radius: 3px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

// All four palettes hold the same 17 keys that the template uses; a key missing from one palette
// would be left as literal @key@ text in that theme's sheet.
const Palette kBlack = {
    {"ground", "#1b1b1f"},  {"text", "#f2f2f2"},   {"muted", "#b4b4bc"},  {"faint", "#8d8d95"},
    {"version", "#f2f2f2"}, {"button", "#2c2c32"}, {"hover", "#3a3a44"},  {"pressed", "#24242a"},
    {"tile", "#26262c"},    {"line", "#36363e"},   {"panel", "#232329"},  {"field", "#2a2a30"},
    {"popup", "#2a2a30"},   {"select", "#2e5b9a"}, {"accent", "#2e8bff"}, {"trough", "#232329"},
    {"handle", "#55555f"},
};
// Alphas between 90 and 200 of 255 let the blurred desktop show through; popup stays opaque, so
// the combo's drop-down list does not.
const Palette kBlackTransparent = {
    {"ground", "rgba(22, 22, 26, 150)"},
    {"text", "#f4f4f4"},
    {"muted", "#c4c4cc"},
    {"faint", "#9a9aa2"},
    {"version", "#f2f2f2"},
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
    {"trough", "rgba(20, 20, 24, 90)"},
    {"handle", "rgba(255, 255, 255, 70)"},
};
// White text on a blue that stays dark enough to read it (4.5:1) into the lightest corner; buttons and
// tiles darken the ground rather than lighten it.
const Palette kBlue = {
    {"ground",
     "qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #0b3a75, stop: 0.5 #16589f, stop: 1 #1c65b2)"},
    {"text", "#ffffff"},
    {"muted", "#e8f2ff"},
    {"faint", "#d3e4f8"},
    {"version", "#f2f2f2"},  // on its own dark plate, whatever the ground
    {"button", "rgba(0, 20, 60, 80)"},
    {"hover", "rgba(255, 255, 255, 26)"},
    {"pressed", "rgba(0, 20, 60, 130)"},
    {"tile", "rgba(0, 20, 60, 60)"},
    {"line", "rgba(255, 255, 255, 64)"},
    {"panel", "rgba(0, 20, 60, 50)"},
    {"field", "rgba(5, 35, 85, 110)"},
    {"popup", "#164f8f"},
    {"select", "rgba(0, 10, 40, 120)"},
    {"accent", "#9fdcff"},
    {"trough", "rgba(5, 35, 85, 60)"},
    {"handle", "rgba(255, 255, 255, 90)"},
};
// The same keys as kBlue, with alpha on each gradient stop and a slightly different line and
// field.
const Palette kBlueTransparent = {
    {"ground",
     "qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 rgba(11, 58, 117, 190), stop: 0.5 rgba(22, 88, "
     "159, 180), stop: 1 rgba(28, 101, 178, 170))"},
    {"text", "#ffffff"},
    {"muted", "#e8f2ff"},
    {"faint", "#d3e4f8"},
    {"version", "#f2f2f2"},
    {"button", "rgba(0, 20, 60, 80)"},
    {"hover", "rgba(255, 255, 255, 26)"},
    {"pressed", "rgba(0, 20, 60, 130)"},
    {"tile", "rgba(0, 20, 60, 60)"},
    {"line", "rgba(255, 255, 255, 70)"},
    {"panel", "rgba(0, 20, 60, 50)"},
    {"field", "rgba(5, 35, 85, 100)"},
    {"popup", "#164f8f"},
    {"select", "rgba(0, 10, 40, 120)"},
    {"accent", "#9fdcff"},
    {"trough", "rgba(5, 35, 85, 60)"},
    {"handle", "rgba(255, 255, 255, 90)"},
};

}  // namespace

QString ThemeStyleSheet(BuiltinTheme theme, bool transparent, const QString& background_name) {
  // Any theme other than kBlack gets a BLUE palette, chosen as opaque or transparent.
  const Palette& palette = theme == BuiltinTheme::kBlack ? (transparent ? kBlackTransparent : kBlack)
                                                         : (transparent ? kBlueTransparent : kBlue);
  QString sheet = QString::fromUtf8(kSheet);
  // Every occurrence is replaced. Example: with the name 主窗口 and kBlack, "#@name@ { background:
  // @ground@; }" becomes "#主窗口 { background: #1b1b1f; }".
  sheet.replace(QStringLiteral("@name@"), background_name);
  for (const auto& [key, value] : palette) {
    // Each key is wrapped in @ on both sides, so replacing "line" cannot touch other text that
    // merely contains that word.
    sheet.replace(QLatin1Char('@') + QLatin1String(key) + QLatin1Char('@'), QString::fromUtf8(value));
  }
  return sheet;
}

QString HomeIconColour(BuiltinTheme theme) {
  // BLACK's icons are plain white and BLUE's are a pale blue; skins get BLACK's colour from
  // RecolourHomeIcons.
  return theme == BuiltinTheme::kBlack ? QStringLiteral("#ffffff") : QStringLiteral("#eaf6ff");
}

}  // namespace bw::appearance::ui
