/*
 * Builds the keys tab and sends what it asks for to the current device through adb on a background
 * worker. The constructor places the key list, the five-button pad and the text group, and
 * connects them to SendKey and SendText. Both methods first call require_device, build their
 * commands from the tool folder and the current serial, disable the widget that started them, and
 * re-enable it when the worker's done callback runs on the UI thread. Text goes either as one
 * escaped input text command or as a push, chmod and yadb run.
 */
#include "input/ui/keys_controls.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/adb_commands.h"
#include "core/files.h"
#include "core/tools.h"
#include "input/input_commands.h"
#include "input/input_text.h"
#include "shell/main_window_widgets.h"

namespace bw::input::ui {
namespace {

using shell::Place;
using shell::PlaceButton;
using shell::PlaceLabel;

QString U(const char* text) { return QString::fromUtf8(text); }

constexpr unsigned kErrorBox = core::mb::kOk | core::mb::kIconError;
constexpr unsigned kWarningBox = core::mb::kOk | core::mb::kIconWarning;

// What the text job hands back: ok only when no command failed the TypingFailed check, and the
// collected output or error text of each command run, for the failure message.
struct TextAnswer {
  bool ok = false;
  std::string output;
};

}  // namespace

KeysControls::KeysControls(QWidget* tab, InputServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  PlaceLabel(tab, nullptr, U("按键模拟"), QRect(24, 46, 150, 28));
  key_list_ = Place<QListWidget>(tab, "图标列表框EX1", QRect(24, 76, 150, 316));
  for (const NamedKey& key : kKeyList) key_list_->addItem(U(key.text));
  connect(key_list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = key_list_->row(item);
    // Rows follow kKeyList order, so the row indexes it directly; a row outside the list (row
    // gives -1 for an item not in it) sends nothing.
    if (row >= 0 && row < static_cast<int>(kKeyList.size())) SendKey(key_list_, kKeyList[row].code);
  });

  auto* pad = Place<QGroupBox>(tab, "分组框_虚拟遥控器", QRect(190, 46, 200, 200));
  pad->setTitle(U("虚拟遥控器"));
  struct PadButton {
    const char* name;
    const char* text;
    QRect geometry;
    int code;
  };
  const PadButton buttons[] = {
      {"超级按钮EX9", "▲", QRect(75, 28, 50, 44), kKeyUp},
      {"超级按钮EX11", "▼", QRect(75, 140, 50, 44), kKeyDown},
      {"超级按钮EX12", "◀", QRect(16, 84, 50, 44), kKeyLeft},
      {"超级按钮EX13", "▶", QRect(134, 84, 50, 44), kKeyRight},
      {"超级按钮EX10", "OK", QRect(75, 84, 50, 44), kKeyCentre},
  };
  for (const PadButton& b : buttons) {
    QPushButton* button = PlaceButton(pad, b.name, U(b.text), b.geometry);
    // The code is copied out of the loop element so each lambda keeps its own key; the clicked
    // button itself is what gets disabled.
    const int code = b.code;
    connect(button, &QPushButton::clicked, this, [this, button, code] { SendKey(button, code); });
  }

  auto* text_group = Place<QGroupBox>(tab, "分组框_文字输入", QRect(404, 46, 240, 200));
  text_group->setTitle(U("文字输入"));
  text_box_ = Place<QLineEdit>(text_group, "编辑框EX7", QRect(12, 30, 216, 28));
  yadb_switch_ = shell::PlaceSwitch(text_group, "滑动按钮EX3", U("使用yadb输入（支持中文）："), 12, 76, 164);
  send_button_ = PlaceButton(text_group, "按钮EX14", U("发送"), QRect(12, 120, 100, 30));
  connect(send_button_, &QPushButton::clicked, this, &KeysControls::SendText);
}

KeysControls::~KeysControls() { worker_.Shutdown(); }

void KeysControls::SendKey(QWidget* source, int key_code) {
  if (!services_.require_device()) return;
  const auto& g = *services_.globals;
  const core::Command command = core::AdbKeyEvent(g.ToolDir, g.Current.Serial(), key_code);
  source->setEnabled(false);
  core::CommandRunner* runner = services_.runner;
  worker_.Run(
      [runner, command](const core::RunControl& control) { return runner->Run(command, control).started(); },
      [source](bool) { source->setEnabled(true); });
}

void KeysControls::SendText() {
  if (!services_.require_device()) return;
  const std::string text = text_box_->text().toStdString();
  // An empty box sends nothing and shows no message.
  if (text.empty()) return;
  const auto& g = *services_.globals;
  const std::string serial = g.Current.Serial();
  std::vector<core::Command> commands;
  if (yadb_switch_->isChecked()) {
    const std::string yadb = core::ToolProgram(g.ToolDir, "yadb");
    if (!core::FileExists(yadb)) {
      services_.ui->MessageBox(
          "工具目录（ADB）中没有yadb，无法使用yadb输入。请关闭“使用yadb输入”，或把yadb放入工具目录。", "错误",
          kErrorBox);
      return;
    }
    // Order matters: the binary is pushed to kDeviceYadbPath, made executable, then run to type
    // the text; it is pushed again on every send.
    commands = {core::AdbPush(g.ToolDir, serial, yadb, core::kDeviceYadbPath),
                core::AdbMakeExecutable(g.ToolDir, serial, core::kDeviceYadbPath),
                core::AdbYadbType(g.ToolDir, serial, text)};
  } else {
    // EscapeForInputText gives nothing for text that input text cannot type, and such text is
    // refused with a warning instead of being sent.
    const std::optional<std::string> escaped = EscapeForInputText(text);
    if (!escaped) {
      services_.ui->MessageBox(
          "系统的input命令只能输入英文、数字和半角符号（且不能含有“%"
          "s”）。\n输入中文等字符请打开“使用yadb输入（支持中文）”。",
          "警告", kWarningBox);
      return;
    }
    commands = {core::AdbInputText(g.ToolDir, serial, *escaped)};
  }
  send_button_->setEnabled(false);
  core::CommandRunner* runner = services_.runner;
  worker_.Run(
      [runner, commands](const core::RunControl& control) {
        TextAnswer answer;
        for (const core::Command& command : commands) {
          const core::CommandResult result = runner->Run(command, control);
          answer.output += result.started() ? result.output : result.error;
          // The first failing command ends the job with ok false, so later steps (chmod or typing
          // after a failed push) never run.
          if (TypingFailed(result)) return answer;
        }
        answer.ok = true;
        return answer;
      },
      [this](TextAnswer answer) {
        send_button_->setEnabled(true);
        // The box is cleared whether or not sending worked; on failure the message holds the
        // collected output.
        text_box_->clear();
        if (!answer.ok) services_.ui->MessageBox("文字发送失败：\n" + answer.output, "错误", kErrorBox);
      });
}

}  // namespace bw::input::ui
