/*
 * Turns sndconv's command line into options, then runs the conversion batch on the named files and
 * prints its summary. ParseArgs walks the arguments once, throwing platform::Error on anything it
 * cannot use. RunConverterCli turns that error into the usage text on err and the bad-usage
 * status. A console prompt stands in for message boxes, and its fixed answer decides whether a
 * failing file ends the batch.
 */
#include "converter/cli.h"

#include <optional>

#include "converter/batch.h"
#include "platform/console_message_box.h"
#include "converter/wav_converter.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace converter {
namespace {

struct CliOptions {
    voice::VoiceEncoding encoding = voice::VoiceEncoding::Pcm16;
    // Both stay 0 unless --gate gives them.
    int32_t threshold = 0;
    int32_t delay = 0;
    bool stopOnError = false;
    bool help = false;
    std::vector<std::string> files;
};

// Names must match exactly; 'ADPCM4' is unknown.
std::optional<voice::VoiceEncoding> ParseEncoding(const std::string& name) {
    if (name == "adpcm4") return voice::VoiceEncoding::Adpcm4;
    if (name == "pcm8") return voice::VoiceEncoding::Pcm8;
    if (name == "pcm16") return voice::VoiceEncoding::Pcm16;
    return std::nullopt;
}

// Throws platform::Error with the reason when the command line is unusable.
CliOptions ParseArgs(const std::vector<std::string>& args) {
    CliOptions o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Anything after '--', a lone '-', or an argument not starting with '-' is a file.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name value" and "--name=value" both work.
        std::string name = a;
        std::optional<std::string> value;
        // Split at the first '=': '--gate=127:20' gives name '--gate' and value '127:20'.
        if (const auto eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        // An inline value wins. Otherwise the next argument is consumed (i moves past it) so it is
        // not also read as a file; at the end of the list this throws.
        const auto takeValue = [&]() -> std::string {
            if (value) return *value;
            if (i + 1 >= args.size()) throw platform::Error("option " + name + " needs a value");
            return args[++i];
        };
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--stop-on-error" && !value) {
            o.stopOnError = true;
        } else if (name == "--encoding") {
            const std::string v = takeValue();
            const auto e = ParseEncoding(v);
            if (!e) throw platform::Error("unknown encoding '" + v + "' (adpcm4, pcm8 or pcm16)");
            o.encoding = *e;
        } else if (name == "--gate") {
            const std::string v = takeValue();
            const auto colon = v.find(':');
            if (colon == std::string::npos)
                throw platform::Error("--gate wants THRESHOLD:DELAY, got '" + v + "'");
            // Each half of 'T:D' is read separately; e.g. '127:20' gives threshold 127 and delay
            // 20.
            o.threshold = platform::StrToInt(v.substr(0, colon));
            o.delay = platform::StrToInt(v.substr(colon + 1));
        } else {
            // Reports the whole argument, value included.
            throw platform::Error("unknown option " + a);
        }
    }
    return o;
}

}  // namespace

void PrintCliUsage(std::ostream& out) {
    out << "usage: sndconv [--encoding adpcm4|pcm8|pcm16] [--gate THRESHOLD:DELAY]\n"
           "               [--stop-on-error] FILE...\n"
           "Converts WAV recordings (PCM, mono, 16-bit, 22050 Hz) into voice files\n"
           "beside them (same name, extension .TRV).\n"
           "  --encoding E        adpcm4, pcm8 or pcm16 (default pcm16)\n"
           "  --gate T:D          noise gate: after D quiet samples in a row (strictly\n"
           "                      between -T and T) the rest of the quiet run is silenced;\n"
           "                      off unless given (the window's defaults are 127:20)\n"
           "  --stop-on-error     stop at the first file that fails (default: go on)\n"
           "  --help              this text\n"
           "Each failure is one line on stderr; the last line on stdout is the summary.\n"
           "Exit status: 0 every file converted, 1 some file failed, 2 bad usage.\n"
           "Without arguments sndconv opens the converter window.\n";
}

int RunConverterCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CliOptions options;
    try {
        options = ParseArgs(args);
    } catch (const platform::Error& e) {
        err << "sndconv: " << e.what() << '\n';
        PrintCliUsage(err);
        return kCliBadUsage;
    }
    // Help wins over everything else, files included, and exits with success.
    if (options.help) {
        PrintCliUsage(out);
        return kCliAllConverted;
    }
    if (options.files.empty()) {
        err << "sndconv: no files given\n";
        PrintCliUsage(err);
        return kCliBadUsage;
    }

    // IDABORT makes RunConversionBatch stop at the first failure; IDIGNORE lets it go on to the
    // next file.
    platform::ConsoleMessageBox prompt(err, options.stopOnError ? platform::IDABORT : platform::IDIGNORE);
    WavConverter converter(prompt);
    converter.NoiseGateThreshold = options.threshold;
    converter.NoiseGateDelay = options.delay;
    const BatchResult result = RunConversionBatch(converter, options.files, options.encoding);
    out << BatchSummary(result) << '\n';
    out.flush();
    // Any failed file, and any file left unconverted after an abort, gives status 1.
    return result.converted == result.selected ? kCliAllConverted : kCliSomeFailed;
}

}  // namespace converter
