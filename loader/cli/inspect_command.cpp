// sndload inspect: what a card image holds, checked record by record.
#include <QCoreApplication>

#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "loader/image/card_image_report.h"
#include "loader/image/file_image_reader.h"
#include "loader/image/picture_export.h"
#include "platform/files/input_file.h"
#include "platform/ui/console_output.h"

namespace loader::cli {

namespace {

// Each picture pixel becomes an 8×8 block in the exported PNG, as the --png help promises.
constexpr int kPngScale = 8;

}  // namespace

int RunInspect(const Args& args, Console& console) {
    ArgumentParser parser("inspect",
                          QT_TRANSLATE_NOOP("sndload", "Prints the header and directory of a card image and checks its records;\n"
                          "exits 1 on an inconsistent image."),
                          {{{"png"}, QT_TRANSLATE_NOOP("sndload", "Writes every picture of a Тарвел-Б image, enlarged eight times."), "DIR",
                            "--png needs a folder"}},
                          {{"IMAGE.bix", QT_TRANSLATE_NOOP("sndload", "The image file."), "image"}});
    // When the parser has already settled the call, for instance with help or a usage error, its
    // exit status is returned unchanged.
    if (const auto done = parser.parse(args, console)) return *done;
    const std::string imagePath = parser.positional().front();
    const std::string pngDir = parser.value("png");
    std::ostream& out = console.out;
    std::ostream& err = console.err;

    platform::InputFile::Problem problem{};
    auto reader = image::FileImageReader::Open(imagePath, &problem);
    // Only a refused file type gets a reason appended; a missing or unreadable file is reported by
    // its path alone.
    if (!reader) {
        err << "sndload: cannot open " << platform::EscapeControlChars(imagePath)
            << (problem == platform::InputFile::Problem::NotAccepted
                    ? ": not a regular file or block device" : "")
            << '\n';
        return kExitFailed;
    }
    // The same decode serves both the printed report and the picture export below, so the image's
    // directory is read once.
    const image::CardDirectory inspected = image::DecodeCardDirectory(*reader, image::ImageMedium::File);
    // A device or file holding no card image at all gets no report of
    // nonsense figures: one line names it.
    if (!inspected.magicOk) {
        err << "sndload: " << platform::EscapeControlChars(imagePath)
            << ": not a card image (no TRVL magic at offset 0)\n";
        return kExitFailed;
    }
    out << image::FormatInspection(inspected);
    out.flush();
    // An inconsistent image still gets its full report printed first, then exits 1 without writing
    // any pictures from it.
    if (!inspected.whole()) return kExitFailed;
    if (!pngDir.empty()) {
        // The GUI application is created only when pictures are asked for, and it lives until
        // return, which covers the whole export.
        const auto app = EnsureApplication(QtNeeds::Gui);
        std::vector<std::string> written;
        std::string error;
        // On failure, error holds the reason and the status is 1; on success, written lists the
        // files and only their count is printed.
        if (!image::ExportPictures(*reader, inspected, pngDir, kPngScale, &written, &error)) {
            err << "sndload: " << platform::EscapeControlChars(error) << '\n';
            return kExitFailed;
        }
        out << written.size() << " pictures written to " << platform::EscapeControlChars(pngDir) << '\n';
    }
    return kExitDone;
}

}  // namespace loader::cli
