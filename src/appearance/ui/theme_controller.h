// The main window's theme: the look applied at start, the settings page's theme combo, automatic switch and
// refresh button, and the home-tile icons. Also the quick-install window's look.
#pragma once

#include <QObject>
#include <QPixmap>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "appearance/skin_file.h"
#include "appearance/theme_choice.h"
#include "shell/area.h"
#include "shell/background_jobs.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace bw::shell {
class Frame;
class SlideSwitch;
}  // namespace bw::shell

namespace bw::appearance::ui {

// Paints a background control (and its children through the style sheet) with a built-in theme or a skin.
// A skin look is a picture under the children or a style sheet over the BLACK base; false (nothing changed)
// when the look is neither. A sheet keeps only the pictures inside skin_folder (see ConfineSheetToSkin); what
// it lost is added to dropped when given.
void ApplyBuiltinLook(QWidget* background, BuiltinTheme theme, bool transparent);
bool ApplySkinLook(QWidget* background, const std::string& look, bool transparent,
                   const std::string& skin_folder, std::vector<std::string>* dropped = nullptr);

// The quick-install window's look at its creation: DisableBlur "FALSE" asks BlurWindow(window); the theme
// setting's skin when it exists and parses ("skin_blur" when blurred), else BLACK/BLUE (automatic for an
// empty theme). option_lines: the settings file's lines. Paints `background` (APK解析窗口).
void ApplyQuickInstallTheme(QWidget* window, QWidget* background, const std::string& run_dir,
                            const std::vector<std::string>& option_lines);

class ThemeController : public QObject {
  Q_OBJECT

 public:
  ThemeController(shell::Frame& frame, const shell::AreaContext& context);

  // The look section of the settings page: the blur and automatic switches, the theme combo, its refresh
  // button and the note.
  void AddSettingsRows(shell::AreaRegistry& registry);
  // At the window's creation, after the settings are read: blur, the skin list and the theme at start.
  void Start();

  // Fills 组合框_自定义主题: the two built-in themes, then every Data/Skin/*.skin.
  void FillSkinList();
  // The same on a worker (the refresh button 超级按钮EX7, disabled meanwhile).
  void RefreshSkinList();
  // The handler of the theme combo.
  void ApplyTheme(int index);
  // The handler of 滑动按钮_设置_自动主题.
  void SetAutoTheme(bool on);
  // The handler of 滑动按钮_设置_关闭毛玻璃: saved, and the program closes (blur changes on the next start).
  void SetBlurOff(bool on);
  // The four home icons for "BLACK", "BLUE" or a skin's file name (a skin also when skin is set: a file may
  // be named "BLACK").
  void RecolourHomeIcons(const std::string& theme, bool skin = false);
  // The desktop's colour scheme changed: with the automatic theme on, the matching built-in theme is shown
  // (the setting stays automatic); otherwise nothing changes.
  void FollowDesktopScheme(bool dark);

 private:
  void BuildTemplates(QWidget* look);
  void ApplyAtStart();
  bool Transparent() const;
  void SaveThemeLine(const std::string& line);
  void SelectEntryOf(const std::string& theme, bool skin);
  void FillCombo(const std::vector<std::string>& skins);
  std::optional<SkinFile> LoadSkin(const std::string& file_name) const;
  void ApplyBuiltin(BuiltinTheme theme);
  bool ApplySkin(const SkinFile& skin, const std::string& file_name);

  shell::Frame& frame_;
  const shell::AreaContext& context_;
  QWidget* background_ = nullptr;
  QComboBox* combo_ = nullptr;
  shell::SlideSwitch* auto_switch_ = nullptr;
  shell::SlideSwitch* blur_switch_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QWidget* templates_[2][2] = {};
  std::vector<QLabel*> icons_;
  bool skin_in_use_ = false;
  std::set<std::string> told_dropped_;  // skins whose dropped pictures the user was told of
  shell::BackgroundJobs jobs_{this};
};

}  // namespace bw::appearance::ui
