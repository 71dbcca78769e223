/*
 * Turns a decoded card directory into the plain-text report that `inspect` prints. The report has
 * the header fields first, then one table row for each voice, function entry and built-in sound
 * that the directory could read, then the notes, and last a single verdict line.
 * `FormatInspection` is the only exported function. It only reads the `CardDirectory` it is given:
 * `faultText` and `noteText` map each fault or note kind to English words, and `recordLine`
 * formats one record row.
 */
#include "loader/image/card_image_report.h"

#include <cstdio>
#include <sstream>

namespace loader::image {

namespace {

using Fault = DirectoryFault::Kind;
using Note = DirectoryNote::Kind;

// Codes 0, 1 and 2 get names, and any other code prints as "unknown", so a voice in an unknown
// encoding still gets a row.
const char* encodingName(uint8_t encoding) {
    switch (encoding) {
    case 0: return "Adpcm4";
    case 1: return "Pcm8";
    case 2: return "Pcm16";
    default: return "unknown";
    }
}

// Every entry-level message starts with this prefix, e.g. "entry 3: ".
std::string entryText(uint32_t k) { return "entry " + std::to_string(k) + ": "; }

// Shared by `Overlap` and `GapBeforeFirst`, where `found` and `expected` are both block numbers.
std::string startText(const DirectoryFault& f) {
    return entryText(f.entry) + "start block " + std::to_string(f.found) + ", expected " + std::to_string(f.expected);
}

// Takes the whole directory rather than only the fault, because the `TooManyVoices` text names the
// model.
std::string faultText(const CardDirectory& d) {
    const DirectoryFault& f = d.fault;
    switch (f.kind) {
    case Fault::None: return {};
    // `expected` equal to `kEntrySize` (16) marks a cut before the header itself; any other
    // `expected` is a block count the file falls short of.
    case Fault::Cut:
        return f.expected == kEntrySize
                   ? "the file is shorter than its header (16 bytes)"
                   : "the file has " + std::to_string(f.found) + " blocks, the image needs " +
                         std::to_string(f.expected) + " before its first record";
    case Fault::PartialBlock: return "the size is not a whole number of blocks";
    case Fault::NoModel: return "entry count " + std::to_string(f.found) + " fits neither model";
    case Fault::BadFunctionEntry: return entryText(f.entry) + "unexpected function code";
    // Dereferences `d.model`; the decoder checks the model before the voice count, so the model is
    // set whenever this fault is reported.
    case Fault::TooManyVoices:
        return std::to_string(f.found) + " voices, more than " + ModelName(*d.model) + " holds (" +
               std::to_string(f.expected) + ")";
    case Fault::NameAreaStart: return "name area start is " + std::to_string(f.found) + ", not 256";
    case Fault::BeforeVoiceArea:
        return entryText(f.entry) + "start block " + std::to_string(f.found) + " lies before the records (block " +
               std::to_string(f.expected) + ")";
    case Fault::PastEnd: return entryText(f.entry) + "the record runs past the end of the file";
    case Fault::SameStart:
        return "entries " + std::to_string(f.entry) + " and " + std::to_string(f.other) + " start at the same block " +
               std::to_string(f.found);
    case Fault::Overlap:
    case Fault::GapBeforeFirst: return startText(f);
    case Fault::PrefixMismatch:
        return entryText(f.entry) + "the record does not start with the entry's sample count and encoding";
    case Fault::NamePicture: return entryText(f.entry) + "the menu item pictures have no valid size";
    }
    // Reached only for a kind value outside the enumerators, which yields empty text.
    return {};
}

std::string noteText(const DirectoryNote& n) {
    switch (n.kind) {
    case Note::UnknownEncoding: return entryText(n.entry) + "unknown encoding " + std::to_string(n.encoding);
    case Note::LongerRecord:
        return entryText(n.entry) + "the record before is " + std::to_string(n.blocks) +
               " blocks longer than its samples need";
    case Note::LongerLastRecord:
        return "the last record is " + std::to_string(n.blocks) + " blocks longer than its samples need";
    case Note::PastImage: return "the file goes on " + std::to_string(n.blocks) + " blocks past the directory";
    case Note::NameAreaStart: return "name area start is " + std::to_string(n.blocks) + ", not 256";
    }
    return {};
}

// One row of the record table; `kind` fills the second column ("voice", "alarm" or "timer").
void recordLine(std::ostream& out, const CardRecord& r, const char* kind) {
    // 160 bytes is more than the widest row can take, and `snprintf` cuts off anything longer
    // instead of overrunning.
    char line[160];
    // `20 / 441` equals `1000 / 22050`, so the row shows milliseconds at 22050 samples a second,
    // rounded down: 22050 samples gives 1000, and 441 samples gives 20.
    const uint64_t ms = uint64_t{r.sampleCount} * 20 / 441;
    std::snprintf(line, sizeof line, "%5u  %-8s  %6u  %7u  %-8s  %llu\n", r.entry, kind, r.startBlock, r.sampleCount,
                  encodingName(r.encoding), static_cast<unsigned long long>(ms));
    out << line;
}

}  // namespace

std::string FormatInspection(const CardDirectory& d) {
    std::ostringstream out;
    // The mark is shown as its letters only when `magicOk` is set; the bytes themselves are not
    // echoed.
    out << "magic          " << (d.magicOk ? "TRVL" : "missing") << "\n";
    out << "model          " << (d.model ? ModelName(*d.model) : "unknown") << "\n";
    out << "voices         " << d.voiceCount << "\n";
    out << "entries        " << d.entryCount << "\n";
    out << "name area      " << d.nameAreaStart << "\n";
    // The block count is rounded down, so 1000 bytes reads as 1 block.
    out << "size           " << d.sizeBytes << " bytes, " << d.sizeBytes / BlockSize << " blocks\n";
    // The table heading appears only when there is at least one row to show.
    if (!d.voices.empty() || !d.functionCodes.empty() || !d.sounds.empty())
        out << "\nentry  kind      start  samples  encoding  ms\n";
    for (const CardRecord& r : d.voices) recordLine(out, r, "voice");
    // Function entries have no record of their own, only a code, and are numbered after the
    // voices: with 10 voices they are entries 11 to 15.
    for (std::size_t j = 0; j < d.functionCodes.size(); ++j) {
        char line[80];
        std::snprintf(line, sizeof line, "%5u  %-8s  code %u\n", unsigned(d.voiceCount + j + 1), "function",
                      unsigned{d.functionCodes[j]});
        out << line;
    }
    // The first sound is labelled the alarm and every later one the timer.
    for (std::size_t i = 0; i < d.sounds.size(); ++i) recordLine(out, d.sounds[i], i == 0 ? "alarm" : "timer");
    out << "\n";
    for (const DirectoryNote& n : d.notes) out << "note: " << noteText(n) << "\n";
    // A missing mark is tested first because `whole()` is also false then, and the fault kind may
    // still be `None`, whose text would be empty.
    if (!d.magicOk) {
        out << "problem: no TRVL magic at offset 0\n";
    } else if (d.whole()) {
        out << "consistent\n";
    } else {
        out << "problem: " << faultText(d) << "\n";
    }
    return out.str();
}

}  // namespace loader::image
