// A signing control for the dialog tests under Wine. It has no user interface of its own: it
// records every call and what it sees of the dialog at each readiness question, and the test
// plays the user with real key presses. Driven by the environment:
//   TORVELHOST_TEST_CONTROL_LOG          the file every call is appended to, one line each
//   TORVELHOST_TEST_CONTROL_READY_AFTER  how many readiness questions it answers "not ready"
//                                        before it answers -1 (default 1)
// SaveDocument returns "signed:" followed by the loaded document.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "contracts/isigning_control.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "tests/support/class_factory.h"

namespace {

// Opens and closes the file for each line, so a line can be read as soon as the call is logged,
// even while the dialog is open. Without the variable nothing is recorded.
void Log(const std::string& line) {
    const char* path = std::getenv("TORVELHOST_TEST_CONTROL_LOG");
    if (!path)
        return;
    // Binary mode keeps the line end a single "\n" on Windows.
    if (std::FILE* file = std::fopen(path, "ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

std::string Rect(HWND dialog, HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // A null source window means screen coordinates. The two corners of the rectangle are
    // converted as 2 points into the dialog's client area, so the numbers don't depend on where
    // the dialog stands.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

// What the user would see: whether OK is enabled, where the windows are in the client area.
std::string DialogState() {
    // The control isn't handed the dialog's window, so it looks for it by the system's dialog
    // class and the title.
    const HWND dialog = FindWindowW(L"#32770", L"Brellin");
    if (!dialog)
        return "no-dialog";
    // A client area starts at 0,0, so its right and bottom are its width and height.
    RECT client{};
    GetClientRect(dialog, &client);
    const HWND ok = GetDlgItem(dialog, IDOK);
    const HWND cancel = GetDlgItem(dialog, IDCANCEL);
    // Searches only the direct children of the dialog; "none" is logged when there is no such
    // window.
    const HWND host = FindWindowExW(dialog, nullptr, L"AtlAxWin80", nullptr);
    return "ok=" + std::to_string(IsWindowEnabled(ok) ? 1 : 0) +
           " client=" + std::to_string(client.right) + "," + std::to_string(client.bottom) +
           " okrect=" + Rect(dialog, ok) + " cancelrect=" + Rect(dialog, cancel) +
           " hostrect=" + (host ? Rect(dialog, host) : std::string("none"));
}

class TestControl final : public torvel::ComObject<ISigningControl> {
  public:
    // Shows in the log that the control was released and not leaked.
    ~TestControl() override { Log("Destroy"); }

    // Takes only a one-byte array that exists. A refused call leaves no log line and keeps the
    // earlier document.
    HRESULT STDMETHODCALLTYPE LoadDocument(VARIANT document) override {
        if (document.vt != (VT_ARRAY | VT_UI1) || !document.parray)
            return E_INVALIDARG;
        const auto bytes = torvel::ByteArrayView::Of(document);
        if (!bytes)
            return E_INVALIDARG;
        // Copied, because the caller's array need not outlive the call.
        document_.assign(bytes->Bytes().begin(), bytes->Bytes().end());
        Log("LoadDocument " + document_);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SaveDocument(VARIANT* document) override {
        Log("SaveDocument");
        // "hello" comes back as the 12 bytes "signed:hello". The stored document stays as it is,
        // so saving again gives the same result. Detach passes ownership of the array to the
        // caller, who must clear it.
        const std::string saved = "signed:" + document_;
        *document = torvel::Variant::FromBytes(
                        {reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()})
                        .Detach();
        return S_OK;
    }

    // Logs the kind and then the values: kind 2 with 5 and 7 gives "SetCertificateFilter 2 5 7".
    // Other value types are accepted too, but only the kind is logged.
    HRESULT STDMETHODCALLTYPE SetCertificateFilter(LONG kind, VARIANT values) override {
        std::string line = "SetCertificateFilter " + std::to_string(kind);
        if (values.vt == (VT_ARRAY | VT_I4) && values.parray) {
            LONG lower = 0;
            // With 0 and -1 as defaults the loop runs zero times if the bounds can't be read.
            LONG upper = -1;
            SafeArrayGetLBound(values.parray, 1, &lower);
            SafeArrayGetUBound(values.parray, 1, &upper);
            // The upper bound of a SAFEARRAY is inclusive, hence `<=`.
            for (LONG i = lower; i <= upper; ++i) {
                LONG value = 0;
                SafeArrayGetElement(values.parray, &i, &value);
                line += " " + std::to_string(value);
            }
        }
        Log(line);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetFirstPage(LONG page) override {
        return Setting("SetFirstPage", page);
    }
    HRESULT STDMETHODCALLTYPE ShowDocumentView(LONG show) override {
        return Setting("ShowDocumentView", show);
    }
    HRESULT STDMETHODCALLTYPE ShowCertificateView(LONG show) override {
        return Setting("ShowCertificateView", show);
    }
    HRESULT STDMETHODCALLTYPE ShowPinEntry(LONG show) override {
        return Setting("ShowPinEntry", show);
    }
    HRESULT STDMETHODCALLTYPE ShowStatusLine(LONG show) override {
        return Setting("ShowStatusLine", show);
    }
    HRESULT STDMETHODCALLTYPE ShowSignButton(LONG show) override {
        return Setting("ShowSignButton", show);
    }
    HRESULT STDMETHODCALLTYPE SetZoom(LONG mode, double factor) override {
        // std::to_string writes a double with six decimals, so a factor of 1.5 is logged as
        // 1.500000.
        Log("SetZoom " + std::to_string(mode) + " " + std::to_string(factor));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetDetachedSignature(LONG detached) override {
        return Setting("SetDetachedSignature", detached);
    }

    HRESULT STDMETHODCALLTYPE IsReady(VARIANT_BOOL* ready) override {
        // Counted before the comparison. With the default of 1, the first question gives 1 > 1,
        // not ready, and the second 2 > 1, ready. A setting of 0 makes the first answer ready.
        ++questions_;
        // Logged before the answer is given, so the state of OK reflects earlier answers: the
        // effect of the first "ready" can show only at the next question.
        Log("IsReady " + DialogState());
        const char* after = std::getenv("TORVELHOST_TEST_CONTROL_READY_AFTER");
        *ready = questions_ > (after ? std::atoi(after) : 1) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

  private:
    // Shared by the calls that carry one number: logs name and value and accepts any value.
    static HRESULT Setting(const char* name, LONG value) {
        Log(std::string(name) + " " + std::to_string(value));
        return S_OK;
    }

    std::string document_;
    int questions_ = 0;
};

}  // namespace

// COM's entry point into the library. The requested class id is passed along with the one served
// here, so the two can be compared.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return torvel::test::GetClassObject<TestControl>(clsid, CLSID_CSigningControl, iid, object);
}

// S_FALSE tells COM that the library is still in use, so it isn't unloaded when COM frees unused
// libraries.
STDAPI DllCanUnloadNow() {
    return S_FALSE;
}
