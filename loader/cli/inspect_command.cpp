// sndload inspect: what a card image holds, checked record by record.
#include <QCommandLineParser>
#include <QGuiApplication>

#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "loader/image/card_image_report.h"
#include "loader/image/file_image_reader.h"
#include "loader/image/picture_export.h"
#include "platform/console_output.h"
#include "platform/input_file.h"

namespace loader::cli {

namespace {

constexpr int kPngScale = 8;

}  // namespace

int RunInspect(const QStringList& args, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the header and directory of a card image and checks its records;\n"
        "exits 1 on an inconsistent image."));
    const QList<QCommandLineOption> options = {
        {QStringLiteral("png"), QStringLiteral("Writes every picture of a Тарвел-Б image, enlarged eight times."),
         QStringLiteral("DIR")},
    };
    parser.addPositionalArgument(QStringLiteral("image"), QStringLiteral("The image file."),
                                 QStringLiteral("IMAGE.bix"));
    if (const auto done = ParseArguments(parser, options, args, "inspect",
                                         {{QStringLiteral("png"), "--png needs a folder"}}, out, err))
        return *done;
    const QStringList images = parser.positionalArguments();
    if (images.isEmpty()) return BadUsage(err, "no image given");
    if (images.size() > 1) return BadUsage(err, "more than one image given");
    const std::string imagePath = str(images.first());
    const std::string pngDir = str(parser.value(QStringLiteral("png")));

    platform::InputFile::Problem problem{};
    auto reader = image::FileImageReader::Open(imagePath, &problem);
    if (!reader) {
        err << "sndload: cannot open " << platform::EscapeControlChars(imagePath)
            << (problem == platform::InputFile::Problem::NotAccepted
                    ? ": not a regular file or block device" : "")
            << '\n';
        return kExitFailed;
    }
    const image::InspectedImage inspected = image::InspectCardImage(*reader);
    // A device or file holding no card image at all gets no report of
    // nonsense figures: one line names it.
    if (!inspected.magicOk) {
        err << "sndload: " << platform::EscapeControlChars(imagePath)
            << ": not a card image (no TRVL magic at offset 0)\n";
        return kExitFailed;
    }
    out << image::FormatInspection(inspected);
    out.flush();
    if (!inspected.problems.empty()) return kExitFailed;
    if (!pngDir.empty()) {
        const auto app = EnsureGuiApplication();
        std::vector<std::string> written;
        std::string error;
        if (!image::ExportPictures(*reader, inspected, pngDir, kPngScale, &written, &error)) {
            err << "sndload: " << platform::EscapeControlChars(error) << '\n';
            return kExitFailed;
        }
        out << written.size() << " pictures written to " << platform::EscapeControlChars(pngDir) << '\n';
    }
    return kExitDone;
}

}  // namespace loader::cli
