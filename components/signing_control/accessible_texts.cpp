/*
 * Gives widgets their accessible names and descriptions from a constant table keyed by object
 * name. Describe walks the table once for a widget tree, so the parts must exist and carry their
 * object names before it is called. DescribePage and Announce serve what changes later: the page
 * on show and the status line. No state is kept here; the texts live in the widgets.
 */
#include "components/signing_control/accessible_texts.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>

namespace torvel::signing_control {
namespace {

// One row of the table. The strings are untranslated sources, marked for the translation tools
// under the same context that tr uses, so the two contexts must stay equal or the lookup finds
// nothing.
struct Description {
    const char* object_name;
    const char* name;  // empty: the control's own text names it
    const char* description;
};

// By the object names the widget gives its parts.
constexpr Description kDescriptions[] = {
    {"documentView", QT_TRANSLATE_NOOP("AccessibleTexts", "Document"),
     QT_TRANSLATE_NOOP("AccessibleTexts", "The document to be signed")},
    {"pdfArea", QT_TRANSLATE_NOOP("AccessibleTexts", "PDF page"),
     QT_TRANSLATE_NOOP("AccessibleTexts", "The page of the PDF shown; arrow keys scroll it")},
    {"previousPage", "",
     QT_TRANSLATE_NOOP("AccessibleTexts", "Shows the previous page of the PDF")},
    {"nextPage", "", QT_TRANSLATE_NOOP("AccessibleTexts", "Shows the next page of the PDF")},
    {"pageNumber", "",
     QT_TRANSLATE_NOOP("AccessibleTexts", "The page shown and the number of pages")},
    {"text", QT_TRANSLATE_NOOP("AccessibleTexts", "Document text"),
     QT_TRANSLATE_NOOP("AccessibleTexts",
                       "The text to be signed; characters that hide or reorder text are shown "
                       "as [U+…] codes")},
    {"summary", "", QT_TRANSLATE_NOOP("AccessibleTexts", "Why the document is not shown")},
    {"documentFacts", "",
     QT_TRANSLATE_NOOP("AccessibleTexts", "The document's type, size and SHA-256 checksum")},
    {"certificateView", QT_TRANSLATE_NOOP("AccessibleTexts", "Signing certificate"),
     QT_TRANSLATE_NOOP("AccessibleTexts", "The certificate on the card that will sign")},
    {"certificate", "",
     QT_TRANSLATE_NOOP("AccessibleTexts",
                       "Subject, issuer and validity of the signing certificate")},
    {"signatureOutput", "",
     QT_TRANSLATE_NOOP("AccessibleTexts", "What signing makes of the document")},
    {"signatureLevel", "",
     QT_TRANSLATE_NOOP("AccessibleTexts",
                       "How long the signature can be checked: its level, and what happens when "
                       "a step towards it fails")},
    {"pinNotice", "",
     QT_TRANSLATE_NOOP("AccessibleTexts", "What the card tells of the PIN before it is entered")},
    {"pin", QT_TRANSLATE_NOOP("AccessibleTexts", "PIN"),
     QT_TRANSLATE_NOOP("AccessibleTexts",
                       "The signing PIN of your card; its characters are not shown or read out")},
    {"sign", "",
     QT_TRANSLATE_NOOP("AccessibleTexts", "Signs the document on the card with the PIN")},
    {"status", "", QT_TRANSLATE_NOOP("AccessibleTexts", "Status of the signing")},
};

}  // namespace

void AccessibleTexts::Describe(QWidget* root) {
    for (const Description& entry : kDescriptions) {
        // The search goes through all levels below root. A part that is absent is passed over, so
        // a tree holding only some of them can be described too.
        auto* widget = root->findChild<QWidget*>(QLatin1String(entry.object_name));
        if (!widget)
            continue;
        // Setting no name leaves Qt to fall back on the text of the label or button, which then
        // stays right when that text changes.
        if (*entry.name)
            widget->setAccessibleName(tr(entry.name));
        // Translated at the time of the call, with the translators installed by then.
        widget->setAccessibleDescription(tr(entry.description));
    }
}

void AccessibleTexts::DescribePage(QLabel* image, const QString& page_number, const QString& text) {
    image->setAccessibleName(page_number);
    // An empty description would leave the listener unsure whether the page was read at all, so a
    // page without text says so.
    image->setAccessibleDescription(text.isEmpty() ? tr("This page has no text") : text);
}

// Carries no text of its own: the label must already show the new status when this is called,
// since assistive tools read it from there.
void AccessibleTexts::Announce(QLabel* status) {
    // A label named by its text tells of the new name; the alert makes screen readers speak it
    // even while the focus is elsewhere.
    QAccessibleEvent alert(status, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace torvel::signing_control
