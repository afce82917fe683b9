// The control's user interface: the document with its type, size and SHA-256, the signer's
// certificate, the PIN field with the Sign button, and a status line. The PIN field takes the
// focus first and Enter in it signs.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <memory>

#include "components/pdf/document_kind.h"
#include "components/signing_control/signing_state.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace Poppler {
class Document;
}

namespace torvel::signing_control {

class SigningWidget final : public QWidget {
  public:
    SigningWidget(std::shared_ptr<SigningState> state, QWidget* parent);
    ~SigningWidget() override;

    // Shows the parts the settings ask for, and the document when a new one was loaded.
    void Refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowDocument();
    // Draws a PDF; what the view leaves out of it, for the status line.
    QStringList ShowPdf(const pdf::DocumentFacts& facts);
    // Shows text with every character that draws nothing or moves text shown by its mark;
    // the number of marks.
    std::size_t ShowText(const Bytes& document);
    void ShowPage();
    // The status line: what the document view leaves out, if anything, then `message`.
    void SetStatus(const QString& message);
    // What signing makes of the document, and the signatures a PDF holds already.
    void ShowOutput();
    void ShowCertificate();
    void ShowFacts(const CertificateFacts& facts);
    void Sign();

    std::shared_ptr<SigningState> state_;
    unsigned shown_generation_ = 0;
    unsigned shown_certificate_generation_ = 0;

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
    // Poppler reads the shown PDF in place through `pdf_device_`, which borrows the bytes that
    // `pdf_bytes_` keeps alive; both outlive `pdf_`.
    std::shared_ptr<const Bytes> pdf_bytes_;
    QBuffer pdf_device_;
    std::unique_ptr<Poppler::Document> pdf_;
    int page_ = 0;

    QGroupBox* certificate_box_;
    QLabel* certificate_text_;
    QLabel* pin_label_;
    QLineEdit* pin_;
    QPushButton* sign_;
    QLabel* status_;
    QString document_notes_;
    QString status_message_;
};

}  // namespace torvel::signing_control
