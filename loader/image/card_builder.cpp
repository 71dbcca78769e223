/*
 * Builds a card image file from voice files: a directory at block 0, then one record per voice
 * from the model's first data block on, and for the screen model also name labels, two embedded
 * sounds, glyphs, pictures and layout blocks. BuildCardImage reads every header and checks the
 * last start block before a byte is written, then writes into an AtomicFile that reaches the
 * target only on commit. Each record goes through AppendVoiceFile or AppendResourceVoice, which
 * share appendRecord for the directory entry, the prefix, the data and the padding. Voice data
 * moves inside the kernel where it can; the rest goes through a chunked stream copy. Once the busy
 * panel is shown, every way out of the build ends it exactly once.
 */
#include "loader/image/card_builder.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "loader/image/card_layout.h"
#include "loader/image/pictures/screen_bitmap.h"
#include "loader/resources/voices/builtin_voices.h"
#include "platform/files/atomic_file.h"
#include "platform/files/scope_guard.h"
#include "voice/voice_file.h"
#include "voice/voice_reader.h"

namespace loader::image {

namespace {

// Voice data goes through in chunks of this size: large enough to stream at
// disk speed, small enough that no voice is ever held whole in memory.
constexpr std::size_t kCopyChunk = 256 * 1024;
// The image stream's stdio buffer, set with setvbuf right after open, so the many small writes of
// prefixes, padding and glyph blocks leave in 64 KiB batches.
constexpr std::size_t kImageWriteBuffer = 64 * 1024;
// The two sounds a screen image carries after its voices; their order fixes their directory
// entries, e+1 and e+2.
constexpr const char* kSoundNames[2] = {"ALARMSOUND", "TIMERSOUND"};

// True when all size bytes went out; a zero size returns true without calling fwrite.
bool writeAll(std::FILE* file, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// Writes count bytes of value through a one-block buffer, at most one block per write: with
// 512-byte blocks, a count of 1300 goes out as 512, 512 and 276, and a count of 0 writes nothing.
bool writeFill(std::FILE* file, uint8_t value, uint64_t count) {
    std::array<uint8_t, BlockSize> fill;
    fill.fill(value);
    while (count > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count, fill.size()));
        if (!writeAll(file, fill.data(), n)) return false;
        count -= n;
    }
    return true;
}

// The cast to off_t comes before the multiplication, so a high block number does not overflow in
// 32-bit arithmetic.
bool seekBlock(std::FILE* file, uint32_t block) {
    return fseeko(file, static_cast<off_t>(block) * BlockSize, SEEK_SET) == 0;
}

std::string readError(const std::string& path) {
    return voice::VoiceProblemText(voice::VoiceProblem::Unreadable, path);
}
std::string writeError() { return "Ошибка записи файла образа"; }

// What the builder says about a voice file it cannot use. A file of the
// table that is gone by now is one the build could not read.
std::string voiceError(voice::VoiceProblem problem, const std::string& name) {
    if (problem == voice::VoiceProblem::NotFound) problem = voice::VoiceProblem::Unreadable;
    return voice::VoiceProblemText(problem, name);
}

// What a readable voice must also meet to go onto the card as its own
// inspection would accept it (VoiceHeaderProblem, shared with the fuzzer).
std::optional<std::string> cardProblem(const voice::VoiceFileHeader& header,
                                       const std::string& name) {
    return VoiceHeaderProblem(header, name);
}

// Takes the same two steps AppendVoiceFile takes, first a readable header and then the card's
// limits, so the pre-check in BuildCardImage refuses exactly the files the write would refuse. On
// failure *error holds the message and nullopt is returned.
std::optional<voice::VoiceFileHeader> readHeaderAt(const std::string& path, const std::string& name,
                                                   std::string* error) {
    const voice::VoiceHeaderRead read = voice::ReadVoiceHeader(path);
    if (read.problem != voice::VoiceProblem::None) {
        *error = voiceError(read.problem, name);
        return std::nullopt;
    }
    if (auto problem = cardProblem(read.header, name)) {
        *error = *problem;
        return std::nullopt;
    }
    return read.header;
}

// Judges an embedded sound from its first bytes; the min keeps first() inside the span when the
// resource is shorter than a header. Unlike voice files, no card limits are checked here.
std::optional<voice::VoiceFileHeader> resourceHeader(const std::string& name, std::string* error) {
    const auto bytes = resources::voices::EmbeddedFile(name);
    voice::VoiceFileHeader header;
    const voice::VoiceProblem problem =
        voice::JudgeHeader(bytes.first(std::min(bytes.size(), voice::kVoiceHeaderSize)), &header);
    if (problem != voice::VoiceProblem::None) {
        *error = voiceError(problem, name);
        return std::nullopt;
    }
    return header;
}

// Writes the record prefix, then `copy` supplies the D data bytes, then the
// zero padding up to the block boundary.
template <typename Copy>
int64_t appendRecord(uint32_t startBlock, const voice::VoiceFileHeader& header, uint8_t* entry,
                     std::FILE* image, Copy copy, std::string* error) {
    // For example, if RecordBlocks gives 2 blocks of 512 bytes for a dataLength of 1000, the
    // padding is 1024 - (4 + 1000) = 20 zero bytes.
    const uint64_t blocks = RecordBlocks(static_cast<uint64_t>(header.dataLength));
    // Both Append functions can be called on their own, so the three-byte start limit is checked
    // here too, before the entry or any byte is written.
    if (startBlock > kMaxStartBlock) {
        *error = writeError();
        return -1;
    }
    WriteDirectoryEntry(entry, startBlock, header.sampleCount, header.encoding);
    const auto prefix = RecordPrefix(header.sampleCount, header.encoding);
    if (!writeAll(image, prefix.data(), prefix.size())) {
        *error = writeError();
        return -1;
    }
    // copy sets *error itself when it fails.
    if (!copy()) return -1;
    const uint64_t used = 4 + static_cast<uint64_t>(header.dataLength);
    if (!writeFill(image, 0, blocks * BlockSize - used)) {
        *error = writeError();
        return -1;
    }
    // The block after this record, which the caller passes in as the next record's start; -1 on
    // any failure.
    return static_cast<int64_t>(startBlock + blocks);
}

enum class KernelCopy { Done, ReadFailed, WriteFailed };

// Moves the voice data from file to file inside the kernel, as far as it
// goes, from offset `from` of the voice file; *left keeps what is still to
// be written (the rest of a file that ends early, or everything where the
// file systems cannot do this).
KernelCopy copyInKernel(int in, uint64_t dataOffset, std::FILE* image, uint64_t* left) {
    const int out = fileno(image);
    // With no descriptor on either side, or nothing to copy, *left stays as it is and the stream
    // copy does everything.
    if (in < 0 || out < 0 || *left == 0) return KernelCopy::Done;
    // The record prefix may still sit in the stdio buffer; it is flushed first so the kernel's
    // bytes land after it, at the descriptor's own offset.
    if (std::fflush(image) != 0) return KernelCopy::WriteFailed;
    // copy_file_range advances `from` and leaves the voice file's own offset alone; the output
    // side passes nullptr, so the image descriptor's offset moves on.
    off_t from = static_cast<off_t>(dataOffset);
    bool moved = false;
    while (*left > 0) {
        // Each call asks for at most 1 GiB and may move less; the loop goes on until *left is 0,
        // the file ends, or an error comes.
        const ssize_t n = copy_file_range(in, &from, out, nullptr,
                                          static_cast<std::size_t>(std::min<uint64_t>(*left, 1u << 30)), 0);
        if (n > 0) {
            *left -= static_cast<uint64_t>(n);
            moved = true;
            continue;
        }
        if (n == 0) break;  // the voice file ends early
        if (errno == EINTR) continue;
        // These errors mean the kernel cannot copy between these two files; only when no byte has
        // moved yet does the whole copy fall back, with *left still whole.
        if (!moved && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return KernelCopy::Done;  // the stream copy does it all
        // No space, a file too large or an exceeded quota are write failures of the image; any
        // other error counts as a read failure of the voice file.
        return errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? KernelCopy::WriteFailed
                                                                     : KernelCopy::ReadFailed;
    }
    // The image's stream goes on from where the kernel stopped.
    const off_t end = lseek(out, 0, SEEK_CUR);
    // lseek with SEEK_CUR reads the offset the kernel left behind; fseeko puts the FILE there, so
    // the following fwrite calls go after the copied data.
    if (end < 0 || fseeko(image, end, SEEK_SET) != 0) return KernelCopy::WriteFailed;
    return KernelCopy::Done;
}

}  // namespace

// The file is opened and judged once through VoiceFileReader, so the header whose data is copied
// is the one that was checked. Messages use shownAs when it is given, and path otherwise.
int64_t AppendVoiceFile(uint32_t startBlock, const std::string& path, uint8_t* entry,
                        std::FILE* image, std::string* error, const std::string& shownAs) {
    const std::string& name = shownAs.empty() ? path : shownAs;
    voice::VoiceFileReader reader(path);
    if (reader.problem() != voice::VoiceProblem::None) {
        *error = voiceError(reader.problem(), name);
        return -1;
    }
    if (auto problem = cardProblem(reader.header(), name)) {
        *error = *problem;
        return -1;
    }
    auto copy = [&]() {
        uint64_t left = static_cast<uint64_t>(reader.header().dataLength);
        switch (copyInKernel(reader.fileDescriptor(), reader.dataOffset(), image, &left)) {
        case KernelCopy::ReadFailed: *error = readError(name); return false;
        case KernelCopy::WriteFailed: *error = writeError(); return false;
        case KernelCopy::Done: break;
        }
        // The reader is told how many data bytes the kernel already moved. If the reader has 10000
        // bytes left and the kernel leaves 1808, then 8192 are skipped and readData goes on after
        // them.
        reader.skipped(reader.dataLeft() - left);
        // At most 256 KiB, and empty when the kernel copied everything, so the loop below does not
        // run.
        std::vector<uint8_t> chunk(static_cast<std::size_t>(std::min<uint64_t>(left, kCopyChunk)));
        while (left > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(left, chunk.size()));
            const std::size_t got = reader.readData(std::span(chunk.data(), want));
            // A short read is either a read error, which ends the copy, or the end of a file
            // shorter than its header says.
            if (got < want) {
                if (reader.readFailed()) {
                    *error = readError(name);
                    return false;
                }
                // A file shorter than its header says: the device still
                // gets D bytes, the missing ones erased (0xFF).
                std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(got),
                          chunk.begin() + static_cast<std::ptrdiff_t>(want), 0xFF);
            }
            // All want bytes are always written, filler included, so the record holds exactly
            // dataLength bytes and the padding computed in appendRecord holds.
            if (!writeAll(image, chunk.data(), want)) {
                *error = writeError();
                return false;
            }
            left -= want;
        }
        return true;
    };
    return appendRecord(startBlock, reader.header(), entry, image, copy, error);
}

// The embedded sound's data follows its header; what the header promises beyond the bytes present
// is written as 0xFF, as for a short voice file.
int64_t AppendResourceVoice(uint32_t startBlock, const std::string& resourceName,
                            uint8_t* entry, std::FILE* image, std::string* error) {
    const auto header = resourceHeader(resourceName, error);
    if (!header) return -1;
    const auto bytes = resources::voices::EmbeddedFile(resourceName);
    auto copy = [&]() {
        const auto data = bytes.subspan(voice::kVoiceHeaderSize);
        const std::size_t d = static_cast<std::size_t>(header->dataLength);
        // For example, if the header says 5000 bytes and 4800 follow it, the 4800 are copied and
        // 200 bytes of 0xFF follow.
        const std::size_t have = std::min(d, data.size());
        if (!writeAll(image, data.data(), have) || !writeFill(image, 0xFF, d - have)) {
            *error = writeError();
            return false;
        }
        return true;
    };
    return appendRecord(startBlock, *header, entry, image, copy, error);
}

// A null observer is replaced by noObserver_, so no later observer_ call needs a null check.
CardImageBuilder::CardImageBuilder(platform::MessageBox& box, BuildObserver* observer)
    : box_(box), observer_(observer ? observer : &noObserver_) {}

bool CardImageBuilder::BuildCardImage(const std::string& path,
                                      const std::vector<VoiceSource>& voices,
                                      DeviceModel model) {
    // Only TarvelB gets the labels, the two sounds, the glyphs, the pictures and the layout
    // blocks.
    const bool screen = model == DeviceModel::TarvelB;
    const auto v = static_cast<uint32_t>(voices.size());
    const uint32_t e = EntryCountFor(model, v);
    // One header entry, e entries, and on the screen model the two sound entries; with e = 40 that
    // is 43 entries, which must fit in kDirectoryEntryArea bytes.
    const uint32_t slotsUsed = 1 + e + (screen ? 2 : 0);
    if (slotsUsed * kEntrySize > kDirectoryEntryArea) {
        box_.show("Превышено допустимое количество голосов", "Ошибка", platform::Buttons::Ok,
                  platform::Icon::Error);
        return false;
    }

    // Both buffers are taken before any check reads files; a failed allocation becomes a message
    // instead of an exception. names holds two blocks for each entry, one for each RenderNameLabel
    // call.
    std::vector<uint8_t> directory, names;
    try {
        directory.assign(kDirectoryBytes, 0);
        if (screen) names.assign(std::size_t{2} * e * BlockSize, 0);
    } catch (const std::bad_alloc&) {
        box_.show("Недостаточно оперативной памяти", "Ошибка", platform::Buttons::Ok,
                  platform::Icon::Error);
        return false;
    }

    // Every header is read before anything is written: a voice that cannot
    // be used, or an image whose start blocks would not fit in three bytes,
    // is refused while the target is still untouched.
    {
        std::string error;
        // This repeats the write loop's block arithmetic. With a first data block of 100 and
        // records of 3 and 5 blocks, the starts are 100 and 103, so lastStart is 103 and next is
        // 108.
        uint64_t next = FirstDataBlock(model, v), lastStart = next;
        for (const VoiceSource& voice : voices) {
            const auto header =
                readHeaderAt(voice.path, voice.shownAs.empty() ? voice.path : voice.shownAs, &error);
            if (!header) {
                box_.show(error, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
                return false;
            }
            lastStart = next;
            next += RecordBlocks(static_cast<uint64_t>(header->dataLength));
        }
        if (screen) {
            for (const char* name : kSoundNames) {
                const auto header = resourceHeader(name, &error);
                if (!header) {
                    box_.show(error, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
                    return false;
                }
                lastStart = next;
                next += RecordBlocks(static_cast<uint64_t>(header->dataLength));
            }
        }
        // Start blocks only grow, so when the last start fits in 24 bits every earlier one fits
        // too.
        if (lastStart > kMaxStartBlock) {
            box_.show("Образ слишком велик: номера его блоков не помещаются в 24 бита "
                      "(не более 16777215 блоков по 512 байт до начала последнего голоса)",
                      "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
            return false;
        }
    }

    // A device node, FIFO or link at the target is never written through;
    // the image goes to a temporary of its own beside it.
    platform::AtomicFile imageFile;
    if (!imageFile.open(path)) {
        box_.show(imageFile.error() == platform::AtomicFile::Error::NotRegularTarget
                      ? platform::NotRegularTargetText(path)
                      : "Ошибка создания файла образа",
                  "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    // setvbuf must come before any I/O on the stream, so it is called right after open.
    std::setvbuf(imageFile.stream(), nullptr, _IOFBF, kImageWriteBuffer);
    std::FILE* const image = imageFile.stream();

    // Labels are rendered into names before writing starts and written last, at kNameAreaStart;
    // both blocks of a function entry take the same resource picture.
    if (screen) {
        for (uint32_t k = 1; k <= v; ++k) {
            const std::string name = VoiceDisplayName(voices[k - 1].fileName);
            uint8_t* pair = names.data() + std::size_t{2} * (k - 1) * BlockSize;
            RenderNameLabel(pair, static_cast<int>(k), name, false);
            RenderNameLabel(pair + BlockSize, static_cast<int>(k), name, true);
        }
        for (uint32_t j = 0; j < kFunctionEntries; ++j) {
            uint8_t* pair = names.data() + std::size_t{2} * (v + j) * BlockSize;
            ConvertResourcePicture(pair, LabelResourceNames[j], debugView);
            ConvertResourcePicture(pair + BlockSize, LabelResourceNames[j], debugView);
            if (debugView) observer_->pictureMade();
        }
    }

    observer_->showBusyPanel(true);
    bool uiStarted = true;
    // uiStarted makes the steps run once, whichever of fail, the guard or the success path comes
    // first.
    auto endUi = [&]() {
        if (!uiStarted) return;
        uiStarted = false;
        observer_->showBusyPanel(false);
        observer_->setBuildInProgress(false);
        observer_->buildEnded();
    };
    // An exception out of the row walk (no memory, a failing window) must
    // not leave the window covered and its commands held off.
    platform::ScopeGuard endUiOnException(endUi);
    // Dropping the temporary means nothing reaches path; an empty message, used for a cancel,
    // shows no box.
    auto fail = [&](const std::string& message) {
        imageFile.discard();
        endUi();
        if (!message.empty())
            box_.show(message, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    };

    const uint32_t firstData = FirstDataBlock(model, v);
    // Everything below the first data block is filled with 0xFF first; the directory goes there
    // last, once every start block is known.
    if (!writeFill(image, 0xFF, uint64_t{firstData} * BlockSize)) return fail(writeError());
    WriteCardImageHeader(directory.data(), v, e);

    observer_->setBuildInProgress(true);
    std::string error;
    int64_t next = firstData;
    // Cancel is checked before each voice, and each call starts where the previous record ended.
    for (uint32_t k = 1; k <= v; ++k) {
        if (observer_->processPendingAndCheckCancel()) return fail({});
        observer_->voiceStarted(static_cast<int>(k));
        // Voice k takes entry k, after entry 0, which WriteCardImageHeader fills.
        next = AppendVoiceFile(static_cast<uint32_t>(next), voices[k - 1].path,
                               directory.data() + kEntrySize * k, image, &error,
                               voices[k - 1].shownAs);
        if (next < 0) return fail(error);
    }

    uint32_t afterLast = v + 1;
    if (screen) {
        // Only the first byte of each function entry is set: 18 for j = 1, 20 for j = 2, and so
        // on.
        for (uint32_t j = 1; j <= kFunctionEntries; ++j)
            directory[kEntrySize * (v + j)] = static_cast<uint8_t>(16 + 2 * j);
        for (uint32_t s = 0; s < 2; ++s) {
            // The sounds take entries e+1 and e+2, after all e entries, and start where the last
            // voice ended.
            next = AppendResourceVoice(static_cast<uint32_t>(next), kSoundNames[s],
                                       directory.data() + kEntrySize * (e + 1 + s), image,
                                       &error);
            if (next < 0) return fail(error);
        }
        // afterLast is the first unused entry: v+1 without a screen, e+3 with one.
        afterLast = e + 3;
    }
    // Entries past afterLast are zeroed up to the end of the entry area, and the rest of the
    // directory is set to 0xFF.
    std::fill(directory.begin() + kEntrySize * afterLast,
              directory.begin() + kDirectoryEntryArea, 0);
    std::fill(directory.begin() + kDirectoryEntryArea, directory.end(), 0xFF);
    // This writes over the 0xFF placeholder at block 0 and leaves the stream positioned inside the
    // image, which the screen part moves away from by seeking.
    if (!seekBlock(image, 0) || !writeAll(image, directory.data(), directory.size()))
        return fail(writeError());

    if (screen) {
        std::array<uint8_t, 3 * BlockSize> work{};
        // Each asset group goes to its fixed block. ok collects failures, and after the first one
        // the && skips every later write while rendering goes on.
        bool ok = seekBlock(image, kLargeGlyphBlock);
        auto glyph = [&](QChar ch, int w, int h, bool rotated, int size) {
            RenderGlyph(work.data(), ch, w, h, rotated, size, debugView);
            if (debugView) observer_->pictureMade();
            ok = ok && writeAll(image, work.data(), BlockSize);
        };
        auto picture = [&](const char* name, uint32_t blocks) {
            work.fill(0);
            ConvertResourcePicture(work.data(), name, debugView);
            if (debugView) observer_->pictureMade();
            ok = ok && writeAll(image, work.data(), std::size_t{blocks} * BlockSize);
        };
        for (char c = '0'; c <= '9'; ++c) glyph(QChar(c), 49, 28, true, 40);
        glyph(':', 49, 16, true, 40);
        glyph('.', 49, 16, true, 40);
        for (const char* name : {"RING", "TIMER", "STOPWATCH", "NORING"}) picture(name, 1);
        ok = ok && seekBlock(image, kSmallGlyphBlock);
        for (char c = '0'; c <= '9'; ++c) glyph(QChar(c), 15, 28, false, 20);
        glyph(':', 15, 28, false, 20);
        glyph('.', 5, 5, false, 20);
        picture("INFINITY", 1);
        picture("PAUSE", 1);
        ok = ok && seekBlock(image, kLogoBlock);
        picture("LOGO", 3);
        picture("BADPOWER", 3);
        picture("PAUSE", 1);
        picture("TIMERENDWORK", 1);
        ok = ok && seekBlock(image, kScreenLayoutBlock);
        // Each layout block is copied into a zeroed block buffer and written as one whole block.
        for (const LayoutBlock& block : ScreenLayoutBlocks()) {
            std::array<uint8_t, BlockSize> bytes{};
            std::memcpy(bytes.data(), block.bytes, block.size);
            ok = ok && writeAll(image, bytes.data(), bytes.size());
        }
        ok = ok && seekBlock(image, kNameAreaStart) &&
             writeAll(image, names.data(), names.size());
        if (!ok) return fail(writeError());
    }

    // A full disk often shows only when the last buffered bytes go out.
    if (std::ferror(image)) return fail(writeError());
    // A cancel during the last voice or the pictures leaves no image either.
    if (observer_->processPendingAndCheckCancel()) return fail({});
    // Each commit failure gets the message its kind calls for; any other kind is reported as a
    // failure to create the file.
    if (!imageFile.commit()) {
        switch (imageFile.error()) {
        case platform::AtomicFile::Error::WriteFailed: return fail(writeError());
        case platform::AtomicFile::Error::NotRegularTarget: return fail(platform::NotRegularTargetText(path));
        default: return fail("Ошибка создания файла образа");
        }
    }
    // On success only the UI is ended; the committed image stays.
    endUi();
    return true;
}

}  // namespace loader::image
