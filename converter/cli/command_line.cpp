/*
 * Runs sndconv from the command line, or says when the window is wanted instead. CliSyntax
 * describes the options to platform::cli::ArgumentParser, which reads the arguments first.
 * ReadOptions then walks the parsed arguments in their given order, checking each value and
 * filling CliOptions. RunConverterCli copies those options onto a WavConverter, hands the files to
 * RunConversionBatch with the chosen number of jobs, and prints the summary. PrintCliUsage writes
 * the translated help text aligned into columns and is given to the parser as its usage output.
 */
#include "converter/cli/command_line.h"

#include <QString>
#include <cmath>
#include <optional>
#include <sstream>

#include "converter/core/batch.h"
#include "converter/core/loudness.h"
#include "converter/core/wav_converter.h"
#include "platform/cli/argument_parser.h"
#include "platform/files/text.h"
#include "platform/translations/translation.h"
#include "platform/ui/console_message_box.h"
#include "platform/ui/message_box.h"

namespace converter {
namespace {

struct CliOptions {
    voice::VoiceEncoding encoding = voice::VoiceEncoding::Pcm16;
    int32_t threshold = 0;
    int32_t delay = 0;
    bool stopOnError = false;
    // Starts at DefaultBatchJobs() unless --jobs is given.
    int jobs = DefaultBatchJobs();
    AnyInputSettings anyInput;
    EncoderQuality quality = EncoderQuality::Standard;
    std::vector<std::string> files;
};

std::optional<voice::VoiceEncoding> ParseEncoding(const std::string& name) {
    if (name == "adpcm4") return voice::VoiceEncoding::Adpcm4;
    if (name == "pcm8") return voice::VoiceEncoding::Pcm8;
    if (name == "pcm16") return voice::VoiceEncoding::Pcm16;
    return std::nullopt;
}

// The options sndconv knows; the flag ones take no value. The files are the
// other arguments, at least one.
platform::cli::Syntax CliSyntax() {
    return {"sndconv",
            nullptr,
            "",
            {{{"encoding"}, "", "E"},
             {{"gate"}, "", "T:D"},
             {{"stop-on-error"}, ""},
             {{"jobs"}, "", "N"},
             {{"any-input"}, ""},
             {{"normalize"}, ""},
             {{"trim"}, ""},
             {{"quality"}, "", "Q"},
             {{"loudness"}, "", "LUFS"},
             {{"window"}, ""}},
            {{"FILE", "", "files", 1, platform::cli::Positional::kAny}},
            PrintCliUsage,
            PrintCliUsage};
}

// Throws platform::Error with the reason when a value is unusable. Values
// are checked in the order they were given, so the first bad one is the one
// reported; a later value of an option wins.
CliOptions ReadOptions(const platform::cli::ArgumentParser& parser) {
    CliOptions o;
    // inOrder() gives options and files mixed as typed, so a later '--encoding' overrides an
    // earlier one.
    for (const platform::cli::Argument& arg : parser.inOrder()) {
        const std::string& name = arg.option;
        const std::string& v = arg.value;
        // An argument without an option name is a file.
        if (name.empty()) {
            o.files.push_back(v);
        } else if (name == "stop-on-error") {
            o.stopOnError = true;
        } else if (name == "any-input") {
            o.anyInput.enabled = true;
        } else if (name == "normalize") {
            o.anyInput.normalize = true;
        } else if (name == "trim") {
            o.anyInput.trim = true;
        } else if (name == "encoding") {
            const auto e = ParseEncoding(v);
            if (!e) throw platform::Error("unknown encoding '" + v + "' (adpcm4, pcm8 or pcm16)");
            o.encoding = *e;
        } else if (name == "quality") {
            // Only the exact lower-case words are accepted.
            if (v == "standard") o.quality = EncoderQuality::Standard;
            else if (v == "high") o.quality = EncoderQuality::High;
            else throw platform::Error("unknown quality '" + v + "' (standard or high)");
        } else if (name == "loudness") {
            bool ok = false;
            // QString parses the number; a non-number, 'nan' or 'inf', or a value outside
            // kMinLoudnessTarget..kMaxLoudnessTarget is refused, while '-16' is kept as -16.0.
            const double lufs = QString::fromStdString(v).toDouble(&ok);
            if (!ok || !std::isfinite(lufs) || lufs < kMinLoudnessTarget || lufs > kMaxLoudnessTarget)
                throw platform::Error("--loudness wants LUFS from -30 to -6, got '" + v + "'");
            // --loudness does not need --any-input here; only --normalize and --trim are checked
            // below.
            o.anyInput.loudness = lufs;
        } else if (name == "jobs") {
            bool ok = false;
            const int jobs = QString::fromStdString(v).toInt(&ok);
            // toInt alone would take '+4'; the digit check refuses any sign or other character,
            // and an empty value fails toInt. Accepted values run from 1 to kMaxBatchJobs.
            if (!ok || jobs < 1 || jobs > kMaxBatchJobs || v.find_first_not_of("0123456789") != std::string::npos)
                throw platform::Error("--jobs wants a number from 1 to " + std::to_string(kMaxBatchJobs) +
                                      ", got '" + v + "'");
            o.jobs = jobs;
        } else if (name == "gate") {
            // Same split as the older parser: '127:20' gives threshold 127 and delay 20, and a
            // value without a colon is an error.
            const auto colon = v.find(':');
            if (colon == std::string::npos)
                throw platform::Error("--gate wants THRESHOLD:DELAY, got '" + v + "'");
            o.threshold = platform::StrToInt(v.substr(0, colon));
            o.delay = platform::StrToInt(v.substr(colon + 1));
        }
    }
    // Checked after the loop, so '--trim --any-input' is as good as '--any-input --trim'.
    if ((o.anyInput.normalize || o.anyInput.trim) && !o.anyInput.enabled)
        throw platform::Error("--normalize and --trim work with --any-input");
    return o;
}

}  // namespace

// Every text goes through platform::Translate in the 'sndconv' context; QT_TRANSLATE_NOOP only
// marks the strings for extraction and passes them through unchanged.
void PrintCliUsage(std::ostream& out) {
    // The help in the user's language (platform/translations); the syntax
    // itself is the same in every language.
    const auto inLanguage = [](const char* text) { return platform::Translate("sndconv", text); };
    const std::string usage = inLanguage(QT_TRANSLATE_NOOP("sndconv", "usage:"));
    // The indent lines up under 'sndconv' in the first line. It is the translated word's length in
    // characters (QString counts UTF-16 units, not UTF-8 bytes) plus one for the space, so
    // 'usage:' gives 7 spaces.
    const std::string lead(QString::fromStdString(usage).size() + 1, ' ');
    out << usage << " sndconv [--encoding adpcm4|pcm8|pcm16] [--gate THRESHOLD:DELAY]\n"
        << lead << "        [--quality standard|high] [--loudness LUFS]\n"
        << lead << "        [--stop-on-error] [--jobs N] [--any-input [--normalize] [--trim]]\n"
        << lead << "        FILE...\n"
        << lead << "sndconv --window [FILE...]\n";
    out << inLanguage(QT_TRANSLATE_NOOP("sndconv",
                                "Converts WAV recordings (PCM, mono, 16-bit, 22050 Hz) into voice files\n"
                                "beside them (same name, extension .TRV).\n"));
    // Each option with its text beside it, the text's further lines under its first.
    const auto option = [&](const char* names, const char* text) {
        std::string shown = "  " + std::string(names);
        // Names are padded to 22 columns, and a longer one would be cut; e.g. '  --jobs N' gets 12
        // spaces after it.
        shown.resize(22, ' ');
        // Walks the UTF-8 text byte by byte; a newline byte never occurs inside a multi-byte
        // character, so only real line ends get the 22-space indent.
        for (const char c : inLanguage(text)) {
            shown += c;
            if (c == '\n') shown += std::string(22, ' ');
        }
        out << shown << '\n';
    };
    option("--encoding E", QT_TRANSLATE_NOOP("sndconv", "adpcm4, pcm8 or pcm16 (default pcm16)"));
    option("--gate T:D", QT_TRANSLATE_NOOP("sndconv",
                                           "noise gate: after D quiet samples in a row (strictly\n"
                                           "between -T and T) the rest of the quiet run is silenced;\n"
                                           "off unless given (the window's defaults are 127:20)"));
    option("--quality Q", QT_TRANSLATE_NOOP("sndconv",
                                            "standard (default): the device's own encoder; high:\n"
                                            "adpcm4 codes searched for the sound closest to the\n"
                                            "recording (slower), pcm8 rounded instead of truncated;\n"
                                            "the voice file format is the same"));
    option("--loudness LUFS", QT_TRANSLATE_NOOP("sndconv",
                                                "every recording to this EBU R128 loudness, -30 to -6\n"
                                                "(e.g. -16), as far as the true peak stays at or below\n"
                                                "-1 dBTP (if not: \"Громкость ниже цели на N дБ\" and\n"
                                                "the file); replaces --normalize when both are given"));
    option("--stop-on-error", QT_TRANSLATE_NOOP("sndconv", "stop at the first file that fails (default: go on)"));
    option("--jobs N", QT_TRANSLATE_NOOP("sndconv",
                                         "convert N files at once, 1 to 64 (default: one per\n"
                                         "core); messages and results come in the files' order"));
    option("--any-input", QT_TRANSLATE_NOOP("sndconv",
                                            "also MP3, FLAC, Ogg, AIFF and WAV of any rate, channel\n"
                                            "count and sample format: mixed to mono, resampled to\n"
                                            "22050 Hz, dithered to 16 bits"));
    option("--normalize", QT_TRANSLATE_NOOP("sndconv", "with --any-input: the loudest sample at -1 dBFS"));
    option("--trim", QT_TRANSLATE_NOOP("sndconv",
                                       "with --any-input: cut leading and trailing samples\n"
                                       "quieter than the gate threshold (exact silence when\n"
                                       "the gate is off)"));
    option("--window", QT_TRANSLATE_NOOP("sndconv",
                                         "open the converter window with the files waiting in it\n"
                                         "(how the desktop opens recordings with sndconv);\n"
                                         "nothing is converted until \"Конвертировать\" is\n"
                                         "pressed; a file that is no WAV as above is read as\n"
                                         "with --any-input, the others as WAV"));
    option("--help", QT_TRANSLATE_NOOP("sndconv", "this text"));
    out << inLanguage(QT_TRANSLATE_NOOP("sndconv",
                                "Each failure is one line on stderr; the last line on stdout is the summary.\n"
                                "Within one run a voice file is made from one recording only: a later file\n"
                                "that would replace it fails (\"Голос с таким именем уже сделан из другой\n"
                                "записи\"). A voice longer than a card holds (12 min 40 s) is kept, with a\n"
                                "warning line.\n"
                                "Exit status: 0 every file converted, 1 some file failed, 2 bad usage.\n"
                                "Without arguments sndconv opens the converter window.\n"));
}

// Decided by platform::cli::OpensWindow from the arguments and the 'window' option name.
bool WantsConverterWindow(const std::vector<std::string>& args) {
    return platform::cli::OpensWindow(args, {"window", nullptr});
}

int RunConverterCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The input stream is empty, so the console can print but has nothing to read as answers.
    std::istringstream noAnswers;
    platform::cli::Console console{out, err, noAnswers};
    platform::cli::ArgumentParser parser(CliSyntax());
    // When parse returns a status, the run ends with it and no file is touched.
    if (const auto done = parser.parse(args, console)) return *done;
    CliOptions options;
    try {
        options = ReadOptions(parser);
    } catch (const platform::Error& e) {
        // A bad value goes through the parser's bad-usage path with the reason from ReadOptions.
        return parser.badUsage(console, e.what());
    }

    // IDABORT stops the batch at the first failure; IDIGNORE goes on to the next file.
    platform::ConsoleMessageBox prompt(err, options.stopOnError ? platform::IDABORT : platform::IDIGNORE);
    WavConverter converter(prompt);
    converter.NoiseGateThreshold = options.threshold;
    converter.NoiseGateDelay = options.delay;
    // The any-input settings and the quality go to the converter as given; the gate values stay 0
    // unless --gate set them.
    converter.AnyInput = options.anyInput;
    converter.Quality = options.quality;
    BatchOptions batch;
    // Jobs is the only batch option set; the rest keep the BatchOptions defaults.
    batch.jobs = options.jobs;
    const BatchResult result = RunConversionBatch(converter, options.files, options.encoding, batch);
    out << BatchSummary(result) << '\n';
    out.flush();
    // Gives 1 whenever some file was not converted, including files never reached after an abort.
    return result.converted == result.selected ? kCliAllConverted : kCliSomeFailed;
}

}  // namespace converter
