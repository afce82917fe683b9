// One signing control with its widget in a window of its own, under Qt's offscreen platform.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <string_view>

#include "contracts/isigning_control.h"
#include "platform/com_ptr.h"
#include "platform/posix/qt/control_widget.h"
#include "tests/signing_control/dialog_fixture.h"

namespace torvel::test {

inline Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

class ControlTest : public SigningControlTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(CoCreateInstance(CLSID_CSigningControl, nullptr, CLSCTX_ALL, IID_ISigningControl,
                                   control.PutVoid()),
                  S_OK);
        ComPtr<IControlWidget> provider;
        ASSERT_EQ(control.As(&provider), S_OK);
        parent = std::make_unique<QWidget>();
        parent->resize(800, 600);
        QWidget* created = nullptr;
        ASSERT_EQ(provider->CreateWidget(parent.get(), &created), S_OK);
        created->setGeometry(0, 0, 800, 600);
        parent->show();
        widget = created;
    }
    void TearDown() override {
        control.Reset();
        parent.reset();
    }

    HRESULT Load(const Bytes& document) {
        const Variant bytes = Variant::FromBytes(document);
        const HRESULT hr = control->LoadDocument(bytes.Get());
        QApplication::processEvents();
        return hr;
    }
    template <class T>
    T* Child(const char* name) {
        return widget->findChild<T*>(name);
    }
    // Types the PIN and presses Sign; the status line afterwards.
    std::string Sign(const char* pin) {
        Child<QLineEdit>("pin")->setText(pin);
        Child<QPushButton>("sign")->click();
        return Child<QLabel>("status")->text().toStdString();
    }

    ComPtr<ISigningControl> control;
    std::unique_ptr<QWidget> parent;
    QWidget* widget = nullptr;
};

}  // namespace torvel::test
