#include "components/signing_control/signing_widget.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

#include "components/pdf/document_kind.h"
#include "components/pdf/visible_text.h"
#include "components/pkcs11/secret.h"
#include "components/signing_control/pdf_signatures.h"

namespace torvel::signing_control {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Borrows the bytes; for calls that only read them at once.
QByteArray BorrowByteArray(const Bytes& bytes) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

// The type as the control draws the document, or as Qt's MIME database knows it when the
// control cannot draw it: "description (media type)".
QString TypeText(const pdf::DocumentFacts& facts, const Bytes& document) {
    const QMimeDatabase database;
    const std::string_view media = pdf::MediaTypeOf(facts.kind);
    const QString name = QString::fromLatin1(media.data(), static_cast<qsizetype>(media.size()));
    const QMimeType type = media.empty() ? database.mimeTypeForData(BorrowByteArray(document))
                                         : database.mimeTypeForName(name);
    if (!type.isValid())
        return name;
    return QStringLiteral("%1 (%2)").arg(type.comment(), type.name());
}

QString Count(std::size_t bytes) {
    return QLocale().toString(static_cast<qulonglong>(bytes));
}

// What of a PDF its view does not show, as the PDF's structure tells.
QStringList UnseenNotes(const pdf::UnseenBytes& unseen) {
    if (!unseen.followed) {
        return {QCoreApplication::translate(
            "SigningWidget",
            "The PDF's cross-references cannot be followed: the view may not show all of it.")};
    }
    QStringList notes;
    if (!unseen.end_marker) {
        notes << QCoreApplication::translate(
            "SigningWidget", "The PDF has no end marker (%%EOF): the view may not show all of it.");
    }
    if (unseen.after_end > 0 && unseen.points_back) {
        notes << QCoreApplication::translate(
                     "SigningWidget",
                     "The document holds %1 bytes after the revision that its last startxref "
                     "points back to, which the view does not show.")
                     .arg(Count(unseen.after_end));
    } else if (unseen.after_end > 0) {
        notes << QCoreApplication::translate("SigningWidget",
                                             "The document holds %1 bytes after the end of the "
                                             "PDF, which the view does not show.")
                     .arg(Count(unseen.after_end));
    }
    if (unseen.between_revisions > 0) {
        notes << QCoreApplication::translate("SigningWidget",
                                             "The document holds %1 bytes between the revisions "
                                             "of the PDF, which the view does not show.")
                     .arg(Count(unseen.between_revisions));
    }
    if (unseen.inside_revisions > 0) {
        notes << QCoreApplication::translate("SigningWidget",
                                             "The document holds %1 bytes inside the revisions "
                                             "of the PDF that no cross-reference lists, which the "
                                             "view does not show.")
                     .arg(Count(unseen.inside_revisions));
    }
    return notes;
}

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Enter belongs to the dialog's default button; the control's buttons take Space.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

SigningWidget::SigningWidget(std::shared_ptr<SigningState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    document_view_ = new QStackedWidget(this);

    pdf_view_ = new QWidget(document_view_);
    pdf_area_ = new QScrollArea(pdf_view_);
    pdf_area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pdf_area_->setBackgroundRole(QPalette::Dark);
    pdf_area_->viewport()->installEventFilter(this);
    page_image_ = new QLabel(pdf_area_);
    page_image_->setAlignment(Qt::AlignCenter);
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
    pin_ = new QLineEdit(this);
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setAccessibleName(tr("PIN"));
    pin_label_->setBuddy(pin_);
    sign_ = Button(tr("&Sign"), this);
    sign_->installEventFilter(this);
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

    // Names for accessibility tools and tests.
    const std::pair<QObject*, const char*> names[] = {{document_view_, "documentView"},
                                                      {pdf_view_, "pdfView"},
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
                                                      {sign_, "sign"},
                                                      {status_, "status"}};
    for (const auto& [object, name] : names)
        object->setObjectName(QLatin1String(name));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(document_view_, 1);
    layout->addWidget(facts_);
    layout->addWidget(certificate_box_);
    layout->addWidget(output_);
    layout->addLayout(pin_row);
    layout->addWidget(status_);

    setFocusProxy(pin_);
    setTabOrder(pin_, sign_);
    setTabOrder(sign_, previous_page_);
    setTabOrder(previous_page_, next_page_);
    setTabOrder(next_page_, text_view_);
    Refresh();
}

SigningWidget::~SigningWidget() = default;

void SigningWidget::Refresh() {
    const ViewSettings& view = state_->view;
    document_view_->setVisible(view.document);
    certificate_box_->setVisible(view.certificate);
    pin_label_->setVisible(view.pin_entry);
    pin_->setVisible(view.pin_entry);
    sign_->setVisible(view.sign_button);
    status_->setVisible(view.status_line);
    setFocusProxy(view.pin_entry ? static_cast<QWidget*>(pin_) : sign_);
    if (state_->Generation() != shown_generation_) {
        shown_generation_ = state_->Generation();
        page_ = view.first_page;
        ShowDocument();
        ShowOutput();
    } else if (pdf_) {
        page_ = view.first_page;
        ShowPage();
    }
    if (state_->CertificateGeneration() != shown_certificate_generation_ && state_->Loaded()) {
        shown_certificate_generation_ = state_->CertificateGeneration();
        ShowCertificate();
    }
    const bool can_sign = state_->Loaded() && !state_->Signed();
    pin_->setEnabled(can_sign);
    sign_->setEnabled(can_sign);
}

bool SigningWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pdf_area_->viewport() && event->type() == QEvent::Resize &&
        state_->view.fit_width && pdf_) {
        ShowPage();
    } else if (watched == sign_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            sign_->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SigningWidget::ShowDocument() {
    pdf_.reset();
    pdf_device_.close();
    pdf_device_.setData(QByteArray());
    pdf_bytes_.reset();
    const Bytes& document = state_->Document();
    const pdf::DocumentFacts facts = pdf::Inspect(document);
    facts_->setText(tr("Type: %1\nSize: %2 bytes\nSHA-256: %3")
                        .arg(TypeText(facts, document),
                             QLocale().toString(static_cast<qulonglong>(facts.size)),
                             QString::fromLatin1(facts.sha256)));
    QStringList notes;
    if (facts.kind == pdf::DocumentKind::kPdf) {
        notes = ShowPdf(facts);
    } else if (facts.kind == pdf::DocumentKind::kText || facts.kind == pdf::DocumentKind::kXml) {
        if (const std::size_t marks = ShowText(document); marks > 0) {
            notes << tr("The text holds %1 characters that are invisible, control the output or "
                        "change the direction of the text; they are shown as [U+…] codes.")
                         .arg(QLocale().toString(static_cast<qulonglong>(marks)));
        }
    } else {
        summary_->setText(tr("This document cannot be shown: check its type, size and SHA-256."));
        document_view_->setCurrentWidget(summary_);
    }
    document_notes_ = notes.join(QLatin1Char('\n'));
    SetStatus(status_message_);
}

QStringList SigningWidget::ShowPdf(const pdf::DocumentFacts& facts) {
    // Poppler's loadFromData would copy the document; read through a device, it reads in place.
    pdf_bytes_ = state_->SharedDocument();
    pdf_device_.setData(BorrowByteArray(*pdf_bytes_));
    pdf_device_.open(QIODevice::ReadOnly);
    pdf_ = Poppler::Document::load(&pdf_device_);
    if (!pdf_ || pdf_->isLocked() || pdf_->numPages() == 0) {
        pdf_.reset();
        summary_->setText(tr("This PDF document cannot be shown."));
        document_view_->setCurrentWidget(summary_);
        return {};
    }
    pdf_->setRenderHint(Poppler::Document::Antialiasing);
    pdf_->setRenderHint(Poppler::Document::TextAntialiasing);
    document_view_->setCurrentWidget(pdf_view_);
    ShowPage();
    return UnseenNotes(facts.unseen);
}

std::size_t SigningWidget::ShowText(const Bytes& document) {
    const pdf::VisibleText visible =
        pdf::MakeVisible({reinterpret_cast<const char*>(document.data()), document.size()});
    QTextCharFormat plain;
    QTextCharFormat mark;
    mark.setBackground(palette().color(QPalette::Highlight));
    mark.setForeground(palette().color(QPalette::HighlightedText));
    text_view_->clear();
    QTextCursor cursor(text_view_->document());
    cursor.beginEditBlock();
    for (const pdf::TextRun& run : visible.runs)
        cursor.insertText(FromUtf8(run.text), run.mark ? mark : plain);
    cursor.endEditBlock();
    text_view_->moveCursor(QTextCursor::Start);
    document_view_->setCurrentWidget(text_view_);
    return visible.marks;
}

void SigningWidget::SetStatus(const QString& message) {
    status_message_ = message;
    if (document_notes_.isEmpty() || message.isEmpty()) {
        status_->setText(document_notes_ + message);
    } else {
        status_->setText(document_notes_ + QLatin1Char('\n') + message);
    }
}

void SigningWidget::ShowPage() {
    // Fitting the width, a scroll bar that came and went would change the width to fit.
    pdf_area_->setVerticalScrollBarPolicy(state_->view.fit_width ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAsNeeded);
    const int count = pdf_->numPages();
    page_ = std::clamp(page_, 0, count - 1);
    page_number_->setText(tr("Page %1 of %2").arg(page_ + 1).arg(count));
    previous_page_->setEnabled(page_ > 0);
    next_page_->setEnabled(page_ < count - 1);
    const std::unique_ptr<Poppler::Page> page = pdf_->page(page_);
    const QSizeF points = page ? page->pageSizeF() : QSizeF();
    if (points.isEmpty()) {
        page_image_->setText(tr("This page cannot be shown"));
        return;
    }
    const double dpi = state_->view.fit_width
                           ? pdf_area_->viewport()->width() * 72.0 / points.width()
                           : logicalDpiX() * state_->view.zoom;
    const QImage image =
        page->renderToImage(std::clamp(dpi, 4.0, 1200.0), std::clamp(dpi, 4.0, 1200.0));
    page_image_->setPixmap(QPixmap::fromImage(image));
    page_image_->resize(image.size());
}

void SigningWidget::ShowOutput() {
    if (!state_->Loaded()) {
        output_->clear();
        return;
    }
    QString text;
    if (state_->SignsAsPdf()) {
        text = state_->Output().visible_stamp
                   ? tr("The PDF will be signed as a PDF: the signature goes into it, with a stamp "
                        "on its last page.")
                   : tr("The PDF will be signed as a PDF: the signature goes into it, unseen on "
                        "its pages.");
        const QString existing = pdf_ ? ExistingSignaturesText(*pdf_) : QString();
        if (!existing.isEmpty())
            text += QLatin1Char('\n') + tr("Signatures it holds already:") + QLatin1Char('\n') +
                    existing;
    } else if (pdf::KindOf(state_->Document()) == pdf::DocumentKind::kPdf) {
        text =
            tr("The PDF will be signed into a signature container (CMS) beside it, not as a "
               "PDF.");
    } else {
        text = tr("The document will be signed into a signature container (CMS).");
    }
    output_->setText(text);
}

void SigningWidget::ShowCertificate() {
    const SigningState::CertificateOutcome outcome = state_->Certificate();
    if (!outcome.facts) {
        certificate_text_->setText(tr("No certificate"));
        if (!state_->Signed())
            SetStatus(FromUtf8(outcome.message));
        return;
    }
    ShowFacts(*outcome.facts);
    if (!state_->Signed())
        SetStatus(tr("Enter your PIN and press Sign."));
}

void SigningWidget::ShowFacts(const CertificateFacts& facts) {
    QString validity =
        tr("Valid from %1 until %2")
            .arg(QString::fromLatin1(facts.valid_from), QString::fromLatin1(facts.valid_until));
    if (!facts.valid_now)
        validity += tr(" (not valid now)");
    certificate_text_->setText(tr("Subject: %1\nIssuer: %2\n%3")
                                   .arg(FromUtf8(facts.subject), FromUtf8(facts.issuer), validity));
}

void SigningWidget::Sign() {
    if (!state_->Loaded() || state_->Signed())
        return;
    // The field gives up the PIN at once; the copies made here are wiped after use.
    QString typed = pin_->text();
    pin_->setText(QString());
    QByteArray utf8 = typed.toUtf8();
    OPENSSL_cleanse(typed.data(), static_cast<std::size_t>(typed.size()) * sizeof(QChar));
    pkcs11::Secret pin(static_cast<std::size_t>(utf8.size()));
    for (const char c : std::as_const(utf8))
        pin.Append(c);
    OPENSSL_cleanse(utf8.data(), static_cast<std::size_t>(utf8.size()));

    SetStatus(tr("Signing…"));
    status_->repaint();
    const std::string error = state_->Sign(pin.Bytes());
    pin.Wipe();
    if (!error.empty()) {
        SetStatus(FromUtf8(error));
        pin_->setFocus(Qt::OtherFocusReason);
        return;
    }
    pin_->setEnabled(false);
    sign_->setEnabled(false);
    // The certificate that signed, which the login may have shown to be another one.
    const auto facts = FactsOf(state_->Result()->certificate);
    if (facts)
        ShowFacts(*facts);
    const QString signer = facts && !facts->common_name.empty() ? FromUtf8(facts->common_name)
                                                                : tr("the token's certificate");
    SetStatus(tr("Signed by %1. Press OK to finish.").arg(signer));
}

}  // namespace torvel::signing_control
