// The generic input window: one prompt, one edit box (masked when asked), a button that loads a text file
// into the box, and OK.
#pragma once

#include <QDialog>
#include <string>

#include "core/user_interaction.h"

class QLabel;
class QLineEdit;

namespace bw::shell {

class InputWindow : public QDialog {
  Q_OBJECT

 public:
  // The prompt shows in the title bar; masked, or a prompt that asks for a password ("密码"), switches the
  // box to masked entry. The file dialog goes through ui.
  InputWindow(const std::string& prompt, bool masked, core::UserInteraction& ui, QWidget* parent = nullptr);

  // The box's text; meaningful after OK.
  std::string Answer() const;

 private:
  void LoadTextFile();

  core::UserInteraction& ui_;
  QLineEdit* edit_ = nullptr;
};

// Opens the window modally; true with *answer set when the user pressed OK, false (answer untouched) when
// the window was closed any other way.
bool RunInputWindow(const std::string& prompt, bool masked, core::UserInteraction& ui, QWidget* parent,
                    std::string* answer);

}  // namespace bw::shell
