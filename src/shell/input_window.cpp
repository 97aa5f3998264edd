/*
 * A fixed-size modal dialog that asks for one line of text. The constructor places the prompt, the
 * edit box, a file button and OK at fixed positions. LoadTextFile asks ui for a text file and
 * replaces the box's content with the file's. RunInputWindow runs the dialog on the stack and
 * copies the answer out before the dialog is destroyed.
 */
#include "shell/input_window.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/text.h"
#include "shell/main_window_widgets.h"

namespace bw::shell {
namespace {
// Converts the UTF-8 literals that the object names and captions here are written in.
QString U(const char* text) { return QString::fromUtf8(text); }
}  // namespace

InputWindow::InputWindow(const std::string& prompt, bool masked, core::UserInteraction& ui, QWidget* parent)
    : QDialog(parent), ui_(ui) {
  setObjectName(U("通用输入窗口"));
  setFixedSize(336, 157);
  setWindowTitle(QString::fromStdString(prompt));
  setStyleSheet(DialogStyleSheet());
  auto* title = new QLabel(QString::fromStdString(prompt), this);
  title->setObjectName(U("通用输入窗口EX"));
  title->setGeometry(12, 8, 312, 26);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(U("编辑框_输入内容"));
  edit_->setGeometry(18, 40, 299, 80);
  // The right margin of 30 keeps typed text from running under the 24-wide file button, which sits
  // inside the box (x 275–299 within 18–317).
  edit_->setTextMargins(4, 0, 30, 0);
  if (masked || core::FindText(prompt, "密码") > 0) edit_->setEchoMode(QLineEdit::Password);
  auto* upload = new QPushButton(U("…"), this);
  upload->setObjectName(U("超级按钮_上传文件"));
  upload->setGeometry(275, 56, 24, 24);
  upload->setToolTip(U("从文本文件读取"));
  connect(upload, &QPushButton::clicked, this, &InputWindow::LoadTextFile);
  auto* ok = new QPushButton(U("确定"), this);
  ok->setObjectName(U("按钮EX1"));
  ok->setGeometry(124, 124, 88, 26);
  // As the default button, OK is triggered by Enter in the box.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

std::string InputWindow::Answer() const { return edit_->text().toStdString(); }

void InputWindow::LoadTextFile() {
  const std::string path = ui_.ChooseOpenFile("请选择文件：", "文本文档(*.txt)|*.txt");
  // An empty path means the choice was cancelled. A file that cannot be opened also leaves the box
  // as it was.
  if (path.empty()) return;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return;
  // The file's bytes read in the local encoding, whatever they are.
  edit_->setText(QString::fromLocal8Bit(file.readAll()));
}

bool RunInputWindow(const std::string& prompt, bool masked, core::UserInteraction& ui, QWidget* parent,
                    std::string* answer) {
  InputWindow window(prompt, masked, ui, parent);
  if (window.exec() != QDialog::Accepted) return false;
  // The answer is read before the dialog leaves scope. A null answer pointer still reports true
  // for OK.
  if (answer != nullptr) *answer = window.Answer();
  return true;
}

}  // namespace bw::shell
