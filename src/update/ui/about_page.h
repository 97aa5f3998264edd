// The about page (page 5): the program and tool versions, the credits of the open-source projects the program
// stands on, the site and donation buttons, and the hidden prompt behind the program's name.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "shell/area.h"

class QLabel;
class QPushButton;
class QWidget;

namespace bw::shell {
class Frame;
}

namespace bw::update::ui {

struct Credit {
  const char* name;
  const char* address;
};
// The eight credit entries, in list order.
extern const Credit kCredits[8];

class AboutPage : public QObject {
  Q_OBJECT

 public:
  // check_for_update runs when 超级按钮_检查更新 is pressed, with that button.
  AboutPage(shell::Frame& frame, const shell::AreaContext& context, QWidget* page,
            std::function<void(QPushButton* button)> check_for_update);

  // 关于界面EX, the panel that slides in, and 标签_关于_程序版本, where the tool versions go.
  QWidget* panel() const { return panel_; }
  QLabel* versions() const { return versions_; }

  int about_click_count() const { return about_click_count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnNameClicked();

  const shell::AreaContext& context_;
  QWidget* panel_ = nullptr;
  QLabel* versions_ = nullptr;
  int about_click_count_ = 0;  // clicks on the name since the last hidden prompt
  std::string prompt_answer_;  // the last answer given with OK; a prompt closed otherwise keeps it
};

}  // namespace bw::update::ui
