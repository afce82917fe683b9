// The signing dialog's logic, driven message by message through a fake window and a mocked
// control.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "contracts/ilent_document.h"
#include "contracts/isigned_document_parts.h"
#include "platform/com_ptr.h"
#include "tests/ui/vector_buffer.h"
#include "ui/dialog_resource.h"
#include "ui/host_dlg.h"

namespace torvel {
// Runs CHostDlg without a real window or control: tests call its message handlers directly and
// read what reached the doubles. The fixture owns a MockControl, a FakeWindow and a VectorBuffer,
// and Dialog() builds the dialog over them on first use, so a test sets its flags and expectations
// before that. OnInitDialog starts the control and loads the document, OnTimer asks whether it is
// ready, and OnCommand ends the dialog with or without a new buffer. Reference counts, end results
// and buffer bytes then show whether the outcome was right.
void PrintTo(const WindowRect& r, std::ostream* os) {
    *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
}  // namespace torvel

namespace torvel::test {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgPointee;

// The elements of a one-dimensional array of the given element type with lower bound 0.
template <class T>
std::optional<std::vector<T>> ArrayOf(const VARIANT& value, VARTYPE element) {
    // The type must match exactly, so a by-reference array or one of another element type gives
    // nullopt, which a test can tell from an empty array.
    if (value.vt != (VT_ARRAY | element) || !value.parray)
        return std::nullopt;
    // Starting at -1 means that a failed bound query leaves lower at -1 and the check below
    // rejects the value.
    LONG lower = -1;
    LONG upper = -1;
    SafeArrayGetLBound(value.parray, 1, &lower);
    SafeArrayGetUBound(value.parray, 1, &upper);
    if (lower != 0 || SafeArrayGetDim(value.parray) != 1)
        return std::nullopt;
    void* data = nullptr;
    SafeArrayAccessData(value.parray, &data);
    const auto* first = static_cast<const T*>(data);
    // The upper bound is inclusive: 21 bytes have bounds 0 and 20, giving 20 - 0 + 1 = 21, and an
    // empty array has 0 and -1, giving 0. The elements are copied so that they outlive the array.
    std::vector<T> elements(first, first + (upper - lower + 1));
    SafeArrayUnaccessData(value.parray);
    return elements;
}

// A byte array of `bytes` with lower bound `lower`.
VARIANT ByteArray(const std::vector<std::uint8_t>& bytes, LONG lower = 0) {
    // The lower bound changes only the indices, not the data: two bytes with lower bound 1 have
    // bounds 1 and 2. The array passes to whoever receives the VARIANT, as nothing here frees it.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, lower, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(data));
    SafeArrayUnaccessData(array);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = array;
    return value;
}

// The optional interface, owned by the mocked control.
class MockParts : public ISignedDocumentParts {
  public:
    MOCK_METHOD(HRESULT, SaveDocumentParts, (VARIANT document, VARIANT* head, VARIANT* tail),
                (override));
    // Refuses every interface, IUnknown included, so the dialog cannot get back to the control
    // from here.
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because this object lives as a member of MockControl. A Release
    // must not destroy it, and tests cannot use it to look for leaked references.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
};

// The optional interface for reading the document in place, owned by the mocked control.
class MockLent : public ILentDocument {
  public:
    MOCK_METHOD(HRESULT, LoadLentDocument, (VARIANT document), (override));
    // As in MockParts, no other interface can be reached from this one, and the counts below are
    // fixed because the control owns the object.
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
};

// Stands in for the signing control and counts references for real, but does not delete itself at
// zero, so a test can still read the count afterwards. The offers_ flags choose which interfaces
// QueryInterface admits to, which is how a test selects the plain, the parts or the lent path.
class MockControl : public ISigningControl {
  public:
    MOCK_METHOD(HRESULT, LoadDocument, (VARIANT document), (override));
    MOCK_METHOD(HRESULT, SaveDocument, (VARIANT * document), (override));
    MOCK_METHOD(HRESULT, SetCertificateFilter, (LONG kind, VARIANT values), (override));
    MOCK_METHOD(HRESULT, SetFirstPage, (LONG page), (override));
    MOCK_METHOD(HRESULT, ShowDocumentView, (LONG show), (override));
    MOCK_METHOD(HRESULT, ShowCertificateView, (LONG show), (override));
    MOCK_METHOD(HRESULT, ShowPinEntry, (LONG show), (override));
    MOCK_METHOD(HRESULT, ShowStatusLine, (LONG show), (override));
    MOCK_METHOD(HRESULT, ShowSignButton, (LONG show), (override));
    MOCK_METHOD(HRESULT, SetZoom, (LONG mode, double factor), (override));
    MOCK_METHOD(HRESULT, SetDetachedSignature, (LONG detached), (override));
    MOCK_METHOD(HRESULT, IsReady, (VARIANT_BOOL * ready), (override));

    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Turning offers_interface off refuses IUnknown as well, which gives an object that was
        // created but is no use as a signing control.
        if (offers_interface && (iid == IID_IUnknown || iid == IID_ISigningControl)) {
            AddRef();
            *object = static_cast<ISigningControl*>(this);
            return S_OK;
        }
        // The optional interfaces are handed out without touching this object's count, and their
        // own AddRef and Release are constants. So references tracks holders of ISigningControl
        // and IUnknown, not those of parts or lent.
        if (offers_parts && iid == IID_ISignedDocumentParts) {
            *object = static_cast<ISignedDocumentParts*>(&parts);
            return S_OK;
        }
        if (offers_lent && iid == IID_ILentDocument) {
            *object = static_cast<ILentDocument*>(&lent);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    ULONG Release() override { return static_cast<ULONG>(--references); }

    // Signed, so one Release too many shows up as -1 instead of wrapping to a large count.
    int references = 0;
    bool offers_interface = true;
    bool offers_parts = false;
    MockParts parts;
    bool offers_lent = false;
    MockLent lent;
};

// A dialog window that records what the logic does to it.
class FakeWindow : public DialogWindow {
  public:
    WindowRect ClientRect() override { return client; }
    WindowHandle Item(int id) override {
        // Without buttons every lookup gives null, as for a dialog whose items do not exist yet.
        if (!with_buttons)
            return nullptr;
        return id == kIdOk ? Ok() : id == kIdCancel ? Cancel() : nullptr;
    }
    WindowHandle CreateHostWindow(const WindowRect& rect) override {
        // A refused host window leaves no trace in geometry or host_created.
        if (host_fails)
            return nullptr;
        host_created = true;
        // Creation and Move write to the same map, so a test reads the latest rectangle without
        // caring which call set it.
        geometry[Host()] = rect;
        return Host();
    }
    // Keeps the bare pointer and takes no reference, so control.references counts the dialog's
    // share alone.
    HRESULT AttachControl(WindowHandle host, IUnknown* control) override {
        EXPECT_EQ(host, Host());
        attached = control;
        return S_OK;
    }
    void Move(WindowHandle window, const WindowRect& rect, bool repaint) override {
        EXPECT_TRUE(repaint);
        geometry[window] = rect;
    }
    void Enable(WindowHandle window, bool enable) override { enabled[window] = enable; }
    void Invalidate(WindowHandle window, bool erase) override {
        EXPECT_FALSE(erase);
        invalidated.push_back(window);
    }
    // Timers are recorded but do not fire. A tick happens when a test calls OnTimer with the
    // recorded id.
    void SetTimer(unsigned id, unsigned interval_ms) override {
        timers.push_back({id, interval_ms});
    }
    // A list rather than a single value, so a dialog that ends twice fails the comparison with a
    // one-element vector.
    void EndDialog(int result) override { end_results.push_back(result); }
    void BringToFront() override { brought_to_front = true; }
    void Hide() override { hidden = true; }
    bool DestroyChild(WindowHandle window) override {
        destroyed.push_back(window);
        return true;
    }

    // Handles are the addresses of three bytes inside this object, which makes them distinct and
    // non-null without any real window. They identify a window of this instance only: another
    // FakeWindow has other handles.
    WindowHandle Ok() { return reinterpret_cast<WindowHandle>(&handles[0]); }
    WindowHandle Cancel() { return reinterpret_cast<WindowHandle>(&handles[1]); }
    WindowHandle Host() { return reinterpret_cast<WindowHandle>(&handles[2]); }
    // A button nobody has called Enable on counts as enabled, as a fresh button would be. A false
    // result therefore proves that the dialog disabled it.
    bool OkEnabled() { return enabled.count(Ok()) ? enabled[Ok()] : true; }

    WindowRect client{0, 0, 800, 600};
    bool with_buttons = true;
    bool host_fails = false;
    bool host_created = false;
    IUnknown* attached = nullptr;
    std::map<WindowHandle, WindowRect> geometry;
    std::map<WindowHandle, bool> enabled;
    std::vector<WindowHandle> invalidated;
    std::vector<std::pair<unsigned, unsigned>> timers;
    std::vector<int> end_results;
    std::vector<WindowHandle> destroyed;
    bool brought_to_front = false;
    bool hidden = false;

  private:
    char handles[3] = {};
};

// Supplies the doubles and a dialog that is built late. The control is a NiceMock, so calls
// without an expectation pass silently and take the defaults set in the constructor.
class HostDlgTest : public ::testing::Test {
  protected:
    HostDlgTest() {
        // These defaults also serve an EXPECT_CALL that names no action, so a test can check
        // arguments or order and still get S_OK. For LoadDocument the default copies the bytes
        // into loaded, which stays nullopt if the argument is not a zero-based byte array.
        ON_CALL(control, LoadDocument(_)).WillByDefault(Invoke([this](VARIANT document) {
            loaded = ArrayOf<std::uint8_t>(document, VT_UI1);
            return S_OK;
        }));
        ON_CALL(control, SaveDocument(_)).WillByDefault(Return(S_OK));
        ON_CALL(control, SetCertificateFilter(_, _)).WillByDefault(Return(S_OK));
        ON_CALL(control, SetFirstPage(_)).WillByDefault(Return(S_OK));
        ON_CALL(control, ShowDocumentView(_)).WillByDefault(Return(S_OK));
        ON_CALL(control, ShowCertificateView(_)).WillByDefault(Return(S_OK));
        ON_CALL(control, ShowPinEntry(_)).WillByDefault(Return(S_OK));
        ON_CALL(control, ShowStatusLine(_)).WillByDefault(Return(S_OK));
        ON_CALL(control, ShowSignButton(_)).WillByDefault(Return(S_OK));
        ON_CALL(control, SetZoom(_, _)).WillByDefault(Return(S_OK));
        ON_CALL(control, SetDetachedSignature(_)).WillByDefault(Return(S_OK));
        // The answer needs both the out parameter and the HRESULT. Not ready is the default, so OK
        // stays disabled unless a test says otherwise.
        ON_CALL(control, IsReady(_))
            .WillByDefault(DoAll(SetArgPointee<0>(VARIANT_FALSE), Return(S_OK)));
    }

    // Hands out the mock, as the platform's creation would, with one reference.
    CHostDlg::ControlFactory Factory() {
        // The lambda holds a pointer to the fixture, so a dialog built with it must not outlive
        // the fixture.
        return [this](ComPtr<ISigningControl>* out) {
            control.AddRef();
            *out = ComPtr<ISigningControl>::Adopt(&control);
            return S_OK;
        };
    }

    // Building on first use lets a test change the buffer, the window or the control's flags
    // beforehand. After dialog.reset() the next call builds a new dialog over the same buffer and
    // control.
    CHostDlg& Dialog() {
        if (!dialog)
            dialog.emplace(&buffer, Factory());
        return *dialog;
    }

    // Initialises the dialog and asks IsReady once per tick with the given answers.
    void Tick(VARIANT_BOOL ready) {
        // Expects exactly one query per tick. The expectation is verified and cleared at the end,
        // so the next tick can set its own answer, while the ON_CALL defaults stay in force.
        // OnInitDialog must already have been called by the test.
        EXPECT_CALL(control, IsReady(_)).WillOnce(DoAll(SetArgPointee<0>(ready), Return(S_OK)));
        Dialog().OnTimer(window, 300);
        ::testing::Mock::VerifyAndClearExpectations(&control);
    }

    // The dialog is declared last and so destroyed first, while the control, the window and the
    // buffer it was given still exist.
    NiceMock<MockControl> control;
    FakeWindow window;
    VectorBuffer buffer{ToBytes("%PDF-1.4 the document")};
    std::optional<ByteVector> loaded;
    std::optional<CHostDlg> dialog;
};

TEST_F(HostDlgTest, StartsTheControlWithItsSettingsThenTheDocument) {
    {
        // Orders the ten calls expected in this block. The sequence ends with the scope, so the
        // IsReady expectation below is not part of it.
        InSequence order;
        EXPECT_CALL(control, ShowDocumentView(-1));
        EXPECT_CALL(control, ShowCertificateView(-1));
        EXPECT_CALL(control, ShowPinEntry(-1));
        EXPECT_CALL(control, ShowSignButton(-1));
        EXPECT_CALL(control, ShowStatusLine(-1));
        EXPECT_CALL(control, SetFirstPage(0));
        EXPECT_CALL(control, SetDetachedSignature(0));
        EXPECT_CALL(control, SetZoom(1, 0.0));
        // The filter must arrive as a zero-based array of LONG holding a single element. It is
        // checked inside the call, while the array is sure to be alive.
        EXPECT_CALL(control, SetCertificateFilter(2, _)).WillOnce(Invoke([](LONG, VARIANT values) {
            EXPECT_EQ(ArrayOf<LONG>(values, VT_I4), std::vector<LONG>{0x8180});
            return S_OK;
        }));
        // Comes last in the sequence, after every setting. With no action named, the fixture's
        // default runs and fills loaded.
        EXPECT_CALL(control, LoadDocument(_));
    }
    // Initialisation must not ask for readiness; the first question waits for a timer tick.
    EXPECT_CALL(control, IsReady(_)).Times(0);

    EXPECT_TRUE(Dialog().OnInitDialog(window));

    EXPECT_EQ(loaded, buffer.bytes);
    // The host fills the client area except for a strip of 50 at the bottom: 600 - 50 = 550.
    EXPECT_EQ(window.geometry[window.Host()], (WindowRect{0, 0, 800, 550}));
    EXPECT_EQ(window.attached, static_cast<IUnknown*>(&control));
    EXPECT_FALSE(window.OkEnabled());
    // Timer 300 with an interval of 1000 ms, the same id that Tick passes to OnTimer.
    EXPECT_EQ(window.timers, (std::vector<std::pair<unsigned, unsigned>>{{300, 1000}}));
    EXPECT_TRUE(window.brought_to_front);
    EXPECT_TRUE(window.end_results.empty());
    EXPECT_FALSE(Dialog().Error());
    // The dialog keeps one reference, the host window's is the fake's to ignore.
    EXPECT_EQ(control.references, 1);
}

TEST_F(HostDlgTest, EmptyBufferIsLoadedAsEmptyArray) {
    // An empty document must still arrive as an array. ArrayOf then gives an empty vector, whereas
    // a VARIANT without an array would give nullopt and fail.
    buffer.bytes.clear();
    Dialog().OnInitDialog(window);
    EXPECT_EQ(loaded, ByteVector{});
}

// Each start-up call in turn fails: the start stops there, the dialog ends with the error and
// the buffer is untouched.
class StartFailure : public HostDlgTest, public ::testing::WithParamInterface<int> {};

TEST_P(StartFailure, StopsAtTheFailingCall) {
    const HRESULT kStatus = static_cast<HRESULT>(0x80041234u);
    std::vector<std::string> calls;
    // Makes an action that logs its name and fails only when its index is the test parameter. The
    // name and index are captured by value because the inner lambda outlives this call; the rest
    // refers to locals that last for the whole test.
    auto record = [&](const char* name, int index) {
        return [&, name, index] {
            calls.push_back(name);
            return index == GetParam() ? kStatus : S_OK;
        };
    };
    // A later ON_CALL takes precedence over the fixture's defaults. The indices follow the
    // start-up order checked in the first test, which the count below depends on.
    ON_CALL(control, ShowDocumentView(_)).WillByDefault(Invoke(record("ShowDocumentView", 0)));
    ON_CALL(control, ShowCertificateView(_))
        .WillByDefault(Invoke(record("ShowCertificateView", 1)));
    ON_CALL(control, ShowPinEntry(_)).WillByDefault(Invoke(record("ShowPinEntry", 2)));
    ON_CALL(control, ShowSignButton(_)).WillByDefault(Invoke(record("ShowSignButton", 3)));
    ON_CALL(control, ShowStatusLine(_)).WillByDefault(Invoke(record("ShowStatusLine", 4)));
    ON_CALL(control, SetFirstPage(_)).WillByDefault(Invoke(record("SetFirstPage", 5)));
    ON_CALL(control, SetDetachedSignature(_))
        .WillByDefault(Invoke(record("SetDetachedSignature", 6)));
    ON_CALL(control, SetZoom(_, _)).WillByDefault(Invoke(record("SetZoom", 7)));
    ON_CALL(control, SetCertificateFilter(_, _))
        .WillByDefault(Invoke(record("SetCertificateFilter", 8)));
    ON_CALL(control, LoadDocument(_)).WillByDefault(Invoke(record("LoadDocument", 9)));
    const ByteVector before = buffer.bytes;

    Dialog().OnInitDialog(window);

    // The failing call is itself logged, so parameter 0 gives one entry, 3 gives four and 9 gives
    // all ten. A larger count would mean that the start went on after the failure.
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(GetParam() + 1));
    ASSERT_TRUE(Dialog().Error());
    EXPECT_EQ(Dialog().Error()->kind, DialogError::Kind::kControlCall);
    EXPECT_EQ(Dialog().Error()->status, kStatus);
    EXPECT_EQ(window.end_results, std::vector<int>{kDialogFailed});
    // The timer belongs to a successful start. Had it been set, a tick could query a control that
    // did not start.
    EXPECT_TRUE(window.timers.empty());
    EXPECT_EQ(buffer.bytes, before);
}

// The range excludes its end, giving 0 to 9, one for each recorded call. A further start-up call
// needs an index above and a wider range here.
INSTANTIATE_TEST_SUITE_P(EveryCall, StartFailure, ::testing::Range(0, 10));

TEST_F(HostDlgTest, HostWindowFailureEndsBeforeAnyControl) {
    window.host_fails = true;
    bool factory_called = false;
    // Uses a dialog of its own, since the fixture's factory cannot tell whether it was called.
    CHostDlg failing(&buffer, [&](ComPtr<ISigningControl>*) {
        factory_called = true;
        return S_OK;
    });
    failing.OnInitDialog(window);
    ASSERT_TRUE(failing.Error());
    EXPECT_EQ(failing.Error()->kind, DialogError::Kind::kHostWindow);
    EXPECT_EQ(failing.Error()->message, "m_wndActiveX.Create() failed");
    // The order matters: the host window comes first, so without it no control is created that
    // would then need releasing.
    EXPECT_FALSE(factory_called);
    EXPECT_EQ(window.end_results, std::vector<int>{kDialogFailed});
}

TEST_F(HostDlgTest, MissingControlIsAnInvalidPointer) {
    struct Case {
        const char* name;
        HRESULT created;
        bool offers_interface;
    };
    // One case fails in the factory, the other yields an object whose QueryInterface refuses
    // everything. Both must end as E_POINTER, so REGDB_E_CLASSNOTREG from the factory does not
    // reach the caller.
    for (const Case& c : {Case{"not registered", REGDB_E_CLASSNOTREG, true},
                          Case{"without the interface", S_OK, false}}) {
        SCOPED_TRACE(c.name);
        FakeWindow fresh;
        control.offers_interface = c.offers_interface;
        CHostDlg missing(&buffer, [&](ComPtr<ISigningControl>* out) {
            // Returns before *out is written, so the dialog is left with an empty pointer.
            if (FAILED(c.created))
                return c.created;
            control.AddRef();
            *out = ComPtr<ISigningControl>::Adopt(&control);
            return S_OK;
        });
        missing.OnInitDialog(fresh);
        ASSERT_TRUE(missing.Error());
        EXPECT_EQ(missing.Error()->kind, DialogError::Kind::kControlCall);
        EXPECT_EQ(missing.Error()->status, E_POINTER);
        EXPECT_EQ(fresh.end_results, std::vector<int>{kDialogFailed});
        // In the second case a reference was taken although the interface was refused, and it must
        // be given back by the time the dialog is destroyed. The count has to return to 0 for the
        // next pass too, since the cases share the control.
        missing.OnDestroy(fresh);
        EXPECT_EQ(control.references, 0);
    }
}

TEST_F(HostDlgTest, OkIsEnabledOnlyByReadyAndNeverDisabled) {
    struct Case {
        const char* name;
        std::vector<VARIANT_BOOL> answers;
        std::vector<bool> enabled_after;
    };
    // VARIANT_TRUE is -1, not 1, so an answer of 1 must not enable the button. The last case feeds
    // false and 1 after a true and expects the button to stay enabled, so a later answer does not
    // take OK away.
    const Case cases[] = {
        {"ready at once", {VARIANT_TRUE}, {true}},
        {"1 is not ready", {1, 1}, {false, false}},
        {"ready later", {VARIANT_FALSE, VARIANT_TRUE}, {false, true}},
        {"stays enabled", {VARIANT_TRUE, VARIANT_FALSE, 1}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a window without recorded states and a dialog that has not yet seen a
        // ready control, or an enabled button from the case before would carry over.
        window = FakeWindow();
        dialog.reset();
        Dialog().OnInitDialog(window);
        // Guards the ticks below: OkEnabled gives true for a button that was not touched, so
        // initialisation has to disable it explicitly.
        EXPECT_FALSE(window.OkEnabled());
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            Tick(c.answers[i]);
            EXPECT_EQ(window.OkEnabled(), c.enabled_after[i]) << "tick " << i;
        }
        EXPECT_FALSE(Dialog().Error());
    }
}

TEST_F(HostDlgTest, FailingReadyQueryEndsTheDialog) {
    Dialog().OnInitDialog(window);
    // Fails without writing the out parameter, so the dialog has to act on the status and not on
    // the flag.
    EXPECT_CALL(control, IsReady(_)).WillOnce(Return(E_UNEXPECTED));
    Dialog().OnTimer(window, 300);
    ASSERT_TRUE(Dialog().Error());
    EXPECT_EQ(Dialog().Error()->status, E_UNEXPECTED);
    EXPECT_EQ(window.end_results, std::vector<int>{kDialogFailed});
}

TEST_F(HostDlgTest, CancelEndsWithTwoAndLeavesTheBuffer) {
    const ByteVector before = buffer.bytes;
    Dialog().OnInitDialog(window);
    // Set before the command, because gmock requires expectations to come before the calls they
    // cover.
    EXPECT_CALL(control, SaveDocument(_)).Times(0);
    Dialog().OnCommand(window, kIdCancel);
    EXPECT_EQ(window.end_results, std::vector<int>{2});
    EXPECT_EQ(buffer.bytes, before);
    EXPECT_FALSE(Dialog().Error());
}

// What SaveDocument leaves in its VARIANT, and what OK then makes of the buffer.
struct SaveCase {
    const char* name;
    // The status SaveDocument returns. It is independent of saved, so a case can fail and still
    // hand over an array.
    HRESULT status;
    // Elements of a byte array with this lower bound; no array when absent.
    std::optional<ByteVector> saved;
    LONG lower_bound;
    // The buffer afterwards; the original when absent.
    std::optional<ByteVector> buffer_after;
    // 1 when the buffer was replaced, kDialogFailed otherwise.
    int end_result;
    std::optional<HRESULT> error;
    // Makes the buffer refuse to store, which the dialog must report as E_OUTOFMEMORY.
    bool refuse_store = false;
    // The buffer's limit in bytes, inclusive: for the six bytes of "signed" a limit of 6 passes
    // and 5 ends in kDocumentTooLarge.
    std::size_t max_bytes = SIZE_MAX;
    DialogError::Kind kind = DialogError::Kind::kControlCall;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class OkCommand : public HostDlgTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(OkCommand, ReplacesTheBufferOnlyWithAWholeDocument) {
    const SaveCase& c = GetParam();
    const ByteVector before = buffer.bytes;
    // The limits are set before Dialog() builds the dialog over this buffer.
    buffer.refuse = c.refuse_store;
    buffer.max_bytes = c.max_bytes;
    Dialog().OnInitDialog(window);
    EXPECT_CALL(control, SaveDocument(_)).WillOnce(Invoke([&](VARIANT* document) {
        // The dialog must pass an empty VARIANT, so that whatever is in it afterwards came from
        // the control.
        EXPECT_EQ(document->vt, VT_EMPTY);
        // The window is gone before the document is handed over.
        EXPECT_TRUE(window.hidden);
        // Without saved bytes the VARIANT stays VT_EMPTY; together with S_OK that is the type
        // mismatch case.
        if (c.saved) {
            SAFEARRAY* array =
                SafeArrayCreateVector(VT_UI1, c.lower_bound, static_cast<ULONG>(c.saved->size()));
            void* data = nullptr;
            SafeArrayAccessData(array, &data);
            std::copy(c.saved->begin(), c.saved->end(), static_cast<std::uint8_t*>(data));
            SafeArrayUnaccessData(array);
            document->vt = VT_ARRAY | VT_UI1;
            document->parray = array;
        }
        return c.status;
    }));

    Dialog().OnCommand(window, kIdOk);

    // An absent buffer_after means unchanged, whereas an empty vector means emptied. The
    // EmptyArray case depends on the difference: a signed document of zero bytes does replace the
    // buffer.
    EXPECT_EQ(buffer.bytes, c.buffer_after.value_or(before));
    EXPECT_EQ(window.end_results, std::vector<int>{c.end_result});
    if (c.error) {
        ASSERT_TRUE(Dialog().Error());
        EXPECT_EQ(Dialog().Error()->kind, c.kind);
        EXPECT_EQ(Dialog().Error()->status, *c.error);
    } else {
        EXPECT_FALSE(Dialog().Error());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OkCommand,
    ::testing::Values(
        SaveCase{"SignedDocument", S_OK, ToBytes("signed"), 0, ToBytes("signed"), 1, {}},
        SaveCase{"EmptyArray", S_OK, ByteVector{}, 0, ByteVector{}, 1, {}},
        SaveCase{"LowerBoundOne", S_OK, ToBytes("abc"), 1, ToBytes("abc"), 1, {}},
        SaveCase{"FailingSave", E_FAIL, {}, 0, {}, kDialogFailed, E_FAIL},
        SaveCase{"FailingSaveWithArray", E_FAIL, ToBytes("partial"), 0, {}, kDialogFailed, E_FAIL},
        SaveCase{"NoRoomForTheDocument",
                 S_OK,
                 ToBytes("signed"),
                 0,
                 {},
                 kDialogFailed,
                 E_OUTOFMEMORY,
                 true},
        SaveCase{"NoArray", S_OK, {}, 0, {}, kDialogFailed, DISP_E_TYPEMISMATCH},
        SaveCase{"LargerThanTheBufferMayHold",
                 S_OK,
                 ToBytes("signed"),
                 0,
                 {},
                 kDialogFailed,
                 E_INVALIDARG,
                 false,
                 5,
                 DialogError::Kind::kDocumentTooLarge},
        SaveCase{"AsLargeAsTheBufferMayHold",
                 S_OK,
                 ToBytes("signed"),
                 0,
                 ToBytes("signed"),
                 1,
                 {},
                 false,
                 6}),
    [](const auto& info) { return info.param.name; });

// What a control that offers the parts around the buffer's bytes answers, and what OK then
// makes of the buffer: the parts around it, the whole document from SaveDocument when the
// control holds no such parts, or the buffer as it was.
struct PartsCase {
    const char* name;
    // S_OK means that the parts are valid, S_FALSE that there are none and SaveDocument is to be
    // asked, and a failure ends the dialog.
    HRESULT status;
    // When false, head and tail are left as the dialog passed them, so an S_OK without arrays must
    // be caught as a type mismatch.
    bool arrays = true;
    // The buffer afterwards (from the parts "<" and ">!", or SaveDocument's "whole"); the
    // original when absent.
    std::optional<std::string> buffer_after;
    int end_result = 1;
    std::optional<HRESULT> error = {};
    bool refuse_store = false;
    // Limits the joined size, not that of the parts: 1 + 21 + 2 = 24 bytes fit a limit of 24 but
    // not one of 23.
    std::size_t max_bytes = SIZE_MAX;
    DialogError::Kind kind = DialogError::Kind::kControlCall;
};

void PrintTo(const PartsCase& c, std::ostream* os) {
    *os << c.name;
}

class OkWithParts : public HostDlgTest, public ::testing::WithParamInterface<PartsCase> {};

TEST_P(OkWithParts, SurroundsTheBufferOrFallsBackToTheWholeDocument) {
    const PartsCase& c = GetParam();
    const ByteVector before = buffer.bytes;
    const std::string original(before.begin(), before.end());
    buffer.refuse = c.refuse_store;
    buffer.max_bytes = c.max_bytes;
    // Set before initialisation, so the parts are on offer whenever the dialog asks for the
    // interface.
    control.offers_parts = true;
    Dialog().OnInitDialog(window);
    EXPECT_CALL(control.parts, SaveDocumentParts(_, _, _))
        .WillOnce(Invoke([&](VARIANT document, VARIANT* head, VARIANT* tail) {
            // The control gets the buffer's current bytes, to which its parts must fit.
            EXPECT_EQ(ArrayOf<std::uint8_t>(document, VT_UI1), before);
            // The arrays are also filled for S_FALSE, where the dialog must ignore them. The tail
            // has lower bound 1, so reading it by index from 0 would go wrong.
            if (c.arrays) {
                *head = ByteArray(ToBytes("<"));
                *tail = ByteArray(ToBytes(">!"), 1);
            }
            return c.status;
        }));
    // The whole document is asked for after S_FALSE alone. After a failure or unusable parts there
    // must be no second attempt through SaveDocument.
    EXPECT_CALL(control, SaveDocument(_))
        .Times(c.status == S_FALSE ? 1 : 0)
        .WillOnce(Invoke([](VARIANT* document) {
            *document = ByteArray(ToBytes("whole"));
            return S_OK;
        }));

    Dialog().OnCommand(window, kIdOk);

    const std::string after(buffer.bytes.begin(), buffer.bytes.end());
    EXPECT_EQ(after, c.buffer_after.value_or(original));
    EXPECT_EQ(window.end_results, std::vector<int>{c.end_result});
    if (c.error) {
        ASSERT_TRUE(Dialog().Error());
        EXPECT_EQ(Dialog().Error()->kind, c.kind);
        EXPECT_EQ(Dialog().Error()->status, *c.error);
    } else {
        EXPECT_FALSE(Dialog().Error());
    }
}

// The buffer holds "%PDF-1.4 the document", 21 bytes; the parts add 3.
INSTANTIATE_TEST_SUITE_P(Table, OkWithParts,
                         ::testing::Values(PartsCase{.name = "PartsAroundTheBuffer",
                                                     .status = S_OK,
                                                     .buffer_after = "<%PDF-1.4 the document>!"},
                                           PartsCase{.name = "NoPartsGivesTheWholeDocument",
                                                     .status = S_FALSE,
                                                     .buffer_after = "whole"},
                                           PartsCase{.name = "FailingParts",
                                                     .status = E_FAIL,
                                                     .end_result = kDialogFailed,
                                                     .error = E_FAIL},
                                           PartsCase{.name = "PartsWithoutArrays",
                                                     .status = S_OK,
                                                     .arrays = false,
                                                     .end_result = kDialogFailed,
                                                     .error = DISP_E_TYPEMISMATCH},
                                           PartsCase{.name = "NoRoomForTheParts",
                                                     .status = S_OK,
                                                     .end_result = kDialogFailed,
                                                     .error = E_OUTOFMEMORY,
                                                     .refuse_store = true},
                                           PartsCase{.name = "PartsLargerThanTheBufferMayHold",
                                                     .status = S_OK,
                                                     .end_result = kDialogFailed,
                                                     .error = E_INVALIDARG,
                                                     .max_bytes = 23,
                                                     .kind = DialogError::Kind::kDocumentTooLarge},
                                           PartsCase{.name = "PartsAsLargeAsTheBufferMayHold",
                                                     .status = S_OK,
                                                     .buffer_after = "<%PDF-1.4 the document>!",
                                                     .max_bytes = 24}),
                         [](const auto& info) { return info.param.name; });

// A control lent the buffer may read it until it is released, so whichever way the signed
// document comes back, the buffer changes only once the control and its window are gone.
TEST_F(HostDlgTest, LendsTheBufferInPlaceAndChangesItOnlyOnceTheControlIsGone) {
    // S_OK takes the path through the parts and S_FALSE the one through the whole document. Both
    // read from or replace the buffer that the control was lent.
    for (const HRESULT parts : {S_OK, S_FALSE}) {
        SCOPED_TRACE(parts);
        // Control, buffer and window are declared before the dialog and so outlive it. Being local
        // to the pass, the mock also has its expectations verified at the end of each round.
        NiceMock<MockControl> lender;
        lender.offers_parts = true;
        lender.offers_lent = true;
        VectorBuffer lent_buffer(ToBytes("%PDF-1.4 lent"));
        FakeWindow lent_window;
        CHostDlg lending(&lent_buffer, [&](ComPtr<ISigningControl>* out) {
            lender.AddRef();
            *out = ComPtr<ISigningControl>::Adopt(&lender);
            return S_OK;
        });
        // A control that offers the lent interface must get the document through it alone, not a
        // second time as a copy.
        EXPECT_CALL(lender, LoadDocument(_)).Times(0);
        EXPECT_CALL(lender.lent, LoadLentDocument(_)).WillOnce(Invoke([&](VARIANT document) {
            EXPECT_EQ(document.vt, VT_ARRAY | VT_UI1);
            const auto view = ByteArrayView::Of(document);
            // Equal addresses, and not just equal bytes, prove that the array points into the
            // buffer and that nothing was copied.
            EXPECT_TRUE(view && view->Bytes().data() == lent_buffer.bytes.data() &&
                        view->Bytes().size() == lent_buffer.bytes.size());
            return S_OK;
        }));
        ON_CALL(lender.parts, SaveDocumentParts(_, _, _))
            .WillByDefault(Invoke([&](VARIANT, VARIANT* head, VARIANT* tail) {
                *head = ByteArray(ToBytes("<"));
                *tail = ByteArray(ToBytes(">"));
                return parts;
            }));
        ON_CALL(lender, SaveDocument(_)).WillByDefault(Invoke([](VARIANT* document) {
            *document = ByteArray(ToBytes("whole"));
            return S_OK;
        }));
        // The checks run at the moment of the change, since after OnCommand it would be too late
        // to tell the order. By then the control's count must be 0 and the host window destroyed,
        // so the teardown happens within OnCommand; this test does not call OnDestroy.
        lent_buffer.on_change = [&] {
            EXPECT_EQ(lender.references, 0);
            EXPECT_EQ(lent_window.destroyed, std::vector<WindowHandle>{lent_window.Host()});
        };

        ASSERT_TRUE(lending.OnInitDialog(lent_window));
        lending.OnCommand(lent_window, kIdOk);

        const std::string after(lent_buffer.bytes.begin(), lent_buffer.bytes.end());
        // The new content also shows that the buffer did change, so the checks above cannot have
        // passed merely because nothing was stored.
        EXPECT_EQ(after, parts == S_OK ? "<%PDF-1.4 lent>" : "whole");
        EXPECT_EQ(lent_window.end_results, std::vector<int>{1});
        EXPECT_FALSE(lending.Error());
    }
}

TEST_F(HostDlgTest, LayoutFollowsTheClientArea) {
    for (const WindowRect client :
         {WindowRect{0, 0, 800, 600}, WindowRect{0, 0, 1280, 1024}, WindowRect{0, 0, 400, 120}}) {
        SCOPED_TRACE(client.right);
        window.client = client;
        // Cleared for each size, so the single entry expected below stands for this pass. On the
        // first pass it covers initialisation as well.
        window.invalidated.clear();
        // Only the first size initialises the dialog. The later ones go through OnSize alone, as
        // when a user resizes the window.
        if (!dialog)
            Dialog().OnInitDialog(window);
        Dialog().OnSize(window);
        const int r = client.right;
        const int b = client.bottom;
        EXPECT_EQ(window.geometry[window.Host()], (WindowRect{0, 0, r, b - 50}));
        // The buttons keep their size and their distance from the lower right corner. For 400 by
        // 120 that puts OK at {140, 80, 260, 110} and Cancel at {270, 80, 390, 110}, below a host
        // area 70 high.
        EXPECT_EQ(window.geometry[window.Ok()], (WindowRect{r - 260, b - 40, r - 140, b - 10}));
        EXPECT_EQ(window.geometry[window.Cancel()], (WindowRect{r - 130, b - 40, r - 10, b - 10}));
        EXPECT_EQ(window.invalidated, std::vector<WindowHandle>{window.Ok()});
    }
}

TEST_F(HostDlgTest, SizeBeforeInitialisationSkipsMissingWindows) {
    // Neither the buttons nor the host window exist now, so a size message that arrives this early
    // must move and invalidate nothing.
    window.with_buttons = false;
    Dialog().OnSize(window);
    EXPECT_TRUE(window.geometry.empty());
    EXPECT_TRUE(window.invalidated.empty());

    window.with_buttons = true;
    Dialog().OnSize(window);
    // Uses count because operator[] would insert an empty rectangle for the host.
    EXPECT_EQ(window.geometry.count(window.Host()), 0u);
    // The client area is 800 by 600, so 800 - 260 = 540, 600 - 40 = 560, 800 - 140 = 660 and 600 -
    // 10 = 590.
    EXPECT_EQ(window.geometry[window.Ok()], (WindowRect{540, 560, 660, 590}));
}

TEST_F(HostDlgTest, DestroyReleasesTheControlAndTheHostWindow) {
    Dialog().OnInitDialog(window);
    Dialog().OnCommand(window, kIdCancel);
    Dialog().OnDestroy(window);
    // Checked while the dialog object still exists, so the reference was released by OnDestroy at
    // the latest and not by the destructor.
    EXPECT_EQ(control.references, 0);
    EXPECT_EQ(window.destroyed, std::vector<WindowHandle>{window.Host()});
    // A second destroy finds nothing left.
    Dialog().OnDestroy(window);
    EXPECT_EQ(window.destroyed.size(), 1u);
}

}  // namespace
}  // namespace torvel::test
