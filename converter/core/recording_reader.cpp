#include "converter/core/recording_reader.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

#include "converter/core/loudness.h"
#include "converter/core/recording_decoder.h"
#include "voice/voice_file.h"

namespace converter {
namespace {

// Rates outside this are no recording anyone has; a rate of a few hertz would
// make the resampler produce millions of samples from a few bytes.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
// Values decoded, and samples resampled, per block: bounded whatever the
// channel count and rate, and small enough (64 KiB a buffer) for the
// allocator to hand the same memory to the next recording.
constexpr std::size_t kBlockValues = 16 * 1024;

soxr_t NewResampler(int rate) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // Mono after the mixdown: a second thread would have nothing to do, and
    // a batch already keeps every core busy with its own files.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t s = soxr_create(rate, voice::kVoiceSampleRate, 1, &error, &io, &quality, &runtime);
    if (error && s) {
        soxr_delete(s);
        s = nullptr;
    }
    return s;
}

// A block's worth of samples, not cleared: every value is written before
// it is read.
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(std::size_t size) : data_(std::make_unique_for_overwrite<float[]>(size)), size_(size) {}
    float* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    float& operator[](std::size_t i) { return data_[i]; }
    float* begin() { return data_.get(); }

private:
    std::unique_ptr<float[]> data_;
    std::size_t size_ = 0;
};

float Finite(float x) { return std::isfinite(x) ? x : 0.0f; }

// The largest magnitude in the block (all finite), in eight lanes the
// compiler turns into vector instructions.
float Peak(std::span<const float> block) {
    float lanes[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= block.size(); i += 8)
        for (std::size_t k = 0; k < 8; ++k) lanes[k] = std::max(lanes[k], std::abs(block[i + k]));
    for (; i < block.size(); ++i) lanes[0] = std::max(lanes[0], std::abs(block[i]));
    return *std::max_element(std::begin(lanes), std::end(lanes));
}

class Dither {
public:
    int16_t operator()(double v) {
        if (!std::isfinite(v)) v = 0;
        if (v != std::nearbyint(v)) v = std::nearbyint(v + uniform() - uniform());
        return int16_t(std::clamp(v, -32768.0, 32767.0));
    }
    explicit Dither(uint32_t& state) : state_(state) {}

private:
    // xorshift32: fast, and the same sequence on every machine.
    double uniform() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) * (1.0 / 4294967296.0);
    }
    uint32_t& state_;
};

}  // namespace

// Decoding, mixdown and resampling, a block at a time.
class RecordingReader::Pipeline {
public:
    static std::unique_ptr<Pipeline> Open(RecordingBytes& bytes, int64_t maxSamples,
                                          RecordingStatus& failure) {
        failure = RecordingStatus::BadFormat;
        auto p = std::unique_ptr<Pipeline>(new Pipeline);
        p->decoder_ = OpenRecordingDecoder(bytes);
        if (!p->decoder_) return nullptr;
        const int rate = p->decoder_->rate();
        const std::size_t channels = std::size_t(p->decoder_->channels());
        if (rate < kMinRate || rate > kMaxRate) return nullptr;
        const double ratio = double(voice::kVoiceSampleRate) / rate;
        // The length the header announces refuses a long recording before a
        // sample is decoded; the count of samples actually made decides.
        const int64_t announced = p->decoder_->announcedFrames();
        if (announced >= 0 && double(announced) * ratio > double(maxSamples) + 64) {
            failure = RecordingStatus::TooLong;
            return nullptr;
        }
        p->maxSamples_ = maxSamples;
        const std::size_t stretch = std::size_t(std::ceil(ratio));
        p->chunkFrames_ = std::max<std::size_t>(1, kBlockValues / std::max(channels, stretch));
        p->frames_ = Buffer(p->chunkFrames_ * channels);
        p->mono_ = Buffer(p->chunkFrames_);
        if (rate != voice::kVoiceSampleRate) {
            p->soxr_ = NewResampler(rate);
            if (!p->soxr_) return nullptr;
            p->out_ = Buffer(p->chunkFrames_ * stretch + 256);
        }
        return p;
    }
    ~Pipeline() {
        if (soxr_) soxr_delete(soxr_);
    }

    // The next samples, mono at 22050 Hz, all finite; empty at the end.
    std::span<const float> next() {
        while (!ended_) {
            if (soxr_ && (taken_ < monoCount_ || draining_)) {
                std::size_t took = 0;
                std::size_t gave = 0;
                const bool drain = taken_ >= monoCount_;
                if (soxr_process(soxr_, drain ? nullptr : mono_.data() + taken_,
                                 drain ? 0 : monoCount_ - taken_, &took, out_.data(), out_.size(), &gave)) {
                    end(RecordingStatus::BadFormat);
                    break;
                }
                taken_ += took;
                if (gave > 0) return deliver(out_.data(), gave);
                if (drain) end(decoder_->cutShort() ? RecordingStatus::CutShort : RecordingStatus::Read);
                continue;
            }
            const std::size_t n = decoder_->read(frames_.data(), chunkFrames_);
            if (n == 0) {
                if (decoder_->broken()) end(RecordingStatus::BadFormat);
                else if (soxr_) draining_ = true;
                else end(decoder_->cutShort() ? RecordingStatus::CutShort : RecordingStatus::Read);
                continue;
            }
            mixdown(n);
            if (!soxr_) return deliver(mono_.data(), n);
        }
        return {};
    }

    RecordingStatus status() const { return status_; }
    std::size_t bufferBytes() const {
        return sizeof(float) * (frames_.size() + mono_.size() + out_.size());
    }

private:
    Pipeline() = default;

    void end(RecordingStatus status) {
        status_ = status;
        ended_ = true;
    }

    void mixdown(std::size_t n) {
        const std::size_t channels = std::size_t(decoder_->channels());
        // A damaged float file may hold NaN or infinity: as silence, before
        // the resampler could spread it over its whole filter length.
        for (std::size_t i = 0; i < n * channels; ++i) frames_[i] = Finite(frames_[i]);
        if (channels == 1) {
            std::copy_n(frames_.begin(), n, mono_.begin());
        } else if (channels == 2) {
            // Most recordings: a loop the compiler vectorizes.
            const float* f = frames_.data();
            float* m = mono_.data();
            for (std::size_t i = 0; i < n; ++i) m[i] = Finite((f[2 * i] + f[2 * i + 1]) * 0.5f);
        } else {
            // The mean of the channels: the two halves of a stereo pair in
            // opposite phase cancel to silence.
            const float scale = 1.0f / float(channels);
            for (std::size_t i = 0; i < n; ++i) {
                const float* f = &frames_[i * channels];
                float sum = 0;
                for (std::size_t c = 0; c < channels; ++c) sum += f[c];
                mono_[i] = Finite(sum * scale);
            }
        }
        monoCount_ = n;
        taken_ = 0;
    }

    std::span<const float> deliver(float* samples, std::size_t n) {
        produced_ += int64_t(n);
        if (produced_ > maxSamples_) {
            end(RecordingStatus::TooLong);
            return {};
        }
        if (soxr_)
            for (std::size_t i = 0; i < n; ++i) samples[i] = Finite(samples[i]);
        return {samples, n};
    }

    std::unique_ptr<RecordingDecoder> decoder_;
    soxr_t soxr_ = nullptr;
    std::size_t chunkFrames_ = 0;
    Buffer frames_;
    Buffer mono_;
    Buffer out_;
    std::size_t monoCount_ = 0;
    std::size_t taken_ = 0;
    bool draining_ = false;
    bool ended_ = false;
    int64_t produced_ = 0;
    int64_t maxSamples_ = 0;
    RecordingStatus status_ = RecordingStatus::Read;
};

std::unique_ptr<RecordingReader> RecordingReader::Open(RecordingBytes& bytes,
                                                       const RecordingSettings& settings,
                                                       RecordingStatus& failure) {
    try {
        auto reader = std::unique_ptr<RecordingReader>(new RecordingReader);
        reader->settings_ = settings;
        if (settings.loudness) {
            // The first pass: the loudness and true peak of the samples the
            // voice will be made of, after the mixdown and the rate change.
            auto pass = Pipeline::Open(bytes, settings.maxSamples, failure);
            if (!pass) return nullptr;
            LoudnessMeter meter;
            for (auto block = pass->next(); !block.empty(); block = pass->next()) meter.add(block);
            if (pass->status() == RecordingStatus::BadFormat || pass->status() == RecordingStatus::TooLong) {
                failure = pass->status();
                return nullptr;
            }
            reader->loudness_ = meter.loudness();
            const LoudnessGain gain = GainToLoudness(reader->loudness_, meter.truePeak(), *settings.loudness,
                                                    settings.truePeakCeiling);
            reader->gain_ = gain.gain;
            reader->shortBy_ = gain.shortBy;
        } else if (settings.normalize) {
            // The first pass: the peak of what the voice will be made of.
            auto pass = Pipeline::Open(bytes, settings.maxSamples, failure);
            if (!pass) return nullptr;
            float peak = 0;
            for (auto block = pass->next(); !block.empty(); block = pass->next())
                peak = std::max(peak, Peak(block));
            if (pass->status() == RecordingStatus::BadFormat || pass->status() == RecordingStatus::TooLong) {
                failure = pass->status();
                return nullptr;
            }
            reader->peak_ = peak;
            if (peak > 0) reader->gain_ = std::pow(10.0, -1.0 / 20.0) / peak;
        }
        reader->pipeline_ = Pipeline::Open(bytes, settings.maxSamples, failure);
        if (!reader->pipeline_) return nullptr;
        return reader;
    } catch (const std::bad_alloc&) {
        failure = RecordingStatus::TooLong;
        return nullptr;
    }
}

RecordingReader::~RecordingReader() = default;

std::size_t RecordingReader::bufferBytes() const { return pipeline_->bufferBytes(); }

std::size_t RecordingReader::read(int16_t* to, std::size_t count) {
    Dither dither(dither_);
    const int32_t limit = std::max<int32_t>(settings_.trimThreshold, 1);
    const double scale = gain_ * 32768.0;
    std::size_t n = 0;
    while (n < count) {
        if (next_ == block_.size()) {
            block_ = pipeline_->next();
            next_ = 0;
            if (block_.empty()) {
                status_ = pipeline_->status();
                break;
            }
        }
        const int16_t s = dither(double(block_[next_++]) * scale);
        if (settings_.trim) {
            const bool loud = s <= -limit || s >= limit;
            if (!started_ && !loud) continue;
            started_ = true;
            to[n++] = s;
            ++delivered_;
            if (loud) throughLastLoud_ = delivered_;
        } else {
            to[n++] = s;
            ++delivered_;
        }
    }
    return n;
}

RecordingRead ReadAnyRecording(RecordingBytes& bytes, const RecordingSettings& settings) {
    RecordingRead result;
    const auto reader = RecordingReader::Open(bytes, settings, result.status);
    if (!reader) return result;
    std::vector<int16_t> block(8192);
    for (;;) {
        const std::size_t n = reader->read(block.data(), block.size());
        result.samples.insert(result.samples.end(), block.begin(), block.begin() + std::ptrdiff_t(n));
        if (n < block.size()) break;
    }
    result.status = reader->status();
    if (result.status != RecordingStatus::Read && result.status != RecordingStatus::CutShort)
        result.samples.clear();
    else if (settings.trim)
        result.samples.resize(std::size_t(reader->samplesThroughLastLoud()));
    return result;
}

std::vector<int16_t> DitherTo16Bits(const std::vector<float>& samples) {
    std::vector<int16_t> out(samples.size());
    uint32_t state = 0x9E3779B9u;
    Dither dither(state);
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = dither(double(samples[i]) * 32768.0);
    return out;
}

}  // namespace converter
