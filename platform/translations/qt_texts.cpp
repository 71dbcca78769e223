// Texts of Qt's own dialogs that Qt's Russian translation (qtbase_ru.qm of
// Qt 6.4) lacks, so that the update of the .ts files finds them here and
// keeps their Russian: the file type "Folder" of the file dialogs, and the
// words of Qt's help on the command line, which has no application object
// to translate it.
#include <QtGlobal>

namespace platform {

extern const char* const kQtTextsWithoutRussian[];
const char* const kQtTextsWithoutRussian[] = {
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Folder"),
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Drive"),
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Unknown"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Usage: %1"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "[options]"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Options:"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Arguments:"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays help on commandline options."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays help including Qt specific options."),
    nullptr,
};

}  // namespace platform
