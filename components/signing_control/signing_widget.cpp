/*
 * Shows the loaded document and the signer's certificate, takes the PIN and starts the signature.
 * Refresh compares the state's counters with the last ones shown and starts a reading or a token
 * lookup when they have moved. Reading, drawing and token calls run on the worker and answer
 * through the mailbox, and answers for an older document or filter are dropped. Signing opens once
 * read_generation_ has caught up with the state, after the document or a message in its place is
 * on screen. UpdateControls works out the controls from these members, so it must follow a change
 * to them.
 */
#include "components/signing_control/signing_widget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "components/pdf/document_kind.h"
#include "components/signing_control/accessible_texts.h"
#include "components/signing_control/long_term_texts.h"
#include "components/signing_control/page_rendering.h"
#include "components/signing_control/pin_field.h"
#include "components/signing_control/signing_texts.h"
#include "platform/posix/qt/control_widget.h"

namespace torvel::signing_control {
namespace {

// How much text goes into the view between two turns of the window's event loop.
constexpr qsizetype kTextCharsPerTurn = 65536;

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Enter belongs to the dialog's default button; the control's buttons take Space.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

SigningWidget::SigningWidget(std::shared_ptr<SigningState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), mailbox_(std::make_shared<Mailbox>(this)) {
    document_view_ = new QStackedWidget(this);

    pdf_view_ = new QWidget(document_view_);
    pdf_area_ = new QScrollArea(pdf_view_);
    pdf_area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pdf_area_->setBackgroundRole(QPalette::Dark);
    // The viewport is watched rather than the scroll area because pages are fitted to its width,
    // which also changes when a scroll bar comes or goes.
    pdf_area_->viewport()->installEventFilter(this);
    page_image_ = new QLabel(pdf_area_);
    page_image_->setAlignment(Qt::AlignCenter);
    // The scroll area takes the label over but does not size it, as widgetResizable is off by
    // default; PutPage sets the size with each image.
    pdf_area_->setWidget(page_image_);
    previous_page_ = Button(tr("Previous page"), pdf_view_);
    next_page_ = Button(tr("Next page"), pdf_view_);
    page_number_ = new QLabel(pdf_view_);
    auto* pages = new QHBoxLayout;
    pages->addWidget(previous_page_);
    pages->addWidget(page_number_, 1, Qt::AlignCenter);
    pages->addWidget(next_page_);
    auto* pdf_layout = new QVBoxLayout(pdf_view_);
    pdf_layout->setContentsMargins(0, 0, 0, 0);
    pdf_layout->addWidget(pdf_area_, 1);
    pdf_layout->addLayout(pages);
    connect(previous_page_, &QPushButton::clicked, this, [this] {
        --page_;
        ShowPage();
    });
    connect(next_page_, &QPushButton::clicked, this, [this] {
        ++page_;
        ShowPage();
    });

    text_view_ = new QPlainTextEdit(document_view_);
    text_view_->setReadOnly(true);
    text_view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_view_->setUndoRedoEnabled(false);
    summary_ = new QLabel(document_view_);
    summary_->setAlignment(Qt::AlignCenter);
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    document_view_->addWidget(pdf_view_);
    document_view_->addWidget(text_view_);
    document_view_->addWidget(summary_);
    summary_->setText(tr("No document"));
    document_view_->setCurrentWidget(summary_);
    // Type, size and SHA-256 are shown whatever the settings show or hide.
    facts_ = new QLabel(this);
    facts_->setWordWrap(true);
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    certificate_box_ = new QGroupBox(tr("Signing certificate"), this);
    certificate_text_ = new QLabel(certificate_box_);
    certificate_text_->setWordWrap(true);
    certificate_text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* certificate_layout = new QVBoxLayout(certificate_box_);
    certificate_layout->addWidget(certificate_text_);

    pin_label_ = new QLabel(tr("&PIN:"), this);
    pin_ = new PinField(this);
    pin_notice_ = new QLabel(this);
    pin_notice_->setWordWrap(true);
    pin_notice_->setVisible(false);
    pin_label_->setBuddy(pin_);
    sign_ = Button(tr("&Sign"), this);
    // With autoDefault off, Enter on this button would go to the dialog's default button; the
    // event filter turns it into a click.
    sign_->installEventFilter(this);
    // Enter in the field takes the same path as the button, so Sign itself checks whether signing
    // is open.
    connect(pin_, &QLineEdit::returnPressed, this, [this] { Sign(); });
    connect(sign_, &QPushButton::clicked, this, [this] { Sign(); });
    auto* pin_row = new QHBoxLayout;
    pin_row->addWidget(pin_label_);
    pin_row->addWidget(pin_, 1);
    pin_row->addWidget(sign_);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    output_ = new QLabel(this);
    output_->setWordWrap(true);
    output_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    output_->setObjectName(QStringLiteral("signatureOutput"));
    level_ = new QLabel(this);
    level_->setWordWrap(true);
    level_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    level_->setObjectName(QStringLiteral("signatureLevel"));

    // Names for accessibility tools and tests.
    const std::pair<QObject*, const char*> names[] = {{document_view_, "documentView"},
                                                      {pdf_view_, "pdfView"},
                                                      {pdf_area_, "pdfArea"},
                                                      {page_image_, "page"},
                                                      {page_number_, "pageNumber"},
                                                      {previous_page_, "previousPage"},
                                                      {next_page_, "nextPage"},
                                                      {text_view_, "text"},
                                                      {summary_, "summary"},
                                                      {facts_, "documentFacts"},
                                                      {certificate_box_, "certificateView"},
                                                      {certificate_text_, "certificate"},
                                                      {pin_, "pin"},
                                                      {pin_notice_, "pinNotice"},
                                                      {sign_, "sign"},
                                                      {status_, "status"}};
    for (const auto& [object, name] : names)
        object->setObjectName(QLatin1String(name));
    AccessibleTexts::Describe(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(document_view_, 1);
    layout->addWidget(facts_);
    layout->addWidget(certificate_box_);
    layout->addWidget(output_);
    layout->addWidget(level_);
    layout->addWidget(pin_notice_);
    layout->addLayout(pin_row);
    layout->addWidget(status_);

    setFocusProxy(pin_);
    setTabOrder(pin_, sign_);
    setTabOrder(sign_, previous_page_);
    setTabOrder(previous_page_, next_page_);
    setTabOrder(next_page_, pdf_area_);
    setTabOrder(pdf_area_, text_view_);
    // Comes last, as it reaches into the widgets made above, and it shows a document that was
    // loaded before the widget existed.
    Refresh();
}

// Answers still on their way capture this, so the mailbox is closed before the members go. The
// state and its worker may outlive the widget, since the control shares them.
SigningWidget::~SigningWidget() {
    // A token call still running finishes on the worker; its answer goes nowhere.
    mailbox_->Close();
}

void SigningWidget::Refresh() {
    const ViewSettings& view = state_->view;
    document_view_->setVisible(view.document);
    certificate_box_->setVisible(view.certificate);
    status_->setVisible(view.status_line);
    // A new document moves both counters, so it is read and the token is asked as well; a new
    // filter moves the certificate counter alone, and the document is not read again.
    if (state_->Generation() != shown_generation_) {
        shown_generation_ = state_->Generation();
        page_ = view.first_page;
        ReadDocument();
    } else if (pdf_) {
        page_ = view.first_page;
        ShowPage();
    }
    // A filter set before there is a document waits: the shown counter is left behind, so the
    // lookup starts with the first load.
    if (state_->CertificateGeneration() != shown_certificate_generation_ && state_->Loaded()) {
        shown_certificate_generation_ = state_->CertificateGeneration();
        LookUp();
    }
    UpdateControls();
}

void SigningWidget::UpdateControls() {
    const ViewSettings& view = state_->view;
    // The prompt can hide the field whatever the settings say, as when the PIN is entered on the
    // reader's own pad.
    const bool field = view.pin_entry && prompt_.pin_field;
    pin_label_->setVisible(field);
    pin_->setVisible(field);
    sign_->setVisible(view.sign_button);
    // A hidden field cannot take the focus, so the Sign button stands in for it.
    setFocusProxy(field ? static_cast<QWidget*>(pin_) : sign_);
    // The PIN may be typed while the document is read; it signs once the document is shown.
    const bool can_type = state_->Loaded() && !state_->Signed() && !busy_ && prompt_.can_sign;
    pin_->setEnabled(can_type);
    // The generations agree once the current document has been dealt with on screen; a failed
    // reading makes them agree too, and reading_failed_ then keeps the button off.
    sign_->setEnabled(can_type && read_generation_ == state_->Generation() && !reading_failed_);
}

bool SigningWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pdf_area_->viewport() && event->type() == QEvent::Resize &&
        state_->view.fit_width && pdf_ && document_view_->currentWidget() == pdf_view_) {
        ShowPage();
    } else if (watched == sign_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // click() does nothing on a disabled button. Returning true keeps the key from
            // reaching the dialog's default button.
            sign_->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SigningWidget::ReadDocument() {
    // Letting go of the PDF also puts a drawing under way out of date, since DrawPage compares its
    // own pointer with this one.
    pdf_.reset();
    existing_signatures_.clear();
    document_notes_.clear();
    reading_failed_ = false;
    summary_->setText(tr("Reading the document…"));
    document_view_->setCurrentWidget(summary_);
    facts_->setText(tr("Reading the document…"));
    output_->clear();
    level_->clear();
    SetStatus(status_message_);
    if (!state_->Loaded())
        return;
    const unsigned generation = state_->Generation();
    state_->RunOnWorker(mailbox_, [this, generation, document = state_->SharedDocument()] {
        // The qualified name reaches the free function, which this method's own name hides. The
        // reading is shared so that the answer can move it out instead of copying it.
        auto reading = std::make_shared<DocumentReading>(signing_control::ReadDocument(document));
        return [this, generation, reading] {
            // A document loaded since has a reading of its own on the way.
            if (generation == state_->Generation())
                ShowDocument(std::move(*reading));
        };
    });
}

void SigningWidget::ShowDocument(DocumentReading reading) {
    reading_failed_ = reading.failed;
    if (reading.failed) {
        read_generation_ = state_->Generation();
        facts_->clear();
        summary_->setText(tr("This document is too large to be read here."));
        document_view_->setCurrentWidget(summary_);
        UpdateControls();
        return;
    }
    const pdf::DocumentFacts& facts = reading.facts;
    // Noted now because ShowText takes reading.text away, and the test further down must still
    // know that text is being filled in.
    const bool filling = reading.text != nullptr;
    facts_->setText(
        SigningTexts::DocumentFacts(reading.type, facts.size, QString::fromLatin1(facts.sha256)));
    if (reading.pdf) {
        pdf_ = std::move(reading.pdf);
        page_count_ = reading.pages;
        existing_signatures_ = reading.existing_signatures;
        // Until its first page is drawn the document is not on screen.
        page_image_->setText(tr("Reading the document…"));
        document_view_->setCurrentWidget(pdf_view_);
        ShowPage();
    } else if (facts.kind == pdf::DocumentKind::kPdf) {
        summary_->setText(tr("This PDF document cannot be shown."));
        document_view_->setCurrentWidget(summary_);
    } else if (reading.text) {
        ShowText(std::move(reading.text));
    } else {
        summary_->setText(tr("This document cannot be shown: check its type, size and SHA-256."));
        document_view_->setCurrentWidget(summary_);
    }
    // A PDF is on screen once its first page is drawn, text once it is whole in the view.
    if (!pdf_ && !filling)
        read_generation_ = state_->Generation();
    // The notes are known from here on, and writing the same message again puts them in front of
    // it.
    document_notes_ = reading.notes.join(QLatin1Char('\n'));
    SetStatus(status_message_);
    ShowOutput();
    UpdateControls();
}

void SigningWidget::ShowText(std::shared_ptr<const std::vector<TextPiece>> text) {
    text_view_->clear();
    document_view_->setCurrentWidget(text_view_);
    FillText(std::move(text), 0);
}

// Appends pieces from next on until a turn's share is reached, then leaves the rest to a timer.
// Pieces are not split: with pieces of 40,000, 40,000 and 10,000 characters the first turn adds
// two, 80,000 in all, and the second turn the last. When the final piece is in, or the list is
// empty, the document counts as shown and signing can open.
void SigningWidget::FillText(std::shared_ptr<const std::vector<TextPiece>> text, std::size_t next) {
    QTextCharFormat plain;
    QTextCharFormat mark;
    mark.setBackground(palette().color(QPalette::Highlight));
    mark.setForeground(palette().color(QPalette::HighlightedText));
    QTextCursor cursor(text_view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (qsizetype filled = 0; next < text->size() && filled < kTextCharsPerTurn; ++next) {
        const TextPiece& piece = (*text)[next];
        cursor.insertText(piece.text, piece.mark ? mark : plain);
        filled += piece.text.size();
    }
    cursor.endEditBlock();
    // With this as its context object the timer does not fire after the widget is gone.
    if (next < text->size()) {
        // The rest after the window has drawn and taken its input, unless another document
        // came meanwhile.
        QTimer::singleShot(0, this,
                           [this, text = std::move(text), next, generation = state_->Generation()] {
                               if (generation == state_->Generation())
                                   FillText(text, next);
                           });
        return;
    }
    read_generation_ = state_->Generation();
    UpdateControls();
}

// Keeps the bare message apart, so that it can be written again when the document's notes change.
// Notes come first; when either of the two is empty the line break between them is left out.
void SigningWidget::SetStatus(const QString& message) {
    status_message_ = message;
    if (document_notes_.isEmpty() || message.isEmpty()) {
        status_->setText(document_notes_ + message);
    } else {
        status_->setText(document_notes_ + QLatin1Char('\n') + message);
    }
    AccessibleTexts::Announce(status_);
}

void SigningWidget::ShowPage() {
    // Fitting the width, a scroll bar that came and went would change the width to fit.
    pdf_area_->setVerticalScrollBarPolicy(state_->view.fit_width ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAsNeeded);
    // page_ counts from 0 and may lie outside the document: 9 in a three-page PDF becomes 2, shown
    // as page 3 of 3.
    page_ = std::clamp(page_, 0, page_count_ - 1);
    page_number_->setText(PageNumberText(page_));
    previous_page_->setEnabled(page_ > 0);
    next_page_->setEnabled(page_ < page_count_ - 1);
    // Describes the drawing wanted now, with which an answer is compared. The viewport's width is
    // read after the scroll bar policy is set, and at 96 dpi a zoom of 1.5 asks for 144.
    wanted_page_ = {.page = page_,
                    .fit_width = state_->view.fit_width,
                    .viewport_width = pdf_area_->viewport()->width(),
                    .dpi = logicalDpiX() * state_->view.zoom};
    // One drawing at a time: while one runs, later requests just replace wanted_page_, so clicking
    // on from page 2 to page 5 draws 5 next and skips those between.
    if (!drawing_)
        DrawPage();
}

QString SigningWidget::PageNumberText(int page) const {
    return tr("Page %1 of %2").arg(page + 1).arg(page_count_);
}

void SigningWidget::DrawPage() {
    drawing_ = true;
    // The shared pointer keeps the PDF alive on the worker even when another document replaces it
    // here.
    state_->RunOnWorker(mailbox_, [this, pdf = pdf_, request = wanted_page_] {
        auto rendered = std::make_shared<RenderedPage>(RenderPage(*pdf, request));
        return [this, pdf, rendered] {
            drawing_ = false;
            // Another document, page or size asked for meanwhile is drawn next; a drawing
            // that is no longer wanted is not shown.
            if (pdf != pdf_ || rendered->request != wanted_page_) {
                // Null while a new document is being read, or when it is not shown as a PDF;
                // drawing_ is false by now, so the next ShowPage starts a drawing.
                if (pdf_)
                    DrawPage();
                return;
            }
            PutPage(*rendered);
        };
    });
}

void SigningWidget::PutPage(const RenderedPage& rendered) {
    if (rendered.image.isNull()) {
        page_image_->setText(tr("This page cannot be shown"));
    } else {
        page_image_->setPixmap(QPixmap::fromImage(rendered.image));
        AccessibleTexts::DescribePage(page_image_, PageNumberText(rendered.request.page),
                                      rendered.text);
        page_image_->resize(rendered.image.size());
    }
    // The document is on screen: it may be signed now.
    if (read_generation_ != state_->Generation()) {
        read_generation_ = state_->Generation();
        UpdateControls();
    }
}

void SigningWidget::ShowOutput() {
    if (!state_->Loaded()) {
        output_->clear();
        level_->clear();
        return;
    }
    using Output = SigningTexts::Output;
    // Two questions decide: whether the document is signed as a PDF, and if not, whether it is a
    // PDF all the same, which the settings send into a container.
    const Output output =
        state_->SignsAsPdf()
            ? (state_->Output().visible_stamp ? Output::kPdfWithStamp : Output::kPdf)
        : pdf::KindOf(state_->Document()) == pdf::DocumentKind::kPdf ? Output::kPdfIntoCms
                                                                     : Output::kCms;
    const QString text = state_->SignsAsPdf() && !existing_signatures_.isEmpty()
                             ? SigningTexts::OutputWithSignatures(output, existing_signatures_)
                             : SigningTexts::OutputText(output);
    output_->setText(text);
    // Looks at the settings as written, not at LongTerm(), which has been fitted to the document,
    // to learn whether validation data were wanted although the output is a container.
    const bool container_without_data =
        !state_->SignsAsPdf() && state_->Output().long_term.validation_data != LongTermPolicy::kOff;
    level_->setText(LongTermTexts::Aim(state_->LongTerm(), container_without_data));
}

void SigningWidget::LookUp() {
    certificate_text_->setText(tr("Reading the card…"));
    if (!state_->Signed() && !busy_)
        SetStatus(tr("Reading the card…"));
    const unsigned generation = state_->CertificateGeneration();
    state_->LookUp(mailbox_, [this, generation](const TokenOutlook& outlook) {
        if (generation == state_->CertificateGeneration())
            ShowOutlook(outlook);
    });
}

void SigningWidget::ShowOutlook(const TokenOutlook& outlook) {
    if (outlook.facts)
        ShowFacts(*outlook.facts);
    else
        certificate_text_->setText(tr("No certificate"));
    if (state_->Signed() || busy_)
        return;
    // Writes the status line itself, so a message about the certificate has to come after it.
    ShowPrompt(outlook.pin);
    // What stands in the way of signing comes before what to do next.
    if (!outlook.facts && prompt_.can_sign)
        SetStatus(SigningTexts::FromLibrary(outlook.message));
}

void SigningWidget::ShowPrompt(const std::optional<pkcs11::PinStatus>& status) {
    prompt_ = PromptFor(status);
    // A new prompt takes back a confirmation given before, so a last try must be confirmed again.
    armed_ = false;
    pin_notice_->setText(prompt_.notice);
    pin_notice_->setVisible(!prompt_.notice.isEmpty());
    if (!prompt_.notice.isEmpty())
        AccessibleTexts::Announce(pin_notice_);
    SetStatus(prompt_.next);
    UpdateControls();
}

void SigningWidget::ShowFacts(const CertificateFacts& facts) {
    certificate_text_->setText(SigningTexts::Certificate(facts));
}

void SigningWidget::Sign() {
    // Enter in the PIN field can get here while the document is still being read, when the button
    // is off.
    if (!sign_->isEnabled())
        return;
    // The first press just asks for confirmation, and the next one signs.
    if (prompt_.confirm && !armed_) {
        armed_ = true;
        SetStatus(ConfirmLastTryText());
        return;
    }
    armed_ = false;
    // Set before UpdateControls, which then disables the field and the button, so a second press
    // cannot start another signature meanwhile.
    busy_ = true;
    UpdateControls();
    SetStatus(StageText(prompt_.pin_field ? SignStage::kCheckingPin : SignStage::kPinOnPad));
    const unsigned generation = state_->Generation();
    state_->Sign(
        mailbox_, pin_->TakePin(), [this](SignStage stage) { SetStatus(StageText(stage)); },
        [this, generation](SignOutcome outcome) {
            // A document loaded meanwhile was not the one signed.
            if (generation == state_->Generation())
                Signed(std::move(outcome));
        });
}

void SigningWidget::Signed(SignOutcome outcome) {
    busy_ = false;
    if (!outcome.signed_document) {
        // The token's tries left may have changed with a wrong PIN.
        if (outcome.pin)
            ShowPrompt(outcome.pin);
        // Comes after ShowPrompt, which writes its own status, so that the reason for the failure
        // is what remains.
        SetStatus(outcome.long_term.refused ? LongTermTexts::Refused(outcome.long_term)
                                            : SigningTexts::FromLibrary(outcome.message));
        UpdateControls();
        if (pin_->isVisible())
            pin_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // From here Signed() is true, so UpdateControls keeps the field and the button off, and the
    // control can hand the document out.
    state_->Accept(std::move(*outcome.signed_document));
    UpdateControls();
    // Posted rather than sent, so the window handles it after this method has returned. Qt's queue
    // owns the event and deletes it.
    QCoreApplication::postEvent(window(), new QEvent(kControlChangedEvent));
    // The certificate that signed, which the login may have shown to be another one.
    const auto facts = FactsOf(state_->Result()->certificate);
    if (facts)
        ShowFacts(*facts);
    // The level reached is said where the aim was, and in the status line that is announced.
    const QString reached = LongTermTexts::Reached(outcome.long_term);
    level_->setText(reached);
    SetStatus(SigningTexts::Signed(facts ? &*facts : nullptr) + QLatin1Char('\n') + reached);
}

}  // namespace torvel::signing_control
