/*
 * Reads the DEBUG level from the start-up settings file, and keeps two things in QSettings: the
 * device model each voice list was saved with, and the card write log's switch and file. Each call
 * opens its own QSettings through settingsIn, which is either the program's default store or the
 * INI file it is given, and releases it when the call ends, so no settings object lives between
 * calls. List models are keyed by the list's resolved full path, so a list reached through a link
 * finds the same entry.
 */
#include "loader/table/settings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include <QSettings>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/files/input_file.h"

namespace loader {

namespace {

// A longer line is read as several pieces of this length, and each piece is checked as a line of
// its own: a 100-character line is parsed as 79 characters, then 21.
constexpr int kSettingsLineLength = 79;

// Gives nothing unless the line opens with the capital word and a digit follows the optional
// blanks and sign. Whatever follows the digits, such as the line's end, is ignored.
std::optional<int> parseDebugLine(const std::string& line) {
    constexpr const char* kWord = "DEBUG";
    if (line.compare(0, std::strlen(kWord), kWord) != 0) return std::nullopt;
    std::size_t i = std::strlen(kWord);
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
    if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return std::nullopt;
    long long value = 0;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        // Digits stop adding once the value passes INT_MAX, so a long run cannot overflow the long
        // long. The clamps below then pin the value: "DEBUG -99999999999" gives INT_MIN.
        if (value <= INT_MAX) value = value * 10 + (line[i] - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

// One key a list: its full path, links resolved, so that the same list
// reached another way is the same list.
QString listKey(const std::string& listPath) {
    std::error_code ec;
    // If resolving fails, the path is used as given.
    auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(listPath, ec), ec);
    const std::string path = ec ? listPath : full.string();
    // Percent-encoding turns the path's slashes into %2F, so they do not split the key into
    // QSettings groups.
    return QStringLiteral("list-models/") +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(path)));
}

std::unique_ptr<QSettings> settingsIn(const std::string& file) {
    if (file.empty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
}

}  // namespace

void RememberListModel(const std::string& file, const std::string& listPath, image::DeviceModel model) {
    // Any model other than TarvelB is stored as A.
    settingsIn(file)->setValue(listKey(listPath), model == image::DeviceModel::TarvelB ? "B" : "A");
}

std::optional<image::DeviceModel> RememberedListModel(const std::string& file, const std::string& listPath) {
    const QString value = settingsIn(file)->value(listKey(listPath)).toString();
    if (value == QStringLiteral("A")) return image::DeviceModel::TarvelA;
    if (value == QStringLiteral("B")) return image::DeviceModel::TarvelB;
    // A missing key, or any other stored value, means no remembered model.
    return std::nullopt;
}

void RememberWriteLog(const std::string& file, const WriteLogSetting& setting) {
    const auto settings = settingsIn(file);
    settings->setValue(QStringLiteral("write-log/on"), setting.on);
    settings->setValue(QStringLiteral("write-log/file"), QString::fromStdString(setting.path));
}

WriteLogSetting RememberedWriteLog(const std::string& file) {
    const auto settings = settingsIn(file);
    WriteLogSetting setting;
    setting.path = settings->value(QStringLiteral("write-log/file")).toString().toStdString();
    // Switched on without a file is off.
    setting.on = settings->value(QStringLiteral("write-log/on")).toBool() && !setting.path.empty();
    return setting;
}

int ReadDebugSetting(const std::string& path) {
    // Only a regular file: a FIFO planted as sndload.inf must not hang the start.
    platform::InputFile input = platform::InputFile::Open(path);
    std::FILE* const stream = input.stream();
    if (!stream) return 0;
    // Nobody writes a settings file this long; the rest is not read.
    constexpr long kMaxSettingsBytes = 1024 * 1024;
    int debug = 0;
    while (std::ftell(stream) < kMaxSettingsBytes) {
        std::string line;
        int c = 0;
        // The length test comes first, so no character is read and then dropped at the piece
        // limit.
        while (static_cast<int>(line.size()) < kSettingsLineLength && (c = std::fgetc(stream)) != EOF) {
            line += static_cast<char>(c);
            if (c == '\n') break;
        }
        // Only end of file leaves the piece empty. A later DEBUG line overrides an earlier one.
        if (line.empty()) break;
        if (auto value = parseDebugLine(line)) debug = *value;
    }
    return debug;
}

}  // namespace loader
