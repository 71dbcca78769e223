#pragma once
// The log of cards written, for a dealer who prepares dozens: one CSV line a
// card, appended to a file chosen once. A line goes in whole or not at all;
// the file is never reached through a link, and only a regular file is
// written to.
#include <cstdint>
#include <string>

#include "loader/card/card_probe.h"
#include "platform/devices/block_devices.h"

namespace loader::card {

// "записано и проверено": the result of a card written and read back.
extern const char* const kWrittenAndVerified;

struct WriteLogEntry {
    std::string time;                 // ISO 8601 with the zone: "2026-12-17T17:40:00+03:00"
    platform::BlockDevice card;       // its path, vendor, model, serial and size
    std::string probe;                // "настоящая", "поддельная: ...", or empty when not probed
    std::string imageName;            // the image file's name, without its folder
    std::string imageSha256;          // lowercase hex
    std::string result;               // kWrittenAndVerified or what went wrong
};

// The line for an entry, with its CRLF-free end: fields quoted where they
// hold a comma, a quote or a line break.
std::string WriteLogLine(const WriteLogEntry& entry);
// The first line of a new log, naming the columns.
extern const char* const kWriteLogHeader;

// The image file's SHA-256, read through the input rules; empty when it
// cannot be read.
std::string ImageSha256(const std::string& path);

// The current local time, ISO 8601 with the zone.
std::string LogTimeNow();

// The entry for one card, made now: the card as it was listed (null when
// what was named is no card) under path, the probe's verdict where it ran,
// the image's file name and SHA-256, and the result.
WriteLogEntry MakeWriteLogEntry(const platform::BlockDevice* card, const std::string& path,
                                const ProbeResult& probe, const std::string& imagePath,
                                const std::string& imageSha256, const std::string& result);
// The result column: kWrittenAndVerified for a card written and read back,
// "записано" for one written without the read-back, otherwise what went
// wrong, on one line.
std::string WriteLogResult(bool written, bool verified, const std::string& failure);

class WriteLog {
public:
    // Opens path for appending: created when missing, refused when it is a
    // link, a FIFO or anything but a regular file. False with *reason.
    bool open(const std::string& path, std::string* reason);
    // Appends one line whole (the header first into an empty log); a line
    // that could not be written whole is taken back. False with *reason.
    bool append(const WriteLogEntry& entry, std::string* reason);
    ~WriteLog();
    WriteLog() = default;
    WriteLog(const WriteLog&) = delete;
    WriteLog& operator=(const WriteLog&) = delete;
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace loader::card
