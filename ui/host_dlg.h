// The signing dialog: hosts the signing control above a strip of OK and Cancel buttons, hands
// it the start-up settings and the document buffer, enables OK once the control is ready, and
// on OK puts the document the control returns into the buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "contracts/isigning_control.h"
#include "platform/com_ptr.h"
#include "platform/window.h"

namespace torvel {

// Why a dialog ended on its own instead of by the user.
struct DialogError {
    enum class Kind {
        // The window that hosts the control could not be created.
        kHostWindow,
        // The control is missing or one of its calls failed.
        kControlCall,
        // The signed document is larger than the buffer may hold.
        kDocumentTooLarge,
    };
    Kind kind;
    HRESULT status;
    std::string message;
};

// The buffer whose bytes the control is shown and which the signed document replaces. Its
// bytes stay where they are, unchanged, for as long as the dialog runs: the control may be lent
// them. Only the dialog changes them, through Assign or Surround, once the control is gone.
class DocumentBuffer {
  public:
    virtual std::span<const std::uint8_t> Bytes() const = 0;
    // The most bytes the buffer may hold.
    virtual std::size_t MaxBytes() const = 0;
    // False, with the contents unchanged, when the bytes cannot be stored.
    virtual bool Assign(std::span<const std::uint8_t> bytes) = 0;
    // The contents become `head`, the contents as they are, then `tail`; false, unchanged, when
    // that cannot be stored.
    virtual bool Surround(std::span<const std::uint8_t> head,
                          std::span<const std::uint8_t> tail) = 0;

  protected:
    ~DocumentBuffer() = default;
};

class CHostDlg : public DialogHandler {
  public:
    // Creates the control; the platform's creation by class id unless a test supplies its own.
    using ControlFactory = std::function<HRESULT(ComPtr<ISigningControl>* control)>;

    explicit CHostDlg(DocumentBuffer* buffer);
    CHostDlg(DocumentBuffer* buffer, ControlFactory factory);
    CHostDlg(const CHostDlg&) = delete;
    CHostDlg& operator=(const CHostDlg&) = delete;

    // 1 after OK, 2 after Cancel, kDialogFailed when the dialog could not be shown. When
    // Error() is set the dialog ended by that error, whatever the result.
    int DoModal(WindowHandle owner);
    const std::optional<DialogError>& Error() const { return m_error; }

    bool OnInitDialog(DialogWindow& window) override;
    void OnSize(DialogWindow& window) override;
    void OnTimer(DialogWindow& window, unsigned id) override;
    void OnCommand(DialogWindow& window, int id) override;
    void OnDestroy(DialogWindow& window) override;

  private:
    void Layout(DialogWindow& window);
    void OnOk(DialogWindow& window);
    // The signed document as the parts around the buffer's bytes, when the control offers
    // them: S_OK with the parts, S_FALSE when the control has no such parts.
    HRESULT SaveSignedParts(Variant* head, Variant* tail) const;
    HRESULT SaveSignedDocument(Variant* document) const;
    // The signed document into the buffer, as its parts around the buffer's bytes or whole;
    // false once the failure is recorded.
    bool StoreParts(DialogWindow& window, const Variant& head, const Variant& tail);
    bool StoreDocument(DialogWindow& window, const Variant& document);
    // Stores `size` bytes with `store`, or records why they do not fit.
    bool Store(DialogWindow& window, std::size_t size, const std::function<bool()>& store);
    // The control's interface, queried afresh; fails with E_POINTER when there is no control
    // or it does not offer the interface.
    HRESULT QueryControl(ComPtr<ISigningControl>* control) const;
    // Calls the start-up settings and loads the document; the first failing status.
    HRESULT StartControl(ISigningControl& control) const;
    // Lets go of the control and the window that hosts it.
    void ReleaseControl(DialogWindow& window);
    // Records the first error and ends the dialog.
    void Fail(DialogWindow& window, DialogError error);

    ControlFactory m_factory;
    WindowHandle m_wndActiveX = nullptr;
    ComPtr<ISigningControl> m_pControl;
    DocumentBuffer* m_pBuffer;
    std::optional<DialogError> m_error;
};

// Creates the signing control by its class id, runs it and queries it for its interface.
HRESULT CreateSigningControl(ComPtr<ISigningControl>* control);

}  // namespace torvel
