// The real dialog and control speak the language of the locale variables, and under a
// pseudo-locale that lengthens every text, nothing is cut off. The language is chosen once per
// process, so ctest runs each test in a process of its own (a second test in the same process
// is skipped).
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>

#include <gmock/gmock.h>

#include <string>

#include "components/pkcs11/error.h"
#include "components/signing_control/long_term_texts.h"
#include "components/signing_control/output_settings.h"
#include "components/signing_control/signing_texts.h"
#include "tests/signing_control/dialog_fixture.h"
#include "tests/ui/vector_buffer.h"
#include "ui/host_dlg.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;

// What translating marks the application with (components/signing_control/translations.cpp).
constexpr char kLanguageProperty[] = "torvelSigningControlLanguage";

// Whether the worker has read the document and the card: Sign is enabled then, and the status
// line no longer tells of work in progress (those texts hold an ellipsis in every language,
// the pseudo-locale's too).
bool Ready(QDialog* shown) {
    return shown->findChild<QPushButton*>("sign")->isEnabled() &&
           !shown->findChild<QLabel*>("status")->text().contains(u'…');
}

class DialogLanguage : public SigningControlTest {
  protected:
    void SetUp() override {
        if (qApp->property(kLanguageProperty).isValid())
            GTEST_SKIP() << "the language is chosen once per process; run each test alone";
    }

    // Opens the dialog on `text`, calls `check` once it is shown and laid out, then cancels it.
    void WithDialog(const std::function<void(QDialog*)>& check,
                    const char* text = "A contract.\n") {
        VectorBuffer buffer(ToBytes(text));
        CHostDlg dialog(&buffer);
        bool checked = false;
        WhileRunning([&] { return dialog.DoModal(nullptr); },
                     [&] {
                         QDialog* shown = ShownDialog();
                         if (!shown || checked || !Ready(shown))
                             return;
                         checked = true;
                         check(shown);
                         shown->reject();
                     });
        EXPECT_TRUE(checked);
    }
};

struct Expected {
    const char* sign;
    const char* cancel;
    const char* status;
    const char* facts;  // part of the document's facts, with its plural form
    const char* pin_name;
};

void ExpectLanguage(QDialog* shown, const Expected& expected) {
    EXPECT_EQ(shown->findChild<QPushButton*>("sign")->text(), QString::fromUtf8(expected.sign));
    QStringList buttons;
    for (QPushButton* button : shown->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        buttons << button->text();
    EXPECT_THAT(buttons.join(u'|').toStdString(), HasSubstr(expected.cancel));
    EXPECT_EQ(shown->findChild<QLabel*>("status")->text(), QString::fromUtf8(expected.status));
    EXPECT_THAT(shown->findChild<QLabel*>("documentFacts")->text().toStdString(),
                HasSubstr(expected.facts));
    EXPECT_EQ(shown->findChild<QLineEdit*>("pin")->accessibleName(),
              QString::fromUtf8(expected.pin_name));
}

TEST_F(DialogLanguage, GermanFromLang) {
    EnvGuard all("LC_ALL", std::nullopt);
    EnvGuard lang("LANG", "de_DE.UTF-8");
    WithDialog([](QDialog* shown) {
        ExpectLanguage(shown, {"&Signieren", "Abbrechen",
                               "Geben Sie Ihre PIN ein und drücken Sie „Signieren“.",
                               "Größe: 12 Byte", "PIN"});
    });
}

TEST_F(DialogLanguage, GermanForTheTokenLibrarysMessages) {
    EnvGuard all("LC_ALL", std::nullopt);
    EnvGuard lang("LANG", "de_DE.UTF-8");
    WithDialog([](QDialog*) {
        const struct {
            CK_RV rv;
            CK_FLAGS flags;
            const char* german;
        } cases[] = {
            {CKR_PIN_INCORRECT, 0, "Falsche PIN"},
            {CKR_PIN_INCORRECT, CKF_USER_PIN_FINAL_TRY, "Falsche PIN, noch 1 Versuch"},
            {CKR_PIN_INCORRECT, CKF_USER_PIN_COUNT_LOW, "Falsche PIN, nur noch wenige Versuche"},
            {CKR_PIN_LOCKED, 0, "PIN gesperrt"},
            {CKR_PIN_LEN_RANGE, 0, "Die PIN hat die falsche Länge oder falsche Zeichen"},
            {CKR_TOKEN_NOT_PRESENT, 0, "Kein Token gefunden: Stecken Sie Ihre Karte ein"},
            {CKR_FUNCTION_CANCELED, 0, "Am Kartenleser abgebrochen"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(signing_control::SigningTexts::FromLibrary(
                          pkcs11::ErrorFromRv(c.rv, c.flags).message),
                      QString::fromUtf8(c.german));
        }
        // A detail in brackets stays; a message with no translation stays English.
        EXPECT_EQ(
            signing_control::SigningTexts::FromLibrary("No token found: insert your card (eID)"),
            "Kein Token gefunden: Stecken Sie Ihre Karte ein (eID)");
        EXPECT_EQ(
            signing_control::SigningTexts::FromLibrary("The token reported an error (0x00000005)"),
            "The token reported an error (0x00000005)");
        // The long-term settings' reasons as the settings reader words them.
        const char* const refused[][2] = {
            {R"({"long_term":{"timestamp_authorities":["ftp://a/"]}})",
             "Ein Zeitstempeldienst in den Einstellungen ist keine http- oder https-URL "
             "(ftp://a/)"},
            {R"({"long_term":{"validation_data":"preferred"}})",
             "Die Einstellungen verlangen Validierungsdaten ohne Zeitstempel"},
        };
        for (const auto& [json, german] : refused) {
            std::string problem;
            EXPECT_FALSE(signing_control::OutputSettingsFromJson(json, &problem));
            EXPECT_EQ(signing_control::SigningTexts::FromLibrary(problem),
                      QString::fromUtf8(german));
        }
        // A level short of its aim, with the reason and the service concerned.
        const signing_control::LongTermReport report{
            .aimed = signing_control::SignatureLevel::kTimestamped,
            .reached = signing_control::SignatureLevel::kBasic,
            .failed = signing_control::LongTermStep::kTimestamp,
            .error = {longterm::Code::kTimeout, "https://tsa.test/"}};
        EXPECT_EQ(signing_control::LongTermTexts::Reached(report),
                  "Die Signatur ist einfach (Baseline B-B), ohne vertrauenswürdige Zeit: Der "
                  "Dienst hat nicht rechtzeitig geantwortet. (https://tsa.test/)");
    });
}

TEST_F(DialogLanguage, FrenchFromLcMessages) {
    EnvGuard all("LC_ALL", std::nullopt);
    EnvGuard messages("LC_MESSAGES", "fr_FR.UTF-8");
    EnvGuard lang("LANG", "de_DE.UTF-8");
    WithDialog([](QDialog* shown) {
        ExpectLanguage(shown, {"&Signer", "Annuler",
                               "Saisissez votre PIN et appuyez sur «\u00a0Signer\u00a0».",
                               "Taille\u00a0: 12 octets", "PIN"});
    });
}

TEST_F(DialogLanguage, EstonianFromLanguageList) {
    EnvGuard all("LC_ALL", "en_US.UTF-8");
    EnvGuard list("LANGUAGE", "sv:et");
    WithDialog([](QDialog* shown) {
        ExpectLanguage(shown,
                       {"&Allkirjasta", "Loobu", "Sisestage PIN-kood ja vajutage „Allkirjasta“.",
                        "Suurus: 12 baiti", "PIN-kood"});
    });
}

TEST_F(DialogLanguage, EnglishSingularByte) {
    // One byte: the singular form of English, which the texts in the code do not hold.
    EnvGuard all("LC_ALL", "C.UTF-8");
    WithDialog(
        [](QDialog* shown) {
            EXPECT_THAT(shown->findChild<QLabel*>("documentFacts")->text().toStdString(),
                        HasSubstr("Size: 1 byte\n"));
        },
        "A");
}

// Every text a third longer and more, with accents above and below the letters, kept
// recognisable and with its placeholders, accelerators and line breaks.
class PseudoTranslator final : public QTranslator {
  public:
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override {
        static const QString plain = QStringLiteral("AaCcEeIiNnOoSsUuYy");
        static const QString accented = QStringLiteral("ÅåÇçÉéÎîÑñÖöŠšÜüÝý");
        QString text = QString::fromUtf8(source);
        int letters = 0;
        for (QChar& c : text) {
            if (const qsizetype at = plain.indexOf(c); at >= 0)
                c = accented[at];
            letters += c.isLetter();
        }
        return QStringLiteral("⟦") + text + QString(letters * 2 / 5, QChar(u'ŵ')) +
               QStringLiteral("⟧");
    }
};

// Whether a control shows all of its text in the room the layout gave it.
bool Fits(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap())
        return label->heightForWidth(label->width()) <= label->height();
    return widget->sizeHint().width() <= widget->width() &&
           widget->minimumSizeHint().height() <= widget->height();
}

TEST_F(DialogLanguage, PseudoLocaleCutsNoText) {
    auto* pseudo = new PseudoTranslator;
    qApp->setProperty(kLanguageProperty, QStringLiteral("pseudo"));
    QCoreApplication::installTranslator(pseudo);
    WithDialog([](QDialog* shown) {
        // The layouts settle from the inside out, one posted request at a time.
        for (int pass = 0; pass < 5; ++pass) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
        const QString artifact =
            QStringLiteral(TORVEL_TEST_ARTIFACT_DIR "/signing_dialog_pseudo.png");
        EXPECT_TRUE(shown->grab().toImage().save(artifact));
        ASSERT_THAT(shown->findChild<QPushButton*>("sign")->text().toStdString(), HasSubstr("⟦"));
        int checked = 0;
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            if (!widget->isVisible() ||
                !(qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                  qobject_cast<QGroupBox*>(widget))) {
                continue;
            }
            ++checked;
            EXPECT_TRUE(Fits(widget))
                << widget->metaObject()->className() << " " << widget->objectName().toStdString()
                << ": " << widget->sizeHint().width() << " > " << widget->width();
        }
        EXPECT_GT(checked, 5);
    });
}

}  // namespace
}  // namespace torvel::test
