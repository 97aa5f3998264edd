/*
 * Applies built-in themes and skin files to a background widget and runs the settings page's theme
 * controls and the home icons. ApplyBuiltinLook, ApplySkinLook and ApplyQuickInstallTheme paint
 * any given background; ThemeController does the same for the main window and keeps the combo, the
 * switches and the icons in step with Globals. AddSettingsRows registers builders that create the
 * controls, and Start throws unless those builders have run; Start then fills the list, applies
 * the start theme and subscribes to desktop scheme changes. Globals' ThemeName, together with
 * skin_in_use_, tells whether the current theme is a skin file or BLACK/BLUE.
 */
#include "appearance/ui/theme_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "appearance/skin_sheet.h"
#include "appearance/ui/desktop.h"
#include "appearance/ui/theme_styles.h"
#include "core/settings.h"
#include "core/user_interaction.h"
#include "shell/frame.h"
#include "shell/home_icons.h"
#include "shell/main_window_widgets.h"

namespace bw::appearance::ui {
namespace {

constexpr int kValueRole = Qt::UserRole;     // 1 BLACK, 2 BLUE, 0 a skin
constexpr int kFileRole = Qt::UserRole + 1;  // a skin's file name
// Object name of the picture label PictureOf creates; every lookup searches direct children only,
// so a label deeper in the tree is never found.
const char* const kPictureName = "主窗口_皮肤图片";
// Indexed [Index(theme)][transparent]: row 0 BLACK, row 1 BLUE; column 0 opaque, column 1
// transparent.
const char* const kTemplates[2][2] = {{"不透明皮肤_正常", "透明皮肤_正常"},
                                      {"渐变皮肤_不透明晚霞", "渐变皮肤_透明晚霞"}};
// The order matches index i of icons_ and of a skin's icons, so icon i falls back to
// kTileIcons[i].
constexpr shell::HomeIcon kTileIcons[4] = {shell::HomeIcon::kDriver, shell::HomeIcon::kTools,
                                           shell::HomeIcon::kSettings, shell::HomeIcon::kAbout};

QString U(const char* text) { return QString::fromUtf8(text); }
// Every theme other than kBlack maps to 1, the same slot as BLUE in kTemplates and templates_.
int Index(BuiltinTheme theme) { return theme == BuiltinTheme::kBlack ? 0 : 1; }
const char* NameOf(BuiltinTheme theme) { return theme == BuiltinTheme::kBlack ? kBlackName : kBlueName; }

// Created on first use and reused afterwards; each call sizes it to the background's current rect
// and lowers it below the other children, and mouse events pass through it.
QLabel* PictureOf(QWidget* background) {
  auto* picture = background->findChild<QLabel*>(U(kPictureName), Qt::FindDirectChildrenOnly);
  if (picture == nullptr) {
    picture = new QLabel(background);
    picture->setObjectName(U(kPictureName));
    picture->setScaledContents(true);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  picture->setGeometry(background->rect());
  picture->lower();
  return picture;
}

}  // namespace

void ApplyBuiltinLook(QWidget* background, BuiltinTheme theme, bool transparent) {
  // The picture is hidden rather than deleted, so a later picture skin reuses the same label.
  background->setStyleSheet(ThemeStyleSheet(theme, transparent, background->objectName()));
  if (auto* picture = background->findChild<QLabel*>(U(kPictureName), Qt::FindDirectChildrenOnly))
    picture->hide();
}

bool ApplySkinLook(QWidget* background, const std::string& look, bool transparent,
                   const std::string& skin_folder, std::vector<std::string>* dropped) {
  // The BLACK sheet is always the base of a skin, so a skin sheet only needs the rules it changes.
  const QString base = ThemeStyleSheet(BuiltinTheme::kBlack, transparent, background->objectName());
  switch (KindOfSkinContent(look)) {
    case SkinContent::kPicture: {
      QPixmap pixmap;
      // A failed decode returns before the style sheet is touched, leaving the background exactly
      // as it was.
      if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(look.data()), static_cast<uint>(look.size())))
        return false;
      background->setStyleSheet(base);
      QLabel* picture = PictureOf(background);
      picture->setPixmap(pixmap);
      picture->show();
      return true;
    }
    case SkinContent::kStyleSheet: {
      ConfinedSheet sheet = ConfineSheetToSkin(look, skin_folder);
      if (dropped != nullptr) dropped->insert(dropped->end(), sheet.dropped.begin(), sheet.dropped.end());
      // The skin's rules come after the base, so where both match with equal specificity the
      // skin's rule wins.
      background->setStyleSheet(base + QLatin1Char('\n') + QString::fromStdString(sheet.sheet));
      if (auto* picture = background->findChild<QLabel*>(U(kPictureName), Qt::FindDirectChildrenOnly))
        picture->hide();
      return true;
    }
    // Empty or unrecognised content returns false with nothing changed, so callers fall back to a
    // built-in theme.
    case SkinContent::kEmpty:
    case SkinContent::kUnknown:
      break;
  }
  return false;
}

void ApplyQuickInstallTheme(QWidget* window, QWidget* background, const std::string& run_dir,
                            const std::vector<std::string>& option_lines) {
  std::string file_text;
  // The lines are joined with CRLF into one text, so OptionValueByKey can search them as the
  // settings file's text.
  for (const std::string& line : option_lines) file_text += line + "\r\n";
  const std::string disable_blur = core::OptionValueByKey(file_text, "DisableBlur");
  // Only the exact value "TURE" makes the look opaque; a missing or other value stays transparent,
  // and only "FALSE" also asks for blur. Example: "FALSE" on a desktop without a compositor gives
  // BlurWindow 0, so the look becomes opaque.
  bool transparent = disable_blur != "TURE";
  if (disable_blur == "FALSE" && BlurWindow(window, run_dir) == 0) transparent = false;
  const std::string theme = core::OptionValueByKey(file_text, "Theme");
  // A skin is tried first; a missing, unparsable or unusable skin file falls through to the
  // built-in theme below.
  if (const auto text = ReadSkinText(SkinFilePath(run_dir, theme))) {
    if (const auto skin = ParseSkinFile(*text);
        skin && ApplySkinLook(background, skin->Look(transparent), transparent, SkinFolder(run_dir)))
      return;
  }
  StartTheme choice = ChooseStartTheme(theme, false, false);
  // Resolving the automatic choice uses IsSystemDark, a blocking portal read.
  if (choice.automatic) choice.builtin = AutomaticTheme(IsSystemDark());
  ApplyBuiltinLook(background, choice.builtin, transparent);
}

// Parented to the frame's widget, so the controller lives and dies with it; frame and context are
// held by reference and must outlive it.
ThemeController::ThemeController(shell::Frame& frame, const shell::AreaContext& context)
    : QObject(frame.widget()), frame_(frame), context_(context) {}

void ThemeController::AddSettingsRows(shell::AreaRegistry& registry) {
  using shell::SettingsSection;
  // The builders run later, when the registry builds the page; each stores its control in a member
  // that Start requires.
  registry.AddSettingsRow({SettingsSection::kLook, 0, 40, [this](QWidget* look, int top) {
                             blur_switch_ = shell::PlaceSwitch(look, "滑动按钮_设置_关闭毛玻璃",
                                                               U("关闭毛玻璃效果（不推荐）"), 24, top, 260);
                             connect(blur_switch_, &shell::SlideSwitch::clicked, this,
                                     &ThemeController::SetBlurOff);
                           }});
  registry.AddSettingsRow(
      {SettingsSection::kLook, 1, 40, [this](QWidget* look, int top) {
         auto_switch_ = shell::PlaceSwitch(look, "滑动按钮_设置_自动主题",
                                           U("自动主题（跟随系统暗色选择主题）"), 24, top, 260);
         connect(auto_switch_, &shell::SlideSwitch::clicked, this, &ThemeController::SetAutoTheme);
       }});
  registry.AddSettingsRow({SettingsSection::kLook, 2, 40, [this](QWidget* look, int top) {
                             shell::PlaceLabel(look, nullptr, U("自定义主题："), QRect(24, top, 170, 28));
                             combo_ =
                                 shell::Place<QComboBox>(look, "组合框_自定义主题", QRect(196, top, 420, 28));
                             // activated fires only on the user's choice, not on setCurrentIndex,
                             // so SelectEntryOf can move the selection without reapplying a theme.
                             connect(combo_, &QComboBox::activated, this, &ThemeController::ApplyTheme);
                           }});
  registry.AddSettingsRow(
      {SettingsSection::kLook, 3, 44, [this](QWidget* look, int top) {
         refresh_ = shell::PlaceButton(look, "超级按钮EX7", U("刷新"), QRect(196, top, 100, 28));
         connect(refresh_, &QPushButton::clicked, this, &ThemeController::RefreshSkinList);
       }});
  registry.AddSettingsRow(
      {SettingsSection::kLook, 4, 56, [this](QWidget* look, int top) {
         auto* note = shell::PlaceLabel(
             look, "标签_关闭毛玻璃提示",
             U("毛玻璃需要桌面合成器提供模糊效果（如KDE Plasma）；不支持时自动使用不透明主题。\n"
               "主题文件放在程序目录的 Data/Skin/ 下（*.skin），点击刷新即可载入。"),
             QRect(24, top, 600, 48), "frameNote");
         note->setWordWrap(true);
         // templates_ is filled only here, and ApplyBuiltin reads it, so a built-in theme cannot
         // be applied before this row's builder has run.
         BuildTemplates(look);
       }});
}

void ThemeController::Start() {
  background_ = frame_.background();
  const std::vector<QLabel*> pictures = frame_.home_tile_pictures();
  // At most four pictures are taken, matching kTileIcons and the skin's icon slots.
  for (size_t i = 0; i < pictures.size() && i < 4; ++i) {
    pictures[i]->setObjectName(U(kHomeIconMembers[i]));
    icons_.push_back(pictures[i]);
  }
  if (blur_switch_ == nullptr || auto_switch_ == nullptr || combo_ == nullptr || refresh_ == nullptr) {
    throw std::logic_error("the theme's settings rows were not built");
  }
  // Blur is asked of the desktop only when the settings allow it.
  const core::Globals& g = *context_.globals;
  // With "TURE" the || skips blur_window, so no blur is requested. Example: "FALSE" and
  // blur_window returning 0 also show the switch on, which makes Transparent() false.
  blur_switch_->setChecked(g.DisableBlurValue == "TURE" || !context_.blur_window(frame_.widget()));
  // The list is filled before ApplyAtStart because SelectEntryOf looks entries up in it.
  FillSkinList();
  ApplyAtStart();
  auto* watcher = new DesktopSchemeWatcher(this);
  // Without a known bus only Qt's own hint can reach FollowDesktopScheme.
  if (const std::optional<QDBusConnection> bus = KnownSessionBus()) watcher->Watch(*bus);
  connect(watcher, &DesktopSchemeWatcher::SchemeChanged, this, &ThemeController::FollowDesktopScheme);
}

void ThemeController::FollowDesktopScheme(bool dark) {
  if (auto_switch_ == nullptr || !auto_switch_->isChecked()) return;
  core::Globals& g = *context_.globals;
  const BuiltinTheme theme = AutomaticTheme(dark);
  // ThemeName changes in memory only; nothing is saved, so the file keeps the empty automatic
  // "Theme=".
  g.ThemeName = NameOf(theme);
  skin_in_use_ = false;
  ApplyBuiltin(theme);
  SelectEntryOf(g.ThemeName, false);
  RecolourHomeIcons(g.ThemeName);
}

void ThemeController::BuildTemplates(QWidget* look) {
  // The built-in themes' templates: applying one copies its skin to 主窗口.
  for (BuiltinTheme theme : {BuiltinTheme::kBlack, BuiltinTheme::kBlue}) {
    for (bool transparent : {false, true}) {
      auto* holder = new QWidget(look);
      holder->setObjectName(U(kTemplates[Index(theme)][transparent ? 1 : 0]));
      // The sheets are built for the object name 主窗口, so their ground rule selects #主窗口; the
      // hidden holder just carries the sheet in its "skin" property.
      holder->setProperty("skin", ThemeStyleSheet(theme, transparent, U("主窗口")));
      holder->hide();
      templates_[Index(theme)][transparent ? 1 : 0] = holder;
    }
  }
}

void ThemeController::SetBlurOff(bool on) {
  context_.ui->MessageBox("已修改毛玻璃配置，重启程序生效！", "提示", core::mb::kIconInformation);
  core::Globals& g = *context_.globals;
  // The in-memory line changes even when saving fails, and the program closes either way.
  core::SetOptionLine(g.OptionLines, core::kDisableBlurLine, on ? "DisableBlur=TURE" : "DisableBlur=FALSE");
  if (!core::SaveOptions(g.RunDir, g.OptionLines)) {
    context_.ui->MessageBox("设置保存失败，无法写入配置文件：\n" + core::OptionFilePath(g.RunDir), "错误",
                            core::mb::kIconError);
  }
  // The user starts it again by hand; until then nothing of ours may be left running.
  frame_.CloseProgram();
}

// Reads blur_switch_, so it is only valid once the settings rows have been built.
bool ThemeController::Transparent() const { return !blur_switch_->isChecked(); }

// nullopt when the file is missing or unreadable; otherwise whatever ParseSkinFile gives.
std::optional<SkinFile> ThemeController::LoadSkin(const std::string& file_name) const {
  const auto text = ReadSkinText(SkinFilePath(context_.run_dir(), file_name));
  if (!text) return std::nullopt;
  return ParseSkinFile(*text);
}

void ThemeController::ApplyBuiltin(BuiltinTheme theme) {
  // The templates carry the sheets; a picture skin's picture goes away with the skin.
  const QWidget* holder = templates_[Index(theme)][Transparent() ? 1 : 0];
  background_->setStyleSheet(holder->property("skin").toString());
  if (auto* picture = background_->findChild<QLabel*>(U(kPictureName), Qt::FindDirectChildrenOnly))
    picture->hide();
}

bool ThemeController::ApplySkin(const SkinFile& skin, const std::string& file_name) {
  std::vector<std::string> dropped;
  if (!ApplySkinLook(background_, skin.Look(Transparent()), Transparent(), SkinFolder(context_.run_dir()),
                     &dropped))
    return false;
  // insert(...).second is true only the first time a file name is seen, so each skin's dropped
  // pictures are reported at most once per run.
  if (!dropped.empty() && told_dropped_.insert(file_name).second) {
    // After the window's creation, so the box never stands before the window.
    QTimer::singleShot(0, this, [this, text = DroppedPicturesText(dropped)] {
      context_.ui->MessageBox(text, "提示", core::mb::kIconWarning);
    });
  }
  return true;
}

void ThemeController::ApplyAtStart() {
  core::Globals& g = *context_.globals;
  std::string theme = g.ThemeName;
  const auto text = ReadSkinText(SkinFilePath(context_.run_dir(), theme));
  // A missing file leaves the name as it is (for example "BLACK"); an existing file named after a
  // built-in theme is tried as a skin first.
  const std::optional<SkinFile> skin = text ? ParseSkinFile(*text) : std::nullopt;
  const bool skin_applied = skin && ApplySkin(*skin, theme);
  // A skin file that does not serve leaves the choice to the automatic theme.
  if (text && !skin_applied) theme.clear();
  StartTheme choice = ChooseStartTheme(theme, skin_applied, false);
  if (choice.automatic) {
    choice.builtin = AutomaticTheme(IsSystemDark());
    // The resolved name is kept in memory, so ThemeName never stays empty after the start.
    g.ThemeName = NameOf(choice.builtin);
    auto_switch_->setChecked(true);
  }
  if (!skin_applied) ApplyBuiltin(choice.builtin);
  skin_in_use_ = skin_applied;
  SelectEntryOf(g.ThemeName, skin_in_use_);
  // While automatic the combo is locked, so only the switch changes the theme.
  combo_->setEnabled(!auto_switch_->isChecked());
  RecolourHomeIcons(g.ThemeName, skin_in_use_);
}

void ThemeController::SelectEntryOf(const std::string& theme, bool skin) {
  if (!skin) {
    // FillCombo puts BLACK at index 0 and BLUE at 1; any name other than kBlackName selects 1.
    combo_->setCurrentIndex(theme == kBlackName ? 0 : 1);
    return;
  }
  // Skins are found by file name (with ".skin"), not by the shown caption.
  int found = combo_->findData(QString::fromStdString(theme), kFileRole);
  if (found < 0) {
    // A skin the list does not hold ("BLACK" without ".skin"): shown all the same.
    combo_->addItem(QString::fromStdString(SkinDisplayName(theme)), 0);
    found = combo_->count() - 1;
    combo_->setItemData(found, QString::fromStdString(theme), kFileRole);
  }
  combo_->setCurrentIndex(found);
}

void ThemeController::FillCombo(const std::vector<std::string>& skins) {
  // clear() also drops the current selection, so callers reselect afterwards.
  combo_->clear();
  combo_->addItem(U(kBlackCaption), 1);
  combo_->addItem(U(kBlueCaption), 2);
  for (const std::string& name : skins) {
    combo_->addItem(QString::fromStdString(name), 0);
    // The caption is the bare name, the file role adds the extension: "Night" is shown and
    // "Night.skin" is loaded.
    combo_->setItemData(combo_->count() - 1, QString::fromStdString(name + ".skin"), kFileRole);
  }
}

void ThemeController::FillSkinList() { FillCombo(ListSkinNames(context_.run_dir())); }

void ThemeController::RefreshSkinList() {
  refresh_->setEnabled(false);
  // Only the run-folder string is captured, so the listing reads no member state; the button stays
  // disabled until the result arrives.
  jobs_.Run([run_dir = context_.run_dir()](const core::RunControl&) { return ListSkinNames(run_dir); },
            [this](std::vector<std::string> skins) {
              FillCombo(skins);
              SelectEntryOf(context_.globals->ThemeName, skin_in_use_);
              refresh_->setEnabled(true);
            });
}

void ThemeController::SaveThemeLine(const std::string& line) {
  core::Globals& g = *context_.globals;
  // The in-memory line is replaced before saving and stays replaced when the save fails.
  core::SetOptionLine(g.OptionLines, core::kThemeLine, line);
  if (!core::SaveOptions(g.RunDir, g.OptionLines)) {
    context_.ui->MessageBox("设置保存失败，无法写入配置文件：\n" + core::OptionFilePath(g.RunDir), "错误",
                            core::mb::kIconError);
  }
}

void ThemeController::ApplyTheme(int index) {
  // Guards the -1 that activated can deliver on an empty combo.
  if (index < 0 || index >= combo_->count()) return;
  core::Globals& g = *context_.globals;
  const int value = combo_->itemData(index, kValueRole).toInt();
  if (value == 1 || value == 2) {
    const BuiltinTheme theme = value == 1 ? BuiltinTheme::kBlack : BuiltinTheme::kBlue;
    g.ThemeName = NameOf(theme);
    skin_in_use_ = false;
    ApplyBuiltin(theme);
    RecolourHomeIcons(g.ThemeName);
    SaveThemeLine(std::string("Theme=") + NameOf(theme));
    return;
  }
  const std::string file = combo_->itemData(index, kFileRole).toString().toStdString();
  const std::optional<SkinFile> skin = LoadSkin(file);
  // On failure ThemeName and skin_in_use_ are untouched, so reselecting them puts the combo back
  // on the look still shown.
  if (!skin || !ApplySkin(*skin, file)) {
    context_.ui->MessageBox(kApplyFailedText, "错误", core::mb::kIconError);
    SelectEntryOf(g.ThemeName, skin_in_use_);  // the look and the setting stay as they were
    return;
  }
  g.ThemeName = file;
  skin_in_use_ = true;
  RecolourHomeIcons(file, true);
  SaveThemeLine("Theme=" + file);
}

void ThemeController::SetAutoTheme(bool on) {
  auto_switch_->setChecked(on);
  // Off always goes to BLACK (index 0); on picks BLUE for a light desktop and BLACK for a dark
  // one.
  const int index = on && !IsSystemDark() ? 1 : 0;
  combo_->setCurrentIndex(index);
  ApplyTheme(index);
  // ApplyTheme has just saved "Theme=BLACK" or "Theme=BLUE"; with the switch on, that line is
  // overwritten by the empty automatic value.
  if (on) SaveThemeLine("Theme=");
  combo_->setEnabled(!on);
}

void ThemeController::RecolourHomeIcons(const std::string& theme, bool skin_file) {
  const qreal ratio = frame_.widget()->devicePixelRatioF();
  std::optional<SkinFile> skin;
  // Any name other than kBlueName colours the drawn icons like BLACK, skins included.
  QColor colour(HomeIconColour(theme == kBlueName ? BuiltinTheme::kBlue : BuiltinTheme::kBlack));
  // A skin is loaded when flagged or when the name is not a built-in one, so a skin file called
  // "BLACK" needs the flag.
  if (skin_file || (theme != kBlackName && theme != kBlueName)) skin = LoadSkin(theme);
  for (size_t i = 0; i < icons_.size(); ++i) {
    QPixmap picture;
    if (skin && !skin->icons[i].empty()) {
      const std::string& bytes = skin->icons[i];
      if (picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                               static_cast<uint>(bytes.size()))) {
        // Scaled in device pixels and then tagged with the ratio, so the icon keeps its logical
        // size sharply; at ratio 2 it is twice kHomeIconSize in pixels.
        picture = picture.scaled(QSize(shell::kHomeIconSize, shell::kHomeIconSize) * ratio,
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
      }
    }
    // A missing skin icon or one that fails to decode falls back to the drawn icon in the theme
    // colour.
    if (picture.isNull()) picture = shell::DrawHomeIcon(kTileIcons[i], colour, ratio);
    icons_[i]->setPixmap(picture);
  }
}

}  // namespace bw::appearance::ui
