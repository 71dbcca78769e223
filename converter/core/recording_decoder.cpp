#include "converter/core/recording_decoder.h"

#include <mpg123.h>
#include <sndfile.h>

#include <cstring>
#include <mutex>
#include <utility>

namespace converter {
namespace {

// Where a decoder stands in the bytes.
struct Cursor {
    RecordingBytes& bytes;
    int64_t position = 0;

    int64_t seek(int64_t offset, int whence) {
        int64_t base = 0;
        switch (whence) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = position; break;
            case SEEK_END: base = bytes.size(); break;
            default: return -1;
        }
        // Offsets come from the file's own headers: no overflow, no position
        // before the start; past the end reads come back empty.
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
        position = base + offset;
        return position;
    }
    std::size_t read(void* to, std::size_t count) {
        const std::size_t got = bytes.readAt(position, to, count);
        position += int64_t(got);
        return got;
    }
};

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

// Where the sample data of a WAV or AIFF file ends by its own chunk header,
// -1 when the file does not say (no such container, a streamed size of 0 or
// 0xFFFFFFFF). libsndfile quietly reads what there is; this tells a
// recording cut in half from a whole one.
int64_t DeclaredDataEnd(RecordingBytes& bytes) {
    uint8_t head[12];
    if (bytes.readAt(0, head, sizeof head) != sizeof head) return -1;
    const bool wav = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!wav && !aiff) return -1;
    const char* dataId = wav ? "data" : "SSND";
    int64_t at = 12;
    // A bounded walk: a file of tiny chunks must not take long.
    for (int chunk = 0; chunk < 256; ++chunk) {
        uint8_t h[8];
        if (bytes.readAt(at, h, sizeof h) != sizeof h) return -1;
        const uint32_t size = wav ? Le32(h + 4) : Be32(h + 4);
        if (std::memcmp(h, dataId, 4) == 0)
            return size == 0 || size == 0xFFFFFFFFu ? -1 : at + 8 + int64_t(size);
        at += 8 + int64_t(size) + (size & 1);
    }
    return -1;
}

// MP3 goes to mpg123 directly, so nothing else may take it: an ID3v2 tag
// in front (the way most MP3 files start), a frame sync at the start, or a
// WAV file whose format chunk says MPEG layer 3.
bool LooksLikeMpeg(RecordingBytes& bytes) {
    int64_t at = 0;
    uint8_t h[12] = {};
    for (int tag = 0; tag < 4; ++tag) {
        if (bytes.readAt(at, h, 10) != 10) return false;
        if (std::memcmp(h, "ID3", 3) != 0) break;
        // A syncsafe size, and a footer of 10 more bytes when flagged.
        const int64_t size = int64_t(h[6] & 0x7F) << 21 | int64_t(h[7] & 0x7F) << 14 |
                             int64_t(h[8] & 0x7F) << 7 | int64_t(h[9] & 0x7F);
        at += 10 + size + ((h[5] & 0x10) ? 10 : 0);
        // Whatever the tag stands before, another container is another's.
        if (bytes.readAt(at, h, 4) != 4) return true;
        for (const char* other : {"RIFF", "RIFX", "RF64", "FORM", "fLaC", "OggS"})
            if (std::memcmp(h, other, 4) == 0) return false;
        return true;
    }
    if (h[0] == 0xFF && (h[1] & 0xE0) == 0xE0) return true;
    if (std::memcmp(h, "RIFF", 4) == 0 && bytes.readAt(0, h, 12) == 12 &&
        std::memcmp(h + 8, "WAVE", 4) == 0) {
        uint8_t fmt[10];
        return bytes.readAt(12, fmt, sizeof fmt) == sizeof fmt && std::memcmp(fmt, "fmt ", 4) == 0 &&
               (fmt[8] | fmt[9] << 8) == 0x55;
    }
    return false;
}

// An mpg123 decoder, set up once per thread: a new one allocates and
// clears its tables, which costs more than decoding a short MP3. Opening a
// stream starts it afresh, so a reused one decodes exactly as a new one.
class Mp3Handles {
public:
    ~Mp3Handles() {
        if (spare_) mpg123_delete(spare_);
    }
    mpg123_handle* take() {
        if (spare_) return std::exchange(spare_, nullptr);
        // A no-op since mpg123 1.27, and safe from any thread.
        mpg123_init();
        int error = 0;
        mpg123_handle* h = mpg123_new(nullptr, &error);
        if (!h) return nullptr;
        // Quiet: mpg123 otherwise prints its notes on damaged frames to the
        // program's stderr, between the converter's own lines.
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0);
        mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
        mpg123_format_none(h);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        return h;
    }
    void giveBack(mpg123_handle* h) {
        mpg123_close(h);
        if (spare_) mpg123_delete(spare_);
        spare_ = h;
    }

private:
    mpg123_handle* spare_ = nullptr;
};

thread_local Mp3Handles mp3Handles;

class Mp3Decoder : public RecordingDecoder {
public:
    explicit Mp3Decoder(RecordingBytes& bytes) : cursor_{bytes} {}
    ~Mp3Decoder() override {
        if (handle_) mp3Handles.giveBack(handle_);
    }

    bool open() {
        handle_ = mp3Handles.take();
        if (!handle_) return false;
        if (mpg123_replace_reader_handle(handle_, &Mp3Decoder::readBytes, &Mp3Decoder::seekBytes,
                                         nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, &cursor_) != MPG123_OK)
            return false;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK ||
            encoding != MPG123_ENC_FLOAT_32 || channels < 1)
            return false;
        rate_ = int(rate);
        channels_ = channels;
        // A LAME tag gives the exact length; without one mpg123 only guesses
        // from the file's size, and reading goes on to the stream's true end.
        long delay = -1;
        double unused = 0;
        const off_t length = mpg123_length(handle_);
        if (mpg123_getstate(handle_, MPG123_ENC_DELAY, &delay, &unused) == MPG123_OK && delay >= 0 &&
            length >= 0)
            announced_ = length;
        return true;
    }

    std::size_t read(float* to, std::size_t frames) override {
        std::size_t got = 0;
        while (got < frames && !ended_) {
            std::size_t done = 0;
            const std::size_t frameBytes = sizeof(float) * std::size_t(channels_);
            const int r = mpg123_read(handle_, reinterpret_cast<unsigned char*>(to + got * channels_),
                                      (frames - got) * frameBytes, &done);
            got += done / frameBytes;
            decoded_ += int64_t(done / frameBytes);
            if (r == MPG123_DONE) {
                ended_ = true;
            } else if (r == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                // A stream that changes its rate or channels midway is
                // no recording the layer can follow.
                if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK ||
                    rate != rate_ || channels != channels_ || encoding != MPG123_ENC_FLOAT_32)
                    broken_ = ended_ = true;
            } else if (r != MPG123_OK) {
                broken_ = ended_ = true;
            }
        }
        return got;
    }

    bool cutShort() const override { return announced_ >= 0 && decoded_ < announced_; }

private:
    static mpg123_ssize_t readBytes(void* cursor, void* to, std::size_t count) {
        return mpg123_ssize_t(static_cast<Cursor*>(cursor)->read(to, count));
    }
    static off_t seekBytes(void* cursor, off_t offset, int whence) {
        return off_t(static_cast<Cursor*>(cursor)->seek(int64_t(offset), whence));
    }

    Cursor cursor_;
    mpg123_handle* handle_ = nullptr;
    int64_t decoded_ = 0;
    bool ended_ = false;
};

sf_count_t VioLength(void* user) { return static_cast<Cursor*>(user)->bytes.size(); }
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<Cursor*>(user)->seek(offset, whence);
}
sf_count_t VioRead(void* to, sf_count_t count, void* user) {
    return count <= 0 ? 0 : sf_count_t(static_cast<Cursor*>(user)->read(to, std::size_t(count)));
}
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<Cursor*>(user)->position; }

// libsndfile keeps the reason of a failed open in globals of its own:
// workers opening recordings at the same time take turns.
std::mutex sndfileOpenLock;

class SndfileDecoder : public RecordingDecoder {
public:
    explicit SndfileDecoder(RecordingBytes& bytes) : cursor_{bytes} {}
    ~SndfileDecoder() override {
        if (file_) sf_close(file_);
    }

    bool open() {
        SF_VIRTUAL_IO vio{VioLength, VioSeek, VioRead, VioWrite, VioTell};
        SF_INFO info{};
        {
            std::lock_guard lock(sndfileOpenLock);
            file_ = sf_open_virtual(&vio, SFM_READ, &info, &cursor_);
        }
        if (!file_ || info.channels < 1) return false;
        rate_ = info.samplerate;
        channels_ = info.channels;
        // SF_COUNT_MAX: the format does not say. An Ogg file says unless its
        // last page is missing.
        if (info.frames > 0 && info.frames != SF_COUNT_MAX) announced_ = info.frames;
        else if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG) lostEnd_ = true;
        const int64_t dataEnd = DeclaredDataEnd(cursor_.bytes);
        if (dataEnd > cursor_.bytes.size()) lostEnd_ = true;
        // Integer samples read as exact fractions of full scale, floats as stored.
        sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        return true;
    }

    std::size_t read(float* to, std::size_t frames) override {
        if (broken_) return 0;
        const sf_count_t got = sf_readf_float(file_, to, sf_count_t(frames));
        if (got <= 0) {
            broken_ = sf_error(file_) != SF_ERR_NO_ERROR;
            return 0;
        }
        decoded_ += got;
        return std::size_t(got);
    }

    bool cutShort() const override { return lostEnd_ || (announced_ >= 0 && decoded_ < announced_); }

private:
    Cursor cursor_;
    SNDFILE* file_ = nullptr;
    int64_t decoded_ = 0;
    bool lostEnd_ = false;
};

}  // namespace

std::unique_ptr<RecordingDecoder> OpenRecordingDecoder(RecordingBytes& bytes) {
    if (LooksLikeMpeg(bytes)) {
        auto mp3 = std::make_unique<Mp3Decoder>(bytes);
        if (mp3->open()) return mp3;
        return nullptr;
    }
    auto other = std::make_unique<SndfileDecoder>(bytes);
    if (other->open()) return other;
    return nullptr;
}

}  // namespace converter
