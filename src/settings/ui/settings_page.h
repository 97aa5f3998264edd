// The settings page (page 4): its controls, what the settings file sets on them at start, and the handlers
// that rewrite one line of the file each.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "shell/area.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace bw::shell {
class Frame;
class SlideSwitch;
}  // namespace bw::shell

namespace bw::settings::ui {

class SettingsPage : public QObject {
  Q_OBJECT

 public:
  // Builds the page's controls into `page`, then the rows other areas registered for its sections, and wires
  // its own.
  SettingsPage(shell::Frame& frame, const shell::AreaContext& context, const shell::AreaRegistry& registry,
               QWidget* page);

  // Reads the settings file into the globals and the controls. Returns the home-page setting: 0 home,
  // 1 tools, 2 app store.
  int Load();

  // The section list and the section stack, which slide in.
  QWidget* sections_list() const;
  QWidget* sections() const;

 private:
  void Build(QWidget* page, const shell::AreaRegistry& registry);
  void Wire();
  // Replaces one line of the settings and rewrites the file.
  void SetLine(int line, const std::string& text);
  void OnStoreSourceSave();

  const shell::AreaContext& context_;
  QListWidget* sections_list_ = nullptr;         // 图标列表框_设置
  QStackedWidget* sections_ = nullptr;           // 选择夹_设置
  QComboBox* home_page_ = nullptr;               // 组合框_默认主页
  QComboBox* source_ = nullptr;                  // 组合框_下载源
  QComboBox* quote_source_ = nullptr;            // 组合框_下载源1
  QComboBox* store_route_ = nullptr;             // 组合框_下载源2
  shell::SlideSwitch* verify_device_ = nullptr;  // 滑动按钮EX2
  shell::SlideSwitch* one_to_apk_ = nullptr;     // 滑动按钮EX4
  QLineEdit* store_source_ = nullptr;            // 编辑框EX6
  QPushButton* store_source_save_ = nullptr;     // 按钮EX13
  QComboBox* source_history_ = nullptr;          // 组合框EX3
};

}  // namespace bw::settings::ui
