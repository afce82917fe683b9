// The signing dialog for real: Qt's offscreen platform, real buttons and timers, and the test
// signing control loaded by its class id.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/control_hosting.h"
#include "platform/posix/qt/control_widget.h"
#include "tests/support/env_guard.h"
#include "tests/ui/vector_buffer.h"
#include "ui/host_dlg.h"

namespace torvel::test {
namespace {

using Clock = std::chrono::steady_clock;

// DoModal doesn't return while the dialog is open, so the tests reach it through the application's
// list of windows. Gives null before the dialog appears and after it has closed.
QDialog* ShownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Matches the whole label exactly and gives null when no button has it.
QPushButton* Button(QDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Checks that the buttons and the control's host sit where the layout puts them.
void ExpectLayout(QDialog* dialog) {
    // At 420 by 200, OK starts at (160, 160) and Cancel at (290, 160). That leaves 10 pixels
    // between them, to the right and below, and the host gets the upper 150 rows.
    const int r = dialog->width();
    const int b = dialog->height();
    EXPECT_EQ(Button(dialog, "OK")->geometry(), QRect(r - 260, b - 40, 120, 30));
    EXPECT_EQ(Button(dialog, "Cancel")->geometry(), QRect(r - 130, b - 40, 120, 30));
    // The host is found through the label that the test control puts in it, as that label's
    // parent.
    QWidget* host = dialog->findChild<QLabel*>()->parentWidget();
    EXPECT_EQ(host->geometry(), QRect(0, 0, r, b - 50));
}

// GoogleTest makes a new fixture object for each test, so every test starts with "hello" and an
// unused dialog.
class QtSigningDialog : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The application stays for the whole run, and so do the settings it was made with.
        static EnvGuard platform("QT_QPA_PLATFORM", "offscreen");
        // Set before any dialog is run, because the control is looked up in this folder.
        static EnvGuard components("TORVELHOST_COMPONENT_PATH", TORVEL_TEST_COMPONENTS_DIR);
        // QApplication keeps a reference to argc and the argv pointer, so both must live as long
        // as it does.
        static int argc = 1;
        static char name[] = "qt_dialog_test";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
        // COM and control hosting are set up once, before the first dialog needs them.
        CoInitialize(nullptr);
        InitControlHosting();
    }

    // Runs the dialog, calling `user` with it every 50 ms while it is shown.
    int Run(const std::function<void(QDialog*)>& user) {
        QTimer timer;
        // Fires inside the event loop that DoModal runs. Ticks that find no visible dialog do
        // nothing.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (QDialog* dialog = ShownDialog())
                user(dialog);
        });
        timer.start(50);
        const int result = dialog.DoModal(GetActiveWindow());
        timer.stop();
        return result;
    }

    // Declared before the dialog, which takes its address: members are built in this order and
    // destroyed in reverse.
    VectorBuffer buffer{ToBytes("hello")};
    CHostDlg dialog{&buffer};
};

TEST_F(QtSigningDialog, ShowsTheTemplateAndKeepsTheLayoutOnResize) {
    bool checked = false;
    const int result = Run([&](QDialog* shown) {
        if (checked)
            return;
        // Set before the checks, because processEvents below can fire the timer again and enter
        // this function a second time.
        checked = true;
        EXPECT_EQ(shown->windowTitle(), "Brellin");
        EXPECT_TRUE(Button(shown, "OK")->isDefault());
        // The first tick comes long before the one-second readiness question, so OK must still be
        // disabled.
        EXPECT_FALSE(Button(shown, "OK")->isEnabled());
        EXPECT_TRUE(Button(shown, "Cancel")->isEnabled());
        ExpectLayout(shown);
        for (const QSize size : {QSize(1000, 700), QSize(420, 200)}) {
            shown->resize(size);
            // Lets pending resize and layout events run before the geometry is read.
            QCoreApplication::processEvents();
            ExpectLayout(shown);
        }
        Button(shown, "Cancel")->click();
    });
    // Without this, a dialog that closed before any tick would skip all the checks unnoticed.
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(buffer.bytes, ToBytes("hello"));
    EXPECT_FALSE(dialog.Error());
}

TEST_F(QtSigningDialog, OkIsEnabledAtTheFirstReadyTickAndReplacesTheBuffer) {
    const auto start = Clock::now();
    auto enabled_after = Clock::duration::zero();
    const int result = Run([&](QDialog* shown) {
        QPushButton* ok = Button(shown, "OK");
        if (!ok->isEnabled())
            return;
        // Seen at the first 50 ms tick after OK is enabled. The time counts from before DoModal,
        // so startup can only lengthen it.
        enabled_after = Clock::now() - start;
        ok->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(buffer.bytes, ToBytes("signed:hello"));
    EXPECT_FALSE(dialog.Error());
    // The control is ready after 200 ms, the first tick comes after a second.
    EXPECT_GE(enabled_after, std::chrono::milliseconds(900));
}

// A control that tells its window it changed has IsReady asked at once, without waiting for the
// timer's second.
TEST_F(QtSigningDialog, ControlsChangeAsksReadyAtOnce) {
    // The control is ready from the start, so OK waits only for the question to be asked.
    EnvGuard ready("TORVELHOST_TEST_CONTROL_READY_MS", "0");
    bool told = false;
    const int result = Run([&](QDialog* shown) {
        QPushButton* ok = Button(shown, "OK");
        // The first tick sends the event, the second clicks OK.
        if (told) {
            ok->click();
            return;
        }
        told = true;
        EXPECT_FALSE(ok->isEnabled());
        QEvent changed(kControlChangedEvent);
        // sendEvent delivers before it returns, so the button can be checked on the next line
        // without waiting.
        QCoreApplication::sendEvent(shown, &changed);
        EXPECT_TRUE(ok->isEnabled());
    });
    EXPECT_TRUE(told);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(buffer.bytes, ToBytes("signed:hello"));
}

TEST_F(QtSigningDialog, EscapeAndCloseBoxCancel) {
    struct Case {
        const char* name;
        std::function<void(QDialog*)> user;
    };
    const Case cases[] = {
        {"Escape",
         [](QDialog* shown) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(shown, &escape);
         }},
        {"close box", [](QDialog* shown) { shown->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own dialog, and Run is bound to the fixture's one, so the timer is
        // set up again here.
        CHostDlg cancelled(&buffer);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (QDialog* shown = ShownDialog())
                c.user(shown);
        });
        timer.start(50);
        EXPECT_EQ(cancelled.DoModal(nullptr), 2);
        // Both cases share one buffer, so the second also starts from contents the first left
        // alone.
        EXPECT_EQ(buffer.bytes, ToBytes("hello"));
        EXPECT_FALSE(cancelled.Error());
    }
}

TEST_F(QtSigningDialog, FailingSaveEndsWithAnErrorAndKeepsTheBuffer) {
    EnvGuard save("TORVELHOST_TEST_CONTROL_SAVE", "fail");
    Run([](QDialog* shown) {
        if (Button(shown, "OK")->isEnabled())
            Button(shown, "OK")->click();
    });
    // Fatal, because the next line reads through the error.
    ASSERT_TRUE(dialog.Error());
    EXPECT_EQ(dialog.Error()->status, E_FAIL);
    EXPECT_EQ(buffer.bytes, ToBytes("hello"));
    // A failed save closes the dialog instead of leaving it open for another try.
    EXPECT_EQ(ShownDialog(), nullptr);
}

}  // namespace
}  // namespace torvel::test
