// The dialog as a screen reader finds it: the real dialog and control on an X server in memory,
// their accessibility tree read over AT-SPI by pyatspi in another process. Every control has a
// name, the document's text is there as text, and the PIN typed is nowhere in the tree. Runs
// under dbus-run-session; skipped without Xvfb or a session bus.
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/signing_control/dialog_fixture.h"
#include "tests/signing_control/test_pdf.h"
#include "tests/support/x_server.h"
#include "tests/ui/vector_buffer.h"
#include "ui/host_dlg.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The first test looks for this as a substring of the whole JSON dump, so no document text, name
// or description in the tree may contain these digits for another reason.
constexpr char kTypedPin[] = "4711";

class Accessibility : public SigningControlTest {
  protected:
    static void SetUpTestSuite() {
        server_ = XServer::Start();
        // Leaves the application unstarted. SetUp repeats the same condition and skips each test,
        // so no test body runs without an application.
        if (!server_ || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            return;
        // The guards are static so that they outlive this function, and they come before
        // StartApplication because Qt picks its display and accessibility support from the
        // environment as it starts.
        static EnvGuard display("DISPLAY", server_->display());
        static EnvGuard always("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        static EnvGuard accessibility("QT_ACCESSIBILITY", "1");
        StartApplication("xcb");
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!server_ || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs Xvfb and a session bus (dbus-run-session)";
    }

    // The tree of this application as pyatspi reads it, while the event loop keeps answering.
    static QJsonObject ReadTree() {
        QProcess walker;
        // The script's AT-SPI requests are answered by this process's own event loop. Blocking on
        // the process instead would leave both sides waiting for each other.
        QEventLoop loop;
        QObject::connect(&walker, &QProcess::finished, &loop, &QEventLoop::quit);
        // Bounds the wait at 60 seconds, which also covers a script that cannot start, as QProcess
        // then emits no finished signal. With the loop as context object, a timer still pending
        // after an early finish goes away with it.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        walker.start(QStringLiteral(TORVEL_PYTHON3),
                     {QStringLiteral(TORVEL_TREE_SCRIPT), QCoreApplication::applicationName()});
        loop.exec();
        const QByteArray errors = walker.readAllStandardError();
        EXPECT_EQ(walker.exitCode(), 0) << errors.toStdString();
        // Output that is not a JSON object becomes an empty object, which the tests reject before
        // looking further.
        return QJsonDocument::fromJson(walker.readAllStandardOutput()).object();
    }

    // Opens the dialog on `document`, types the PIN, reads the tree and cancels.
    QJsonObject TreeOfDialog(const ByteVector& document) {
        VectorBuffer buffer(document);
        CHostDlg dialog(&buffer);
        QJsonObject tree;
        bool read = false;
        WhileRunning(
            [&] { return dialog.DoModal(nullptr); },
            [&] {
                QDialog* shown = ShownDialog();
                // Once the worker has read the document and the card.
                if (!shown || read || !shown->findChild<QPushButton*>("sign")->isEnabled()) {
                    return;
                }
                // Set before the tree is read: ReadTree runs a nested event loop, in which this
                // callback can be entered again and would otherwise type the PIN a second time.
                read = true;
                QTest::keyClicks(shown->findChild<QLineEdit*>("pin"), kTypedPin);
                // Read while the dialog is still open and the PIN is in its field, as the check
                // for a leaked PIN means nothing otherwise.
                tree = ReadTree();
                shown->reject();
            });
        return tree;
    }

    static inline std::unique_ptr<XServer> server_;
};

// Every node of the tree, depth first.
void Flatten(const QJsonObject& node, std::vector<QJsonObject>& out) {
    // The parent goes in before its children. A node without "children" yields an empty array,
    // which ends the recursion.
    out.push_back(node);
    for (const QJsonValue child : node["children"].toArray())
        Flatten(child.toObject(), out);
}

std::vector<QJsonObject> WithRole(const QJsonObject& tree, const char* role) {
    std::vector<QJsonObject> all;
    Flatten(tree, all);
    std::erase_if(all, [&](const QJsonObject& node) { return node["role"].toString() != role; });
    return all;
}

// The bar after each name lets a search match the end of a name: "Sign|" is found in "Sign|OK|"
// but not in "Signature|".
std::string Names(const std::vector<QJsonObject>& nodes) {
    std::string names;
    for (const QJsonObject& node : nodes)
        names += node["name"].toString().toStdString() + "|";
    return names;
}

TEST_F(Accessibility, NamesTheControlsShowsTheTextAndHidesThePin) {
    const QJsonObject tree = TreeOfDialog(ToBytes("A contract.\nSecond line.\n"));
    // An empty tree would pass the PIN check below without proving anything.
    ASSERT_FALSE(tree.isEmpty());
    const std::string dump = QJsonDocument(tree).toJson().toStdString();
    EXPECT_THAT(dump, Not(HasSubstr(kTypedPin)));

    const auto pins = WithRole(tree, "password text");
    ASSERT_EQ(pins.size(), 1u) << dump;
    EXPECT_EQ(pins[0]["name"].toString(), "PIN");
    EXPECT_THAT(pins[0]["description"].toString().toStdString(), HasSubstr("not shown"));

    const auto buttons = WithRole(tree, "push button");
    EXPECT_THAT(Names(buttons), HasSubstr("Sign|"));
    EXPECT_THAT(Names(buttons), HasSubstr("OK|"));
    EXPECT_THAT(Names(buttons), HasSubstr("Cancel|"));
    // Covers every button in the tree, also those not looked up by name above.
    for (const QJsonObject& button : buttons) {
        EXPECT_FALSE(button["name"].toString().isEmpty()) << dump;
        EXPECT_FALSE(button["description"].toString().isEmpty())
            << button["name"].toString().toStdString();
    }

    const auto labels = WithRole(tree, "label");
    // The iterator found points into the vector, so the list is kept in a variable; searching a
    // temporary would give no usable iterator.
    const auto status = std::ranges::find_if(labels, [](const QJsonObject& label) {
        return label["description"].toString() == "Status of the signing";
    });
    ASSERT_NE(status, labels.end()) << dump;
    // The label's accessible name is its current message, so it is found by its fixed description.
    // Typing the PIN has not changed the prompt.
    EXPECT_EQ((*status)["name"].toString(), "Enter your PIN and press Sign.");

    const auto texts = WithRole(tree, "text");
    const auto document = std::ranges::find_if(
        texts, [](const QJsonObject& text) { return text["name"].toString() == "Document text"; });
    ASSERT_NE(document, texts.end()) << dump;
    EXPECT_THAT((*document)["text"].toString().toStdString(),
                HasSubstr("A contract.\nSecond line."));
}

TEST_F(Accessibility, PdfPageReadsAsItsText) {
    const QJsonObject tree = TreeOfDialog(MakePdf(2));
    ASSERT_FALSE(tree.isEmpty());
    std::vector<QJsonObject> all;
    Flatten(tree, all);
    const auto page = std::ranges::find_if(all, [](const QJsonObject& node) {
        // A label may bear the same name as the page, so the role tells them apart.
        return node["name"].toString() == "Page 1 of 2" && node["role"].toString() != "label";
    });
    ASSERT_NE(page, all.end()) << QJsonDocument(tree).toJson().toStdString();
    // For a PDF the page's text is expected in the description, whereas the plain text document
    // has it in the node's "text".
    EXPECT_THAT((*page)["description"].toString().toStdString(), HasSubstr("Torvel page 1"));
    EXPECT_THAT(Names(WithRole(tree, "push button")), HasSubstr("Next page|"));
}

}  // namespace
}  // namespace torvel::test
