// The signing dialog and the signing control for real, in this process: Qt's offscreen
// platform, the control loaded by its class id from the build folder, and the SoftHSM2 RSA
// test token named in the signer component's settings file.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "components/digest/settings.h"
#include "platform/com.h"
#include "platform/control_hosting.h"
#include "tests/digest/test_tokens.h"
#include "tests/support/env_guard.h"
#include "tests/support/host_process.h"

namespace torvel::test {

inline QDialog* ShownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

inline QPushButton* DialogButton(QDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

class SigningControlTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartApplication("offscreen"); }

    // Makes the application on Qt's `platform` plugin, once for the whole run.
    static void StartApplication(const char* platform) {
        Tokens();
        static TempDir config_home;
        // The application stays for the whole run, and so do the settings it was made with.
        static EnvGuard config("XDG_CONFIG_HOME", config_home.path());
        ASSERT_EQ(digest::SaveSettings({Tokens().module, kRsaToken}), "");
        static EnvGuard platform_plugin("QT_QPA_PLATFORM", platform);
        // The dialog's texts in English, whatever the locale of the one who runs the tests.
        static EnvGuard locale("LC_ALL", "C.UTF-8");
        static EnvGuard languages("LANGUAGE", std::nullopt);
        static EnvGuard components("TORVELHOST_COMPONENT_PATH", TORVELHOST_BUILD_DIR);
        static int argc = 1;
        static char name[] = "signing_control_test";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
        CoInitialize(nullptr);
        InitControlHosting();
    }

    // Calls `step` every 50 ms while `run` runs the event loop; a dialog still open after 20
    // seconds fails the test and is cancelled.
    static int WhileRunning(const std::function<int()>& run, const std::function<void()>& step) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, step);
        timer.start(50);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] {
            ADD_FAILURE() << "the dialog is still open";
            if (QDialog* shown = ShownDialog())
                DialogButton(shown, "Cancel")->click();
        });
        deadline.start(20000);
        const int result = run();
        timer.stop();
        return result;
    }
};

}  // namespace torvel::test
