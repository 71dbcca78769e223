#include "converter/cli/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <map>
#include <optional>

#include "converter/core/batch.h"
#include "converter/core/wav_converter.h"
#include "platform/files/text.h"
#include "platform/ui/console_message_box.h"
#include "platform/ui/console_output.h"
#include "platform/ui/message_box.h"

namespace converter {
namespace {

struct CliOptions {
    voice::VoiceEncoding encoding = voice::VoiceEncoding::Pcm16;
    int32_t threshold = 0;
    int32_t delay = 0;
    bool stopOnError = false;
    bool help = false;
    int jobs = DefaultBatchJobs();
    AnyInputSettings anyInput;
    std::vector<std::string> files;
};

std::optional<voice::VoiceEncoding> ParseEncoding(const std::string& name) {
    if (name == "adpcm4") return voice::VoiceEncoding::Adpcm4;
    if (name == "pcm8") return voice::VoiceEncoding::Pcm8;
    if (name == "pcm16") return voice::VoiceEncoding::Pcm16;
    return std::nullopt;
}

// The options sndconv knows; the flag ones take no value.
const std::vector<QCommandLineOption>& Options() {
    static const std::vector<QCommandLineOption> options = {
        QCommandLineOption("encoding", "", "E"),
        QCommandLineOption("gate", "", "T:D"),
        QCommandLineOption("stop-on-error"),
        QCommandLineOption("jobs", "", "N"),
        QCommandLineOption("any-input"),
        QCommandLineOption("normalize"),
        QCommandLineOption("trim"),
        QCommandLineOption("window"),
        QCommandLineOption(QStringList{"h", "help"}),
    };
    return options;
}

bool TakesValue(const std::string& name) {
    for (const auto& option : Options())
        if (option.names().contains(QString::fromStdString(name))) return !option.valueName().isEmpty();
    return false;
}

bool Known(const std::string& name) {
    for (const auto& option : Options())
        if (option.names().contains(QString::fromStdString(name))) return true;
    return false;
}

// Why the parser refused the arguments, told about the first argument at
// fault: "unknown option -x", "option --gate needs a value".
std::string UsageError(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") break;
        if (a.size() < 2 || a[0] != '-') continue;
        const auto eq = a.find('=');
        const std::string dashed = a.substr(0, eq);
        const std::string name = dashed.substr(dashed[1] == '-' ? 2 : 1);
        if (!Known(name) || (eq != std::string::npos && !TakesValue(name)))
            return "unknown option " + a;
        if (TakesValue(name) && eq == std::string::npos && ++i >= args.size())
            return "option " + dashed + " needs a value";
    }
    return "unusable command line";
}

// Throws platform::Error with the reason when the command line is unusable.
CliOptions ParseArgs(const std::vector<std::string>& args) {
    QCommandLineParser parser;
    // "-gate 127:20" like "--gate 127:20", the way Qt's own options are written.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const auto& option : Options()) parser.addOption(option);
    // Latin-1 carries every byte through unchanged: file names need not be
    // valid UTF-8.
    QStringList arguments{"sndconv"};
    for (const auto& a : args) arguments << QString::fromLatin1(a.data(), qsizetype(a.size()));
    if (!parser.parse(arguments)) throw platform::Error(UsageError(args));

    CliOptions o;
    // Values are checked in the order they were given, so the first bad one
    // is the one reported; a later value of an option wins.
    std::map<QString, qsizetype> seen;
    for (const QString& name : parser.optionNames()) {
        const qsizetype index = seen[name]++;
        const auto value = [&] { return parser.values(name).at(index).toLatin1().toStdString(); };
        if (name == "h" || name == "help") {
            o.help = true;
        } else if (name == "stop-on-error") {
            o.stopOnError = true;
        } else if (name == "any-input") {
            o.anyInput.enabled = true;
        } else if (name == "normalize") {
            o.anyInput.normalize = true;
        } else if (name == "trim") {
            o.anyInput.trim = true;
        } else if (name == "encoding") {
            const std::string v = value();
            const auto e = ParseEncoding(v);
            if (!e) throw platform::Error("unknown encoding '" + v + "' (adpcm4, pcm8 or pcm16)");
            o.encoding = *e;
        } else if (name == "jobs") {
            const std::string v = value();
            bool ok = false;
            const int jobs = QString::fromStdString(v).toInt(&ok);
            if (!ok || jobs < 1 || jobs > kMaxBatchJobs || v.find_first_not_of("0123456789") != std::string::npos)
                throw platform::Error("--jobs wants a number from 1 to " + std::to_string(kMaxBatchJobs) +
                                      ", got '" + v + "'");
            o.jobs = jobs;
        } else if (name == "gate") {
            const std::string v = value();
            const auto colon = v.find(':');
            if (colon == std::string::npos)
                throw platform::Error("--gate wants THRESHOLD:DELAY, got '" + v + "'");
            o.threshold = platform::StrToInt(v.substr(0, colon));
            o.delay = platform::StrToInt(v.substr(colon + 1));
        }
    }
    if ((o.anyInput.normalize || o.anyInput.trim) && !o.anyInput.enabled)
        throw platform::Error("--normalize and --trim work with --any-input");
    for (const QString& file : parser.positionalArguments()) o.files.push_back(file.toLatin1().toStdString());
    return o;
}

}  // namespace

void PrintCliUsage(std::ostream& out) {
    out << "usage: sndconv [--encoding adpcm4|pcm8|pcm16] [--gate THRESHOLD:DELAY]\n"
           "               [--stop-on-error] [--jobs N] [--any-input [--normalize] [--trim]]\n"
           "               FILE...\n"
           "       sndconv --window [FILE...]\n"
           "Converts WAV recordings (PCM, mono, 16-bit, 22050 Hz) into voice files\n"
           "beside them (same name, extension .TRV).\n"
           "  --encoding E        adpcm4, pcm8 or pcm16 (default pcm16)\n"
           "  --gate T:D          noise gate: after D quiet samples in a row (strictly\n"
           "                      between -T and T) the rest of the quiet run is silenced;\n"
           "                      off unless given (the window's defaults are 127:20)\n"
           "  --stop-on-error     stop at the first file that fails (default: go on)\n"
           "  --jobs N            convert N files at once, 1 to 64 (default: one per\n"
           "                      core); messages and results come in the files' order\n"
           "  --any-input         also MP3, FLAC, Ogg, AIFF and WAV of any rate, channel\n"
           "                      count and sample format: mixed to mono, resampled to\n"
           "                      22050 Hz, dithered to 16 bits\n"
           "  --normalize         with --any-input: the loudest sample at -1 dBFS\n"
           "  --trim              with --any-input: cut leading and trailing samples\n"
           "                      quieter than the gate threshold (exact silence when\n"
           "                      the gate is off)\n"
           "  --window            open the converter window with the files waiting in it\n"
           "                      (how the desktop opens recordings with sndconv);\n"
           "                      nothing is converted until \"Конвертировать\" is\n"
           "                      pressed; a file that is no WAV as above is read as\n"
           "                      with --any-input, the others as WAV\n"
           "  --help              this text\n"
           "Each failure is one line on stderr; the last line on stdout is the summary.\n"
           "Within one run a voice file is made from one recording only: a later file\n"
           "that would replace it fails (\"Голос с таким именем уже сделан из другой\n"
           "записи\"). A voice longer than a card holds (12 min 40 s) is kept, with a\n"
           "warning line.\n"
           "Exit status: 0 every file converted, 1 some file failed, 2 bad usage.\n"
           "Without arguments sndconv opens the converter window.\n";
}

bool WantsConverterWindow(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") break;
        if (a == "--window" || a == "-window") return true;
    }
    // Qt's own options, which QApplication takes out of the command line;
    // those of the second group are followed by a value unless given as
    // "-option=value".
    static const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    static const char* const valued[] = {"platform", "platformpluginpath", "platformtheme",
                                         "plugin", "qwindowgeometry", "qwindowicon",
                                         "qwindowtitle", "session", "display", "geometry",
                                         "style", "stylesheet", "qmljsdebugger", "name", "title"};
    const auto in = [](const auto& list, const std::string& name) {
        for (const char* n : list)
            if (name == n) return true;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a[0] != '-' || a == "--") return false;
        const auto eq = a.find('=');
        // Qt reads "--style" as "-style".
        const std::string dashed = a.substr(0, eq);
        const std::string name = dashed.substr(dashed[1] == '-' ? 2 : 1);
        if (in(valued, name)) {
            if (eq == std::string::npos && ++i >= args.size()) return false;
        } else if (!in(flags, name) || eq != std::string::npos) {
            return false;
        }
    }
    return true;
}

int RunConverterCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CliOptions options;
    try {
        options = ParseArgs(args);
    } catch (const platform::Error& e) {
        err << "sndconv: " << platform::EscapeControlChars(e.what()) << '\n';
        PrintCliUsage(err);
        return kCliBadUsage;
    }
    if (options.help) {
        PrintCliUsage(out);
        return kCliAllConverted;
    }
    if (options.files.empty()) {
        err << "sndconv: no files given\n";
        PrintCliUsage(err);
        return kCliBadUsage;
    }

    platform::ConsoleMessageBox prompt(err, options.stopOnError ? platform::IDABORT : platform::IDIGNORE);
    WavConverter converter(prompt);
    converter.NoiseGateThreshold = options.threshold;
    converter.NoiseGateDelay = options.delay;
    converter.AnyInput = options.anyInput;
    BatchOptions batch;
    batch.jobs = options.jobs;
    const BatchResult result = RunConversionBatch(converter, options.files, options.encoding, batch);
    out << BatchSummary(result) << '\n';
    out.flush();
    return result.converted == result.selected ? kCliAllConverted : kCliSomeFailed;
}

}  // namespace converter
