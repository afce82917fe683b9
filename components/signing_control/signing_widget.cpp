#include "components/signing_control/signing_widget.h"

#include <poppler-qt6.h>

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
#include <QVBoxLayout>

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

#include "components/pkcs11/secret.h"
#include "components/signing_control/document_kind.h"

namespace torvel::signing_control {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray ToByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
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
    summary_ = new QLabel(document_view_);
    summary_->setAlignment(Qt::AlignCenter);
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    document_view_->addWidget(pdf_view_);
    document_view_->addWidget(text_view_);
    document_view_->addWidget(summary_);
    summary_->setText(tr("No document"));
    document_view_->setCurrentWidget(summary_);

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

    // Names for accessibility tools and tests.
    const std::pair<QObject*, const char*> names[] = {{document_view_, "documentView"},
                                                      {page_image_, "page"},
                                                      {page_number_, "pageNumber"},
                                                      {previous_page_, "previousPage"},
                                                      {next_page_, "nextPage"},
                                                      {text_view_, "text"},
                                                      {summary_, "summary"},
                                                      {certificate_box_, "certificateView"},
                                                      {certificate_text_, "certificate"},
                                                      {pin_, "pin"},
                                                      {sign_, "sign"},
                                                      {status_, "status"}};
    for (const auto& [object, name] : names)
        object->setObjectName(QLatin1String(name));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(document_view_, 1);
    layout->addWidget(certificate_box_);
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
    const Bytes& document = state_->Document();
    const DocumentKind kind = KindOf(document);
    if (kind == DocumentKind::kPdf) {
        pdf_ = Poppler::Document::loadFromData(ToByteArray(document));
        if (pdf_ && !pdf_->isLocked() && pdf_->numPages() > 0) {
            pdf_->setRenderHint(Poppler::Document::Antialiasing);
            pdf_->setRenderHint(Poppler::Document::TextAntialiasing);
            document_view_->setCurrentWidget(pdf_view_);
            ShowPage();
            return;
        }
        pdf_.reset();
    } else if (kind == DocumentKind::kText || kind == DocumentKind::kXml) {
        text_view_->setPlainText(FromUtf8(std::string(document.begin(), document.end())));
        document_view_->setCurrentWidget(text_view_);
        return;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForData(ToByteArray(document));
    const QString type_text = kind == DocumentKind::kPdf
                                  ? tr("PDF document that cannot be shown")
                                  : QStringLiteral("%1 (%2)").arg(type.comment(), type.name());
    summary_->setText(tr("Type: %1\nSize: %2 bytes\nSHA-256: %3")
                          .arg(type_text,
                               QLocale().toString(static_cast<qlonglong>(document.size())),
                               QString::fromLatin1(Sha256Hex(document))));
    document_view_->setCurrentWidget(summary_);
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

void SigningWidget::ShowCertificate() {
    const SigningState::CertificateOutcome outcome = state_->Certificate();
    if (!outcome.facts) {
        certificate_text_->setText(tr("No certificate"));
        if (!state_->Signed())
            status_->setText(FromUtf8(outcome.message));
        return;
    }
    ShowFacts(*outcome.facts);
    if (!state_->Signed())
        status_->setText(tr("Enter your PIN and press Sign."));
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

    status_->setText(tr("Signing…"));
    status_->repaint();
    const std::string error = state_->Sign(pin.Bytes());
    pin.Wipe();
    if (!error.empty()) {
        status_->setText(FromUtf8(error));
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
    status_->setText(tr("Signed by %1. Press OK to finish.").arg(signer));
}

}  // namespace torvel::signing_control
