#include "components/signing_control/translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <QVariant>

#include "components/signing_control/ui_language.h"

namespace torvel::signing_control {
namespace {

// Marks the application once translated; a property rather than a static, since the tests
// link this code beside the module that holds it too.
constexpr char kLanguageProperty[] = "torvelSigningControlLanguage";
// Where the build puts the compiled translations, named signing_control_<language>.qm.
constexpr char kTranslationPrefix[] = ":/torvel/signing_control/i18n/signing_control_";

}  // namespace

void InstallTranslations(std::string_view setting) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || application->property(kLanguageProperty).isValid())
        return;
    const QString language =
        QString::fromStdString(ChooseUiLanguage(setting, SystemLocaleVariables()));
    application->setProperty(kLanguageProperty, language);
    // The system's locale keeps its country's ways of writing when it speaks the language.
    const QLocale system = QLocale::system();
    QLocale::setDefault(QLocale::languageToCode(system.language()) == language ? system
                                                                               : QLocale(language));
    // English too, for its plural forms; installing it tells every window the language changed.
    auto* translator = new QTranslator(application);
    if (translator->load(QLatin1String(kTranslationPrefix) + language))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace torvel::signing_control
