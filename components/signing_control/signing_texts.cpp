/*
 * Builds the dialog's sentences from counts, certificate fields and messages of the token library.
 * Count writes a number in the user's locale, while PluralOf gives tr() the number that chooses
 * the plural form; the two go in separately, which is why the texts use %1 and not %n. FromLibrary
 * starts from a finished English message instead and finds its translation through a fixed table.
 * The methods keep no state between calls.
 */
#include "components/signing_control/signing_texts.h"

#include <QLocale>

#include <climits>
#include <string_view>

namespace torvel::signing_control {
namespace {

// The size is passed along, so a null byte inside the text does not cut it short.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A count as the user's locale writes it; sizes may pass what %n takes.
QString Count(std::size_t count) {
    return QLocale().toString(static_cast<qulonglong>(count));
}

// The count that chooses the plural form: the count itself, or for the largest a number that
// every language here writes in the plural.
int PluralOf(std::size_t count) {
    // For 3,000,000,000 bytes this returns INT_MAX, 2,147,483,647, since an int cannot hold the
    // count. That is not the number shown, which comes from Count.
    return count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

// The library's messages that the dialog shows, by their English text.
constexpr const char* kLibraryMessages[] = {
    QT_TRANSLATE_NOOP("SigningTexts", "Wrong PIN"),
    QT_TRANSLATE_NOOP("SigningTexts", "Wrong PIN, 1 try left"),
    QT_TRANSLATE_NOOP("SigningTexts", "Wrong PIN, few tries left"),
    QT_TRANSLATE_NOOP("SigningTexts", "PIN blocked"),
    QT_TRANSLATE_NOOP("SigningTexts", "Enter your PIN"),
    QT_TRANSLATE_NOOP("SigningTexts", "The PIN has the wrong length or characters"),
    QT_TRANSLATE_NOOP("SigningTexts", "The PIN has expired: change it first"),
    QT_TRANSLATE_NOOP("SigningTexts", "The token has no PIN yet: set one first"),
    QT_TRANSLATE_NOOP("SigningTexts", "No token found: insert your card"),
    QT_TRANSLATE_NOOP("SigningTexts", "Not logged in"),
    QT_TRANSLATE_NOOP("SigningTexts", "The key on the token cannot make this signature"),
    QT_TRANSLATE_NOOP("SigningTexts", "Cancelled at the card reader"),
    QT_TRANSLATE_NOOP("SigningTexts", "Out of memory"),
    QT_TRANSLATE_NOOP("SigningTexts", "No signing certificate on the token"),
    QT_TRANSLATE_NOOP("SigningTexts", "The signing certificate cannot be read"),
    QT_TRANSLATE_NOOP("SigningTexts", "There is no document to sign"),
    QT_TRANSLATE_NOOP("SigningTexts",
                      "A time-stamping authority in the settings is not an http or https URL"),
    QT_TRANSLATE_NOOP("SigningTexts", "The long-term signature settings are not valid"),
    QT_TRANSLATE_NOOP("SigningTexts",
                      "A long-term signature setting is not required, preferred or off"),
    QT_TRANSLATE_NOOP("SigningTexts", "The trust anchors in the settings are not an absolute path"),
    QT_TRANSLATE_NOOP("SigningTexts",
                      "The settings ask for a timestamp but name no time-stamping authority"),
    QT_TRANSLATE_NOOP("SigningTexts", "The settings ask for validation data without a timestamp"),
    QT_TRANSLATE_NOOP("SigningTexts", "The trust anchors file in the settings cannot be used"),
    QT_TRANSLATE_NOOP("SigningTexts", "The trust anchors file in the settings cannot be read"),
};

}  // namespace

QString SigningTexts::FromLibrary(const std::string& message) {
    const std::string_view text = message;
    // The table's entries carry the context SigningTexts, the one tr() uses in this class. A
    // message must stand in the table letter for letter as the library writes it, or it stays
    // untranslated.
    for (const char* known : kLibraryMessages) {
        const std::string_view head = known;
        if (text == head)
            return tr(known);
        // Accepts a known message followed by a detail in brackets: "PIN blocked (A)" leaves "
        // (A)" after the head, which is appended as it is. For "Wrong PIN, 1 try left" the entry
        // "Wrong PIN" leaves ", 1 try left", which does not start with " (", so the loop goes on
        // to the exact entry.
        if (text.starts_with(head) && text.substr(head.size()).starts_with(" (") &&
            text.ends_with(')')) {
            return tr(known) + FromUtf8(message.substr(head.size()));
        }
    }
    // An unknown message is shown as it came rather than dropped.
    return FromUtf8(message);
}

QString SigningTexts::DocumentFacts(const QString& type, std::size_t size, const QString& sha256) {
    // The three values go into one arg() call, which replaces them in a single pass, so a %2
    // inside the type would be left alone.
    return tr("Type: %1\nSize: %2 bytes\nSHA-256: %3", nullptr, PluralOf(size))
        .arg(type, Count(size), sha256);
}

QStringList SigningTexts::UnseenNotes(const pdf::UnseenBytes& unseen) {
    // When the cross-references cannot be followed the other fields are not looked at, and this
    // note stands alone.
    if (!unseen.followed)
        return {
            tr("The PDF's cross-references cannot be followed: the view may not show all of "
               "it.")};
    QStringList notes;
    if (!unseen.end_marker)
        notes << tr("The PDF has no end marker (%%EOF): the view may not show all of it.");
    // Bytes after the end get one note, not two: with after_end at 12, points_back alone decides
    // the wording. Counts of zero add nothing, so a PDF with an end marker and no such bytes gives
    // an empty list.
    if (unseen.after_end > 0 && unseen.points_back) {
        notes << tr("The document holds %1 bytes after the revision that its last startxref "
                    "points back to, which the view does not show.",
                    nullptr, PluralOf(unseen.after_end))
                     .arg(Count(unseen.after_end));
    } else if (unseen.after_end > 0) {
        notes << tr("The document holds %1 bytes after the end of the PDF, which the view does "
                    "not show.",
                    nullptr, PluralOf(unseen.after_end))
                     .arg(Count(unseen.after_end));
    }
    if (unseen.between_revisions > 0) {
        notes << tr("The document holds %1 bytes between the revisions of the PDF, which the "
                    "view does not show.",
                    nullptr, PluralOf(unseen.between_revisions))
                     .arg(Count(unseen.between_revisions));
    }
    if (unseen.inside_revisions > 0) {
        notes << tr("The document holds %1 bytes inside the revisions of the PDF that no "
                    "cross-reference lists, which the view does not show.",
                    nullptr, PluralOf(unseen.inside_revisions))
                     .arg(Count(unseen.inside_revisions));
    }
    return notes;
}

QString SigningTexts::MarkedCharacters(std::size_t marks) {
    return tr("The text holds %1 characters that are invisible, control the output or change the "
              "direction of the text; they are shown as [U+…] codes.",
              nullptr, PluralOf(marks))
        .arg(Count(marks));
}

QString SigningTexts::OutputText(Output output) {
    switch (output) {
        case Output::kPdf:
            return tr(
                "The PDF will be signed as a PDF: the signature goes into it, unseen on its "
                "pages.");
        case Output::kPdfWithStamp:
            return tr(
                "The PDF will be signed as a PDF: the signature goes into it, with a stamp "
                "on its last page.");
        case Output::kPdfIntoCms:
            return tr(
                "The PDF will be signed into a signature container (CMS) beside it, not as "
                "a PDF.");
        case Output::kCms:
            // Goes on to the sentence after the switch, which also gives the function a return for
            // a value outside the enum.
            break;
    }
    return tr("The document will be signed into a signature container (CMS).");
}

QString SigningTexts::OutputWithSignatures(Output output, const QString& signatures) {
    // Both values go in by one call here too, as a percent sign with a digit in the first would be
    // taken for a placeholder by a second arg().
    return tr("%1\nSignatures it holds already:\n%2").arg(OutputText(output), signatures);
}

QString SigningTexts::Certificate(const CertificateFacts& facts) {
    const QString subject = FromUtf8(facts.subject);
    const QString issuer = FromUtf8(facts.issuer);
    const QString from = QString::fromLatin1(facts.valid_from);
    const QString until = QString::fromLatin1(facts.valid_until);
    if (facts.valid_now)
        return tr("Subject: %1\nIssuer: %2\nValid from %3 until %4")
            .arg(subject, issuer, from, until);
    return tr("Subject: %1\nIssuer: %2\nValid from %3 until %4 (not valid now)")
        .arg(subject, issuer, from, until);
}

// With null facts the sentence names no one, just as for a certificate that has no common name.
QString SigningTexts::Signed(const CertificateFacts* facts) {
    if (!facts || facts->common_name.empty())
        return tr("Signed with the token's certificate. Press OK to finish.");
    return tr("Signed by %1. Press OK to finish.").arg(FromUtf8(facts->common_name));
}

}  // namespace torvel::signing_control
