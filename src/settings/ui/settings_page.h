// The settings page (page 4): its controls, what the settings file sets on them at start, and the handlers
// that rewrite one line of the file each.
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QWidget;

namespace bw::shell {
class MainWindow;
}

namespace bw::settings::ui {

class SettingsPage : public QObject {
  Q_OBJECT

 public:
  // Builds the page's controls into `page` and wires them; the wireless page's group must exist already.
  SettingsPage(shell::MainWindow* window, QWidget* page);

  // Reads the settings file into the globals and the controls. try_blur is asked only when the settings
  // allow blur. Returns the home-page setting: 0 home, 1 tools, 2 app store.
  int Load(const std::function<bool()>& try_blur);

 private:
  void Build(QWidget* page);
  void Wire();
  // Replaces one line of the settings and rewrites the file.
  void SetLine(int line, const std::string& text);
  void OnBlurSwitch(bool on);
  void OnStoreSourceSave();

  shell::MainWindow* window_;
};

}  // namespace bw::settings::ui
