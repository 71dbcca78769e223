#include "converter/recording_reader.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

#include "voice/voice_file.h"

namespace converter {
namespace {

// Rates outside this are no recording anyone has; a rate of a few hertz would
// make the resampler produce millions of samples from a few bytes.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
// Decoded per read: bounded whatever the channel count.
constexpr std::size_t kChunkValues = 64 * 1024;

// libsndfile's view of RecordingBytes.
struct Cursor {
    RecordingBytes& bytes;
    int64_t position = 0;
};

sf_count_t vioLength(void* user) { return static_cast<Cursor*>(user)->bytes.size(); }

sf_count_t vioSeek(sf_count_t offset, int whence, void* user) {
    auto& c = *static_cast<Cursor*>(user);
    int64_t base = 0;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = c.position; break;
        case SEEK_END: base = c.bytes.size(); break;
        default: return -1;
    }
    // Offsets come from the file's own headers: no overflow, no position
    // before the start; past the end reads come back empty.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
    c.position = base + offset;
    return c.position;
}

sf_count_t vioRead(void* to, sf_count_t count, void* user) {
    auto& c = *static_cast<Cursor*>(user);
    if (count <= 0) return 0;
    const std::size_t got = c.bytes.readAt(c.position, to, std::size_t(count));
    c.position += int64_t(got);
    return sf_count_t(got);
}

sf_count_t vioWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t vioTell(void* user) { return static_cast<Cursor*>(user)->position; }

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
struct SoxrDeleter {
    void operator()(soxr_t s) const { soxr_delete(s); }
};

// One line: libsndfile's reasons sometimes carry a line break.
std::string OneLine(const char* text) {
    std::string s = text ? text : "";
    std::replace(s.begin(), s.end(), '\n', ' ');
    // "Format not recognised." reads better before ": <path>" without its stop.
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s;
}

// Appends what the resampler gives for `count` input samples (count 0 with
// in == nullptr drains it).
bool Resample(soxr_t soxr, const float* in, std::size_t count, double ratio,
              std::vector<float>& out) {
    std::size_t done = 0;
    for (;;) {
        const std::size_t room = std::size_t(double(count - done) * ratio) + 256;
        const std::size_t before = out.size();
        out.resize(before + room);
        std::size_t took = 0;
        std::size_t gave = 0;
        if (soxr_process(soxr, in ? in + done : nullptr, in ? count - done : 0, &took,
                         out.data() + before, room, &gave))
            return false;
        out.resize(before + gave);
        done += took;
        // Input: until all of it is taken. Draining: until nothing comes.
        if (in ? done >= count && gave < room : gave == 0) return true;
    }
}

}  // namespace

RecordingRead ReadAnyRecording(RecordingBytes& bytes, const RecordingSettings& settings) {
    RecordingRead result;
    Cursor cursor{bytes};
    SF_VIRTUAL_IO vio{vioLength, vioSeek, vioRead, vioWrite, vioTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&vio, SFM_READ, &info, &cursor));
    if (!file) {
        result.reason = OneLine(sf_strerror(nullptr));
        return result;
    }
    if (info.channels < 1 || info.samplerate < kMinRate || info.samplerate > kMaxRate) {
        result.status = RecordingRead::Status::BadFormat;
        return result;
    }
    const double ratio = double(voice::kVoiceSampleRate) / info.samplerate;
    // The length the header announces refuses a long recording before a
    // sample is decoded; the count of samples actually made decides.
    if (info.frames > 0 && double(info.frames) * ratio > double(settings.maxSamples) + 64) {
        result.status = RecordingRead::Status::TooLong;
        return result;
    }
    // Integer samples read as exact fractions of full scale, floats as stored.
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

    std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter> soxr;
    if (info.samplerate != voice::kVoiceSampleRate) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        // Mono after the mixdown: a second thread would have nothing to do.
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        soxr.reset(soxr_create(info.samplerate, voice::kVoiceSampleRate, 1, &error, &io,
                               &quality, &runtime));
        if (!soxr || error) {
            result.reason = OneLine(error);
            return result;
        }
    }

    const std::size_t channels = std::size_t(info.channels);
    const std::size_t chunkFrames = std::max<std::size_t>(1, kChunkValues / channels);
    std::vector<float> frames(chunkFrames * channels);
    std::vector<float> mono(chunkFrames);
    std::vector<float> out;
    if (info.frames > 0)
        out.reserve(std::size_t(std::min(double(info.frames) * ratio, double(settings.maxSamples))) + 256);
    const float scale = 1.0f / float(channels);
    for (;;) {
        const sf_count_t got = sf_readf_float(file.get(), frames.data(), sf_count_t(chunkFrames));
        if (got <= 0) break;
        const std::size_t n = std::size_t(got);
        if (channels == 1) {
            std::copy_n(frames.begin(), n, mono.begin());
        } else {
            // The mean of the channels: the two halves of a stereo pair in
            // opposite phase cancel to silence.
            for (std::size_t i = 0; i < n; ++i) {
                const float* f = &frames[i * channels];
                float sum = 0;
                for (std::size_t c = 0; c < channels; ++c) sum += f[c];
                mono[i] = sum * scale;
            }
        }
        if (soxr) {
            if (!Resample(soxr.get(), mono.data(), n, ratio, out)) {
                result.reason = "resampling failed";
                return result;
            }
        } else {
            out.insert(out.end(), mono.begin(), mono.begin() + std::ptrdiff_t(n));
        }
        if (int64_t(out.size()) > settings.maxSamples) {
            result.status = RecordingRead::Status::TooLong;
            return result;
        }
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        result.reason = OneLine(sf_strerror(file.get()));
        return result;
    }
    if (soxr && !Resample(soxr.get(), nullptr, 0, ratio, out)) {
        result.reason = "resampling failed";
        return result;
    }
    if (int64_t(out.size()) > settings.maxSamples) {
        result.status = RecordingRead::Status::TooLong;
        return result;
    }

    if (settings.normalize) NormalizePeak(out);
    result.samples = DitherTo16Bits(out);
    if (settings.trim) TrimQuietEnds(result.samples, settings.trimThreshold);
    result.status = RecordingRead::Status::Read;
    return result;
}

void NormalizePeak(std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    if (peak == 0 || !std::isfinite(peak)) return;
    const float gain = float(std::pow(10.0, -1.0 / 20.0) / peak);
    for (float& s : samples) s *= gain;
}

std::vector<int16_t> DitherTo16Bits(const std::vector<float>& samples) {
    std::vector<int16_t> out(samples.size());
    uint32_t state = 0x9E3779B9u;
    const auto uniform = [&state] {
        // xorshift32: fast, and the same sequence on every machine.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) * (1.0 / 4294967296.0);
    };
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double v = double(samples[i]) * 32768.0;
        if (!std::isfinite(v)) v = 0;
        if (v != std::nearbyint(v)) v = std::nearbyint(v + uniform() - uniform());
        out[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

void TrimQuietEnds(std::vector<int16_t>& samples, int32_t threshold) {
    const int32_t limit = std::max<int32_t>(threshold, 1);
    const auto loud = [limit](int16_t s) { return s <= -limit || s >= limit; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) {
        samples.clear();
        return;
    }
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    samples.erase(last, samples.end());
    samples.erase(samples.begin(), first);
}

}  // namespace converter
