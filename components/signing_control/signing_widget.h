// The control's user interface: the document with its type, size and SHA-256, the signer's
// certificate, the PIN field with the Sign button, and a status line. The PIN field takes the
// focus first and Enter in it signs. Reading the document and every token call run on the
// state's worker thread; the widget shows what it waits for and takes their answers as they
// come, and drops them once it has gone.
#pragma once

#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <memory>

#include "components/pdf/document_kind.h"
#include "components/signing_control/document_reading.h"
#include "components/signing_control/page_rendering.h"
#include "components/signing_control/pin_prompt.h"
#include "components/signing_control/signing_state.h"
#include "components/signing_control/worker_thread.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace Poppler {
class Document;
}

namespace torvel::signing_control {

class PinField;

class SigningWidget final : public QWidget {
    Q_OBJECT

  public:
    SigningWidget(std::shared_ptr<SigningState> state, QWidget* parent);
    ~SigningWidget() override;

    // Shows the parts the settings ask for, and the document when a new one was loaded.
    void Refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Reads the loaded document on the worker and shows it when read.
    void ReadDocument();
    void ShowDocument(DocumentReading reading);
    // Shows text with every character that draws nothing or moves text shown by its mark, a
    // part at each turn of the event loop.
    void ShowText(std::shared_ptr<const std::vector<TextPiece>> text);
    void FillText(std::shared_ptr<const std::vector<TextPiece>> text, std::size_t next);
    // Shows the page number and has the page drawn on the worker, one drawing at a time: while
    // one is on its way, only the last page or size asked for is drawn after it.
    void ShowPage();
    void DrawPage();
    void PutPage(const RenderedPage& rendered);
    QString PageNumberText(int page) const;
    // The status line: what the document view leaves out, if anything, then `message`.
    void SetStatus(const QString& message);
    // What signing makes of the document, and the signatures a PDF holds already.
    void ShowOutput();
    // Asks the token for the certificate and the PIN's state on the worker.
    void LookUp();
    void ShowOutlook(const TokenOutlook& outlook);
    void ShowPrompt(const std::optional<pkcs11::PinStatus>& status);
    void ShowFacts(const CertificateFacts& facts);
    void Sign();
    void Signed(SignOutcome outcome);
    // Enables what may be used now.
    void UpdateControls();

    std::shared_ptr<SigningState> state_;
    std::shared_ptr<Mailbox> mailbox_;
    // The document and certificate asked for, and the document on screen.
    unsigned shown_generation_ = 0;
    unsigned read_generation_ = 0;
    unsigned shown_certificate_generation_ = 0;
    bool reading_failed_ = false;
    PinPrompt prompt_;
    bool busy_ = false;   // a signature is on its way
    bool armed_ = false;  // the last try was confirmed by a first Sign
    QString existing_signatures_;

    QStackedWidget* document_view_;
    QWidget* pdf_view_;
    QScrollArea* pdf_area_;
    QLabel* page_image_;
    QPushButton* previous_page_;
    QPushButton* next_page_;
    QLabel* page_number_;
    QPlainTextEdit* text_view_;
    QLabel* summary_;
    QLabel* facts_;
    QLabel* output_;
    // Only the worker uses the document; the window's thread keeps it for the worker's next
    // drawing.
    std::shared_ptr<Poppler::Document> pdf_;
    int page_count_ = 0;
    int page_ = 0;
    PageRequest wanted_page_;
    bool drawing_ = false;

    QGroupBox* certificate_box_;
    QLabel* certificate_text_;
    QLabel* pin_label_;
    PinField* pin_;
    QLabel* pin_notice_;
    QPushButton* sign_;
    QLabel* status_;
    QString document_notes_;
    QString status_message_;
};

}  // namespace torvel::signing_control
