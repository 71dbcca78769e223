#pragma once
// The programs' own translation (translations/*.ts, compiled into each
// program): the command lines' help in English, Russian for a user whose
// locale is Russian, and in the windows the few texts of Qt's own dialogs
// that Qt's Russian translation lacks.
#include <string>

class QCoreApplication;

namespace platform {

// Whether the user reads Russian: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty names a Russian locale ("ru_RU.UTF-8", "ru").
bool RussianLocale();

// `text` of `context` (both as marked with QT_TRANSLATE_NOOP) in the user's
// language: the Russian translation where RussianLocale(), the text itself
// otherwise. Needs no application object; decided afresh on every call.
std::string Translate(const char* context, const char* text);

// The windows speak Russian whatever the locale: Qt's own Russian
// translation (qtbase_ru.qm from Qt's translations folder) and the programs'
// own additions are installed on `app`, and Russian leads the list of
// languages (LANGUAGE) the desktop's own texts are taken in. Returns false
// when Qt's translation is not found (Qt's dialogs then speak English).
bool InstallWindowTranslations(QCoreApplication& app);

}  // namespace platform
