/*
 * The `sndload` command line, with two subcommands. `build` gathers voice files from the arguments
 * and from list files, checks each file's header and the total size the same way the window does,
 * then has `CardImageBuilder` write the image. `inspect` opens an image or block device, prints
 * its report, and can export its pictures as PNG files. Qt is started offscreen, and only just
 * before text rendering is needed.
 */
#include "loader/image/image_cli.h"

#include <QGuiApplication>
#include <cstdio>
#include <iostream>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loader/image/build_checks.h"
#include "loader/image/card_builder.h"
#include "loader/image/card_image_report.h"
#include "platform/console_message_box.h"
#include "platform/console_output.h"
#include "platform/input_file.h"
#include "loader/image/file_image_reader.h"
#include "loader/image/picture_export.h"
#include "loader/list_file.h"
#include "platform/text.h"
#include "voice/voice_file.h"

namespace loader::image {

namespace {

// Exit status 0 is success, 1 a failed step, and 2 a usage error, which also prints the usage
// text.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Magnification handed to `ExportPictures`.
constexpr int kPngScale = 8;

const char* const kUsage =
    "usage: sndload build --model A|B [--list LISTFILE]... [VOICE.trv]... --output IMAGE.bix\n"
    "       sndload inspect IMAGE.bix [--png DIR]\n";

// Prints the specific problem and then the usage text, both to stderr.
int usage(const std::string& problem) {
    std::fprintf(stderr, "sndload: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

// Text rendering needs a GUI application object; the command line runs
// without a display.
std::unique_ptr<QGuiApplication> ensureGuiApplication(int& argc, char** argv) {
    // When an application object already exists it is reused, and nullptr tells the caller that it
    // owns nothing new.
    if (QGuiApplication::instance()) return nullptr;
    // A platform the user has already set is left untouched.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a desktop session Qt complains about the missing runtime
    // folder, which this command never uses; stderr is for the loader's own
    // messages.
    static const QtMessageHandler qtDefault = qInstallMessageHandler(nullptr);
    // Drops only messages starting with "QStandardPaths: " and passes every other message on to
    // Qt's previous handler.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.startsWith(QLatin1String("QStandardPaths: "))) return;
        qtDefault(type, context, text);
    });
    // The caller must keep the returned object alive until rendering is finished.
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Accepts the Latin or Cyrillic letter in either case, or the full model name.
std::optional<DeviceModel> parseModel(const std::string& text) {
    if (text == "A" || text == "a" || text == "А" || text == "а" || text == "Тарвел-А")
        return DeviceModel::TarvelA;
    if (text == "B" || text == "b" || text == "Б" || text == "б" || text == "Тарвел-Б")
        return DeviceModel::TarvelB;
    return std::nullopt;
}

// Entries of a list file, each taken beside the list file unless it holds
// a full path of its own.
bool readList(const std::string& listPath, std::vector<std::string>* paths,
              platform::MessageBox& box) {
    std::vector<std::string> entries;
    std::string error;
    // On failure the reader's error is shown as a box and the build stops.
    if (loader::ReadListFile(listPath, &entries, &error) != loader::ListReadStatus::Ok) {
        box.show(error, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    // A bare list file name has an empty parent, so its relative entries resolve against the
    // working directory.
    const std::filesystem::path folder = std::filesystem::path(listPath).parent_path();
    for (const std::string& entry : entries) {
        // Blank lines in the list are skipped.
        if (entry.empty()) continue;
        const std::filesystem::path p(entry);
        paths->push_back(p.is_absolute() ? entry : (folder / p).string());
    }
    return true;
}

int runBuild(int argc, char** argv) {
    std::optional<DeviceModel> model;
    std::string output;
    platform::ConsoleMessageBox box(std::cerr);
    std::vector<std::string> paths;
    // Parsing starts at argv[2]; argv[1] is the subcommand.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value by advancing `i`, so the value is not read
        // again as a path; nullopt when the option is last.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        // When `--model` is repeated, the last value wins.
        if (arg == "--model") {
            const auto v = value();
            if (!v) return usage("--model needs A or B");
            model = parseModel(*v);
            if (!model) return usage("unknown model '" + *v + "' (A or B)");
        } else if (arg == "--output" || arg == "-o") {
            const auto v = value();
            if (!v) return usage("--output needs a file name");
            output = *v;
        } else if (arg == "--list") {
            const auto v = value();
            if (!v) return usage("--list needs a list file");
            if (!readList(*v, &paths, box)) return kExitFailed;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option " + arg);
        } else {
            paths.push_back(arg);
        }
    }
    if (!model) return usage("no --model given");
    if (output.empty()) return usage("no --output given");
    if (paths.empty()) return usage("no voices given");

    // The same checks as adding a voice to the table and as the build
    // commands of the window.
    std::vector<VoiceSource> voices;
    uint64_t requiredBytes = 0;
    for (const std::string& path : paths) {
        platform::InputFile file = platform::InputFile::Open(path);
        if (file.problem() == platform::InputFile::Problem::NotFound) {
            box.show("Файл " + path + " не найден", "Ошибка", platform::Buttons::OkCancel,
                     platform::Icon::Warning);
            return kExitFailed;
        }
        if (file.problem() == platform::InputFile::Problem::NotAccepted) {
            box.show(platform::NotRegularFileText(path), "Ошибка", platform::Buttons::OkCancel,
                     platform::Icon::Warning);
            return kExitFailed;
        }
        uint8_t bytes[voice::kVoiceHeaderSize] = {};
        // A failed read counts as 0 bytes, which then fails the header check below.
        const std::ptrdiff_t read = file ? file.read(bytes, sizeof bytes) : 0;
        const std::size_t got = read > 0 ? std::size_t(read) : 0;
        const auto header = voice::VoiceFileHeader::fromBytes(std::span(bytes, got));
        // A short file and a wrong mark get the same message.
        if (got < voice::kVoiceHeaderSize || !header.magicOk) {
            box.show("Файл " + path + " - неверный формат", "Ошибка", platform::Buttons::OkCancel,
                     platform::Icon::Warning);
            return kExitFailed;
        }
        // A negative length is the builder's to report, naming the file.
        requiredBytes += RequiredBytesFor(header.dataLength < 0 ? 0 : uint64_t(header.dataLength));
        voices.push_back({platform::ExtractFileName(path), path});
    }
    // Checks the voice count and total size against the default card capacity before Qt starts or
    // the output is touched.
    if (!CheckBeforeBuild(voices.size(), requiredBytes, kDefaultCardCapacity, *model, box))
        return kExitFailed;

    // Held until the function returns, so it outlives the build.
    auto app = ensureGuiApplication(argc, argv);
    CardImageBuilder builder(box);
    if (!builder.BuildCardImage(output, voices, *model)) return kExitFailed;
    std::fprintf(stdout, "%s: %zu voices, %s\n", platform::EscapeControlChars(output).c_str(), voices.size(),
                 ModelName(*model).c_str());
    return kExitDone;
}

// Takes exactly one image path, and `--png` may appear before or after it.
int runInspect(int argc, char** argv) {
    std::string imagePath, pngDir;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--png") {
            if (i + 1 >= argc) return usage("--png needs a folder");
            pngDir = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option " + arg);
        } else if (imagePath.empty()) {
            imagePath = arg;
        } else {
            return usage("more than one image given");
        }
    }
    if (imagePath.empty()) return usage("no image given");
    // Value-initialised, so an open that fails without setting it prints no reason.
    platform::InputFile::Problem problem{};
    auto reader = FileImageReader::Open(imagePath, &problem);
    if (!reader) {
        std::fprintf(stderr, "sndload: cannot open %s%s\n",
                     platform::EscapeControlChars(imagePath).c_str(),
                     problem == platform::InputFile::Problem::NotAccepted
                         ? ": not a regular file or block device" : "");
        return kExitFailed;
    }
    const InspectedImage image = InspectCardImage(*reader);
    std::fputs(FormatInspection(image).c_str(), stdout);
    // A problem image still has its report printed but exits with 1 and exports no pictures.
    if (!image.problems.empty()) return kExitFailed;
    if (!pngDir.empty()) {
        // Qt is started only when pictures are exported.
        auto app = ensureGuiApplication(argc, argv);
        std::vector<std::string> written;
        std::string error;
        if (!ExportPictures(*reader, image, pngDir, kPngScale, &written, &error)) {
            std::fprintf(stderr, "sndload: %s\n", platform::EscapeControlChars(error).c_str());
            return kExitFailed;
        }
        std::fprintf(stdout, "%zu pictures written to %s\n", written.size(),
                     platform::EscapeControlChars(pngDir).c_str());
    }
    return kExitDone;
}

}  // namespace

// Returns -1 when argv[1] is missing or names neither subcommand, a value none of this file's exit
// codes use.
int RunCardImageCli(int argc, char** argv) {
    if (argc < 2) return -1;
    if (std::strcmp(argv[1], "build") == 0) return runBuild(argc, argv);
    if (std::strcmp(argv[1], "inspect") == 0) return runInspect(argc, argv);
    return -1;
}

}  // namespace loader::image
