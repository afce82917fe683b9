// One signing control with its widget in a window of its own, under Qt's offscreen platform.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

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

    // Loads the document and waits until the worker has read it and the card.
    HRESULT Load(const Bytes& document) {
        const Variant bytes = Variant::FromBytes(document);
        const HRESULT hr = control->LoadDocument(bytes.Get());
        Settle();
        return hr;
    }
    // Runs the event loop until the worker's answers are on screen.
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !Child<QLabel>("documentFacts")->text().startsWith("Reading") &&
                       !Child<QLabel>("page")->text().startsWith("Reading") &&
                       !Child<QLabel>("certificate")->text().startsWith("Reading");
            },
            20000));
    }
    template <class T>
    T* Child(const char* name) {
        return widget->findChild<T*>(name);
    }
    // Types the PIN and presses Sign; the status line once the card has answered.
    std::string Sign(const char* pin) {
        QTest::keyClicks(Child<QLineEdit>("pin"), pin);
        auto* sign = Child<QPushButton>("sign");
        sign->click();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                VARIANT_BOOL ready = VARIANT_FALSE;
                control->IsReady(&ready);
                return ready == VARIANT_TRUE || sign->isEnabled();
            },
            20000));
        return Child<QLabel>("status")->text().toStdString();
    }

    ComPtr<ISigningControl> control;
    std::unique_ptr<QWidget> parent;
    QWidget* widget = nullptr;
};

}  // namespace torvel::test
