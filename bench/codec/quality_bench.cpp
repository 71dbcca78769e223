// How close the voices come to the recording: for each WAV recording (PCM,
// mono, 16-bit) the signal-to-noise ratio of the decoded voice against the
// samples it was made from, for the per-sample ADPCM encoder, the searching
// one, a reference decoding given beside it (another encoder's output,
// decoded to raw 16-bit samples), and 8-bit PCM truncated and rounded.
//
//   bench_quality [--survivors K] REC.wav[=REFERENCE.raw] ...
//   bench_quality --decode VOICE.TRV OUT.raw
//
// One line per recording, then the means; exit status 0. With --decode, a
// voice file's samples as raw 16-bit little-endian, for other tools to
// measure.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "voice/adpcm.h"
#include "voice/voice_file.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The data chunk of a plain 16-bit WAV file; empty when there is none.
std::vector<int16_t> WavSamples(const std::vector<uint8_t>& b) {
    std::vector<int16_t> s;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | uint32_t(b[at + 7]) << 24;
        if (std::memcmp(&b[at], "data", 4) == 0) {
            const std::size_t n = std::min<std::size_t>(size, b.size() - at - 8) / 2;
            s.resize(n);
            std::memcpy(s.data(), &b[at + 8], n * 2);
            return s;
        }
        at += 8 + size + (size & 1);
    }
    return s;
}

double Snr(const std::vector<int16_t>& x, const std::vector<int16_t>& y) {
    double signal = 0, noise = 0;
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        signal += double(x[i]) * x[i];
        const double d = double(x[i]) - y[i];
        noise += d * d;
    }
    if (noise == 0) return 99.0;
    if (signal == 0) return -99.0;
    return 10 * std::log10(signal / noise);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--decode") == 0) {
        const auto vf = voice::ReadVoiceFile(argv[2]);
        if (!vf) return 1;
        const auto samples = voice::DecodeVoiceData(vf->data, vf->header.sampleCount, vf->header.encoding);
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
        return out ? 0 : 1;
    }
    int survivors = voice::AdpcmSearchEncoder::kDefaultSurvivors;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--survivors") == 0 && i + 1 < argc) survivors = std::atoi(argv[++i]);
        else files.push_back(argv[i]);
    }
    double sumPlain = 0, sumSearch = 0, sumReference = 0, sumTrunc = 0, sumRound = 0;
    double minGain = 1e9;
    int references = 0;
    std::printf("%-28s %9s %9s %9s %9s %9s\n", "recording", "standard", "high", "reference", "pcm8 trunc",
                "pcm8 round");
    for (const std::string& arg : files) {
        const auto eq = arg.find('=');
        const std::string wav = arg.substr(0, eq);
        const auto x = WavSamples(ReadAll(wav));
        std::vector<int16_t> plain(x.size()), search(x.size()), trunc(x.size()), round(x.size());
        voice::AdpcmState state;
        for (std::size_t i = 0; i < x.size(); ++i) {
            voice::AdpcmEncodeSample(x[i], state);
            plain[i] = state.predicted;
        }
        std::vector<uint8_t> codes(x.size());
        voice::AdpcmState searchState;
        voice::AdpcmSearchEncoder(survivors).encode(x.data(), x.size(), codes.data(), search.data(),
                                                    searchState);
        for (std::size_t i = 0; i < x.size(); ++i) {
            trunc[i] = int16_t(voice::Pcm8FromSample(x[i]) * 256);
            round[i] = int16_t(voice::Pcm8RoundedFromSample(x[i]) * 256);
        }
        const double p = Snr(x, plain), s = Snr(x, search);
        double r = NAN;
        if (eq != std::string::npos) {
            const auto raw = ReadAll(arg.substr(eq + 1));
            std::vector<int16_t> y(raw.size() / 2);
            std::memcpy(y.data(), raw.data(), y.size() * 2);
            r = Snr(x, y);
            sumReference += r;
            ++references;
        }
        const double t = Snr(x, trunc), q = Snr(x, round);
        std::string name = wav.substr(wav.rfind('/') + 1);
        std::printf("%-28s %9.2f %9.2f %9.2f %9.2f %9.2f\n", name.c_str(), p, s, r, t, q);
        sumPlain += p;
        sumSearch += s;
        sumTrunc += t;
        sumRound += q;
        minGain = std::min(minGain, s - p);
    }
    const double n = double(files.size());
    if (n == 0) return 0;
    std::printf("mean SNR: standard %.2f dB, high %.2f dB (gain %+.2f dB, least %+.2f dB)", sumPlain / n,
                sumSearch / n, (sumSearch - sumPlain) / n, minGain);
    if (references) std::printf(", reference %.2f dB (high %+.2f dB)", sumReference / references,
                                sumSearch / n - sumReference / references);
    std::printf("\nmean SNR of pcm8: truncated %.2f dB, rounded %.2f dB (gain %+.2f dB)\n", sumTrunc / n,
                sumRound / n, (sumRound - sumTrunc) / n);
    return 0;
}
