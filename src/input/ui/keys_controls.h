// The keys tab: the list of eight named keys, the direction pad (group "虚拟遥控器") and the text group
// ("文字输入") with its yadb switch. Keys are sent on a worker; the list or pad is disabled until adb
// answers. Text goes through `input text` (escaped; what it cannot type is refused with a hint to use yadb)
// or, with the switch on, through the device-side yadb pushed from the tool folder.
#pragma once

#include <QObject>
#include <string>

#include "input/ui/input_services.h"
#include "shell/background_jobs.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace bw::shell {
class SlideSwitch;
}

namespace bw::input::ui {

class KeysControls : public QObject {
  Q_OBJECT

 public:
  KeysControls(QWidget* tab, InputServices services, QObject* parent = nullptr);
  ~KeysControls() override;

  void SendKey(QWidget* source, int key_code);
  void SendText();

 private:
  InputServices services_;
  QListWidget* key_list_ = nullptr;
  QLineEdit* text_box_ = nullptr;
  QPushButton* send_button_ = nullptr;
  shell::SlideSwitch* yadb_switch_ = nullptr;
  shell::BackgroundJobs worker_{this, kInputRunDeadline};
};

}  // namespace bw::input::ui
