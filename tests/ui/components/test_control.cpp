// A signing control for tests: shows a label, reports ready a moment after it got its
// document, and returns "signed:" followed by that document, whole from SaveDocument or as the
// part before the document the caller holds. Driven by the environment:
//   TORVELHOST_TEST_CONTROL_READY_MS  how long after the document it reports ready (default 200)
//   TORVELHOST_TEST_CONTROL_SAVE      "fail": SaveDocument and SaveDocumentParts fail
//   TORVELHOST_TEST_CONTROL_PARTS     "whole": SaveDocumentParts answers S_FALSE
//   TORVELHOST_TEST_CONTROL_KEY       "Return", "Escape" or "Close": acts as the user, pressing the
//                                 key in the dialog (or its close box) every 100 ms
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/isigned_document_parts.h"
#include "contracts/isigning_control.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/posix/qt/control_widget.h"
#include "tests/support/class_factory.h"

namespace torvel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Unset and empty read alike, and the environment is looked up at each call, so a change counts
// from the next call on.
std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

constexpr char kHead[] = "signed:";

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// LoadDocument copies the document and sets the time from which IsReady says yes; the label's text
// and both save methods work from that copy. LoadDocument and CreateWidget may come in either
// order, as each picks up what the other left. Neither save method checks for readiness.
class TestControl final : public ComObject<ISigningControl, IControlWidget, ISignedDocumentParts> {
  public:
    // The QPointer turns null once a Qt parent has deleted the label, so the label is never
    // deleted twice.
    ~TestControl() override { delete widget_.data(); }

    HRESULT LoadDocument(VARIANT document) override {
        if (document.vt != (VT_ARRAY | VT_UI1) || !document.parray)
            return E_INVALIDARG;
        const auto bytes = ByteArrayView::Of(document);
        if (!bytes)
            return E_INVALIDARG;
        document_.assign(bytes->Bytes().begin(), bytes->Bytes().end());
        const std::string delay = Setting("TORVELHOST_TEST_CONTROL_READY_MS");
        ready_at_ =
            Clock::now() + std::chrono::milliseconds(delay.empty() ? 200 : std::stoi(delay));
        loaded_ = true;
        if (widget_)
            widget_->setText(Description());
        return S_OK;
    }

    HRESULT SaveDocument(VARIANT* document) override {
        if (Setting("TORVELHOST_TEST_CONTROL_SAVE") == "fail")
            return E_FAIL;
        // Seen as a string_view, the head is 7 bytes, without the array's closing zero; a 3-byte
        // document is saved as 10 bytes.
        const std::string_view head = kHead;
        std::vector<std::uint8_t> saved(head.begin(), head.end());
        saved.insert(saved.end(), document_.begin(), document_.end());
        *document = Variant::FromBytes(saved).Detach();
        return S_OK;
    }

    HRESULT SaveDocumentParts(VARIANT document, VARIANT* head, VARIANT* tail) override {
        if (Setting("TORVELHOST_TEST_CONTROL_SAVE") == "fail")
            return E_FAIL;
        const auto held = ByteArrayView::Of(document);
        if (!held)
            return E_INVALIDARG;
        // Head, the caller's bytes and tail make up the signed document only if those bytes equal
        // the loaded ones. Otherwise the answer is S_FALSE, with head and tail untouched;
        // SUCCEEDED accepts S_FALSE, so a caller must test for it by value.
        if (Setting("TORVELHOST_TEST_CONTROL_PARTS") == "whole" ||
            !std::ranges::equal(held->Bytes(), document_)) {
            return S_FALSE;
        }
        *head = Variant::FromBytes(AsBytes(kHead)).Detach();
        *tail = Variant::FromBytes({}).Detach();
        return S_OK;
    }

    // These settings are accepted and ignored, so a caller that sends them gets no error.
    HRESULT SetCertificateFilter(LONG, VARIANT) override { return S_OK; }
    HRESULT SetFirstPage(LONG) override { return S_OK; }
    HRESULT ShowDocumentView(LONG) override { return S_OK; }
    HRESULT ShowCertificateView(LONG) override { return S_OK; }
    HRESULT ShowPinEntry(LONG) override { return S_OK; }
    HRESULT ShowStatusLine(LONG) override { return S_OK; }
    HRESULT ShowSignButton(LONG) override { return S_OK; }
    HRESULT SetZoom(LONG, double) override { return S_OK; }
    HRESULT SetDetachedSignature(LONG) override { return S_OK; }

    // Before loading, ready_at_ is still the clock's epoch and could count as past, hence the test
    // of loaded_ first.
    HRESULT IsReady(VARIANT_BOOL* ready) override {
        *ready = loaded_ && Clock::now() >= ready_at_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT CreateWidget(QWidget* parent, QWidget** widget) override {
        widget_ = new QLabel(Description(), parent);
        widget_->setAlignment(Qt::AlignCenter);
        ActAsUser(widget_);
        *widget = widget_;
        return S_OK;
    }

  private:
    QString Description() const {
        return QStringLiteral("Test control: %1 bytes").arg(document_.size());
    }

    // The timer is the widget's child and the widget is the connection's context, so the presses
    // stop when the widget is destroyed.
    static void ActAsUser(QWidget* widget) {
        const std::string key = Setting("TORVELHOST_TEST_CONTROL_KEY");
        if (key.empty())
            return;
        auto* timer = new QTimer(widget);
        QObject::connect(timer, &QTimer::timeout, widget, [widget, key] {
            // The window is looked up at each tick, so a widget moved into its dialog after
            // CreateWidget still finds it.
            QWidget* dialog = widget->window();
            if (key == "Close") {
                dialog->close();
                return;
            }
            // Any value other than "Close" and "Escape" presses Return.
            const int code = key == "Escape" ? Qt::Key_Escape : Qt::Key_Return;
            // postEvent takes ownership of the event, which therefore has to come from new, and
            // the event loop delivers it after this handler returns.
            QCoreApplication::postEvent(dialog,
                                        new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier));
        });
        timer->start(100);
    }

    std::vector<std::uint8_t> document_;
    bool loaded_ = false;
    Clock::time_point ready_at_;
    QPointer<QLabel> widget_;
};

}  // namespace
}  // namespace torvel::test

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return torvel::test::GetClassObject<torvel::test::TestControl>(clsid, CLSID_CSigningControl,
                                                                   iid, object);
}

// S_FALSE tells COM to keep the library loaded, whether or not objects are still alive.
STDAPI DllCanUnloadNow() {
    return S_FALSE;
}
