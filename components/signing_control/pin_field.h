// The PIN field: the characters typed go straight into locked memory, and the line edit holds
// only a filler character for each. So neither its text nor its undo history (which Qt does
// not wipe) ever holds the PIN. Typing appends and Backspace removes the last character;
// pasting, dropping and input methods are refused.
#pragma once

#include <QLineEdit>

#include <memory>
#include <vector>

#include "components/pkcs11/secret.h"

namespace torvel::signing_control {

class PinField final : public QLineEdit {
  public:
    explicit PinField(QWidget* parent);

    // Hands over the PIN typed and empties the field.
    std::shared_ptr<pkcs11::Secret> TakePin();
    void Clear();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    void ShowCount();

    std::unique_ptr<pkcs11::Secret> typed_;
    // The UTF-8 length of each character typed, so Backspace removes a whole one.
    std::vector<unsigned char> lengths_;
};

}  // namespace torvel::signing_control
