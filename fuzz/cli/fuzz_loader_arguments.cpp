// Arbitrary argument lists (NUL-separated) through the loader's command-line
// parsing, with the options of `build`: parsing ends with a status or with
// every accepted argument kept, in order. No command runs, no file is opened.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "loader/cli/arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QStringList args =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QChar(0));
    QCommandLineParser parser;
    const QList<QCommandLineOption> options = {
        {QStringLiteral("model"), QStringLiteral("model"), QStringLiteral("A|B")},
        {QStringLiteral("list"), QStringLiteral("list"), QStringLiteral("LISTFILE")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("output"), QStringLiteral("IMAGE")},
    };
    parser.addPositionalArgument(QStringLiteral("voices"), QStringLiteral("voices"));
    std::ostringstream out, err;
    const auto done = loader::cli::ParseArguments(
        parser, options, args, "build",
        {{QStringLiteral("model"), "--model needs A or B"},
         {QStringLiteral("output"), "--output needs a file name"},
         {QStringLiteral("list"), "--list needs a list file"}},
        out, err);
    if (done) {
        if (*done != 0 && *done != 2) std::abort();
        return 0;
    }
    const auto ordered = loader::cli::InOrder(options, args);
    qsizetype values = 0;
    for (const auto& o : options) values += parser.values(o).size();
    qsizetype named = 0;
    for (const auto& a : ordered) named += a.option.isEmpty() ? 0 : 1;
    if (named != values) std::abort();
    return 0;
}
