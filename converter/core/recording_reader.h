#pragma once
// Any recording libsndfile knows (WAV in every PCM and float layout, WAV
// extensible, AIFF, FLAC, Ogg Vorbis and Opus) or mpg123 decodes (MP3)
// brought to what the device plays: mono, 22050 samples per second, 16 bits.
// The recording is read block by block: a recording of hours takes no more
// memory than one of seconds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "converter/core/recording_bytes.h"
#include "converter/core/sample_source.h"

namespace converter {

struct RecordingSettings {
    // The loudest sample brought to -1 dBFS: the device's small speaker
    // wants full level. Costs a first pass through the recording.
    bool normalize = false;
    // Scaled to this EBU R128 loudness (LUFS) instead, as far as the true
    // peak stays at or below -1 dBTP; replaces normalize. Costs the same
    // first pass.
    std::optional<double> loudness;
    // The true peak the loudness gain stops at, dBTP.
    double truePeakCeiling = -1.0;
    // Leading and trailing samples strictly between -trimThreshold and
    // +trimThreshold are cut; a threshold below 1 cuts exact silence only.
    bool trim = false;
    int32_t trimThreshold = 0;
    // More samples than this, before trimming, refuse the recording.
    int64_t maxSamples = INT32_MAX;
};

// How reading a recording ended, or why it never began.
enum class RecordingStatus {
    Read,       // to its end
    BadFormat,  // no decoder knows it, no usable rate or channels, or its stream breaks
    TooLong,    // more than maxSamples
    CutShort,   // ends before the length it announces; what there was has been read
};

class RecordingReader : public SampleSource {
public:
    // Null with the reason in `failure` when the recording cannot be read.
    // With normalize the recording is read once through here for its peak,
    // so a recording that breaks or is too long fails before a sample is
    // handed out.
    static std::unique_ptr<RecordingReader> Open(RecordingBytes& bytes,
                                                 const RecordingSettings& settings,
                                                 RecordingStatus& failure);
    ~RecordingReader() override;
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // Scaled, dithered 16-bit samples at 22050 Hz, the quiet start already
    // cut with trim. Fewer than count only at the end.
    std::size_t read(int16_t* to, std::size_t count) override;
    // After read() came back short: how the recording ended.
    RecordingStatus status() const { return status_; }

    // Samples read() has handed out.
    uint64_t samplesRead() const { return delivered_; }
    // With trim: of those, how many end with the last loud one; the rest is
    // the quiet end to cut.
    uint64_t samplesThroughLastLoud() const { return throughLastLoud_; }
    // The largest magnitude (full scale 1.0) the normalize pass found; 0
    // without normalize.
    float peak() const { return peak_; }
    // With loudness: the loudness found (LUFS, -inf for silence) and how
    // many dB the peak ceiling kept the recording below the target.
    double loudness() const { return loudness_; }
    double loudnessShortBy() const { return shortBy_; }
    // Bytes held in the reader's own buffers: fixed by the recording's rate
    // and channels, whatever its length.
    std::size_t bufferBytes() const;

private:
    class Pipeline;
    RecordingReader() = default;

    std::unique_ptr<Pipeline> pipeline_;
    RecordingSettings settings_;
    RecordingStatus status_ = RecordingStatus::Read;
    float peak_ = 0;
    double gain_ = 1;
    double loudness_ = 0;
    double shortBy_ = 0;
    uint32_t dither_ = 0x9E3779B9u;
    std::span<const float> block_;
    std::size_t next_ = 0;
    bool started_ = false;  // past the quiet start
    uint64_t delivered_ = 0;
    uint64_t throughLastLoud_ = 0;
};

// The whole recording at once, the quiet end cut with trim: for callers
// that want the samples rather than a stream (the fuzz target, tests).
struct RecordingRead {
    RecordingStatus status = RecordingStatus::BadFormat;
    std::vector<int16_t> samples;
};
RecordingRead ReadAnyRecording(RecordingBytes& bytes, const RecordingSettings& settings);

// To 16 bits with triangular dither of +-1 LSB. A sample already on the
// 16-bit grid (16-bit sources at the device's rate, digital silence) passes
// exactly; overs are clipped. The dither is the same on every run, so the
// same recording always gives the same voice file.
std::vector<int16_t> DitherTo16Bits(const std::vector<float>& samples);

}  // namespace converter
