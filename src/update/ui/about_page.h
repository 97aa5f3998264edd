// The about page (page 5): the program and tool versions, the credits of the open-source projects the program
// stands on, the site and donation buttons, and the hidden prompt behind the program's name.
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QWidget;

namespace bw::shell {
class MainWindow;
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
  using InputPrompt = std::function<bool(const std::string& prompt, bool masked, std::string* answer)>;
  // check_for_update runs when 超级按钮_检查更新 is pressed.
  AboutPage(shell::MainWindow* window, QWidget* page, InputPrompt input_prompt,
            std::function<void()> check_for_update);

  int about_click_count() const { return about_click_count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnNameClicked();

  shell::MainWindow* window_;
  InputPrompt input_prompt_;
  int about_click_count_ = 0;  // clicks on the name since the last hidden prompt
  std::string prompt_answer_;  // the last answer given with OK; a prompt closed otherwise keeps it
};

}  // namespace bw::update::ui
