#include "components/signing_control/pin_field.h"

#include <QKeyEvent>

#include <string_view>

#include "platform/utf8.h"

namespace torvel::signing_control {
namespace {

// Longer than any PIN a token takes (PKCS#11 tokens state their own maximum, commonly 8-64).
constexpr std::size_t kPinCapacity = 256;
// What the field holds for each character typed; drawn as the password echo character.
constexpr char16_t kFiller = u'*';

std::unique_ptr<pkcs11::Secret> EmptyPin() {
    return std::make_unique<pkcs11::Secret>(kPinCapacity);
}

}  // namespace

PinField::PinField(QWidget* parent) : QLineEdit(parent), typed_(EmptyPin()) {
    setEchoMode(QLineEdit::Password);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
}

std::shared_ptr<pkcs11::Secret> PinField::TakePin() {
    std::shared_ptr<pkcs11::Secret> pin = std::move(typed_);
    typed_ = EmptyPin();
    lengths_.clear();
    ShowCount();
    return pin;
}

void PinField::Clear() {
    typed_->Wipe();
    lengths_.clear();
    ShowCount();
}

void PinField::ShowCount() {
    setText(QString(static_cast<qsizetype>(lengths_.size()), QChar(kFiller)));
}

void PinField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        if (!lengths_.empty()) {
            typed_->Truncate(typed_->Bytes().size() - lengths_.back());
            lengths_.pop_back();
            ShowCount();
        }
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!printable) {
        // Enter, Escape, Tab and the dialog's shortcuts go where they go in a line edit; what
        // would edit the text (paste, cut, delete, undo) is not done to a PIN.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Escape) {
            QLineEdit::keyPressEvent(event);
        } else {
            event->ignore();
        }
        return;
    }
    // One character at a time, so a character that does not fit is left out whole.
    const std::u16string_view typed(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const std::size_t units = QChar::isHighSurrogate(typed[i]) && i + 1 < typed.size() ? 2 : 1;
        const std::size_t before = typed_->Bytes().size();
        const bool fits =
            ForEachUtf8Byte(typed.substr(i, units), [this](char c) { return typed_->Append(c); });
        if (!fits) {
            typed_->Truncate(before);
            break;
        }
        lengths_.push_back(static_cast<unsigned char>(typed_->Bytes().size() - before));
        i += units - 1;
    }
    ShowCount();
    event->accept();
}

void PinField::inputMethodEvent(QInputMethodEvent* event) {
    event->ignore();
}

}  // namespace torvel::signing_control
