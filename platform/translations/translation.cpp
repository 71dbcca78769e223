#include "platform/translations/translation.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The compiled translation inside the program (see CMakeLists.txt).
const QString kOwnTranslation = QStringLiteral(":/i18n/soundimitator_ru.qm");

const QTranslator& OwnRussian() {
    static const QTranslator* const translator = [] {
        auto* t = new QTranslator;  // lives as long as the program
        (void)t->load(kOwnTranslation);
        return t;
    }();
    return *translator;
}

}  // namespace

bool RussianLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        return std::strncmp(value, "ru", 2) == 0 && (value[2] == '\0' || value[2] == '_' || value[2] == '.' ||
                                                       value[2] == '@');
    }
    return false;
}

std::string Translate(const char* context, const char* text) {
    if (!RussianLocale()) return text;
    const QString translated = OwnRussian().translate(context, text);
    return translated.isEmpty() ? std::string(text) : translated.toStdString();
}

bool InstallWindowTranslations(QCoreApplication& app) {
    // What the desktop words itself follows the list of languages: the file
    // types the file dialogs take from the MIME database ("Неизвестно", "аудио
    // WAV"). Russian first; the command line (LANG, LC_MESSAGES, LC_ALL) and
    // number formats are not touched.
    const QByteArray languages = qgetenv("LANGUAGE");
    if (!languages.startsWith("ru"))
        qputenv("LANGUAGE", languages.isEmpty() ? QByteArray("ru_RU:ru") : "ru_RU:ru:" + languages);
    auto* qt = new QTranslator(&app);
    const bool found = qt->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (found) app.installTranslator(qt);
    // Installed last, so asked first: it fills what Qt's translation lacks.
    auto* own = new QTranslator(&app);
    if (own->load(kOwnTranslation)) app.installTranslator(own);
    return found;
}

}  // namespace platform
