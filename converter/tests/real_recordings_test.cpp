// Recordings as real tools write them, made from tones in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "converter/tests/wav_fixture.h"

namespace converter::test {
namespace {

// Makes recordings with external tools in the test folder and checks the converter against the raw
// samples those same tools dump.
class RealRecordings : public ConverterTest {
protected:
    void sh(const std::string& command) {
        // The command runs in a shell from the test folder, and any nonzero exit fails the test
        // and reports the command.
        ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && " + command).c_str()), 0) << command;
    }
    // Reads a headerless dump as little-endian 16-bit samples; an odd trailing byte is ignored.
    std::vector<int16_t> rawSamples(const std::string& name) {
        const auto bytes = readAll(path(name));
        std::vector<int16_t> s(bytes.size() / 2);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = int16_t(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
        return s;
    }

    // Converts `wav` every way and compares with the samples it holds.
    void expectConvertsClose(const std::string& wav, const std::vector<int16_t>& source) {
        ASSERT_GT(source.size(), 20000u);
        // The converter drops the first sample, so the expected voice is the source without its
        // first sample.
        const std::vector<int16_t> expected(source.begin() + 1, source.end());
        const std::string trv = VoiceFilePathFor(path(wav));
        for (auto encoding : {voice::VoiceEncoding::Pcm16, voice::VoiceEncoding::Pcm8,
                              voice::VoiceEncoding::Adpcm4}) {
            SCOPED_TRACE(testing::Message() << wav << ", encoding " << int(encoding));
            // A return of 0 means success; any other value is taken as a failure or as the answer
            // to a prompt.
            ASSERT_EQ(converter.ConvertWavFile(path(wav), encoding), 0);
            const auto vf = voice::ReadVoiceFile(trv);
            ASSERT_TRUE(vf);
            ASSERT_EQ(vf->header.sampleCount, int32_t(expected.size()));
            const auto decoded = voice::DecodeVoiceData(vf->data, vf->header.sampleCount,
                                                        vf->header.encoding);
            // The sums give the signal and error energy for the ADPCM signal-to-noise ratio, and
            // `worst` holds the largest single error for 8-bit.
            double signal = 0, noise = 0, worst = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const double e = double(expected[i]) - decoded[i];
                signal += double(expected[i]) * expected[i];
                noise += e * e;
                worst = std::max(worst, std::abs(e));
            }
            switch (encoding) {
                case voice::VoiceEncoding::Pcm16: EXPECT_EQ(decoded, expected); break;
                // One 8-bit step equals 256 on the 16-bit scale, so any sample off by a whole step
                // or more fails.
                case voice::VoiceEncoding::Pcm8: EXPECT_LT(worst, 256.0); break;
                case voice::VoiceEncoding::Adpcm4:
                    EXPECT_GT(10 * std::log10(signal / noise), 25.0) << "SNR in dB";
                    break;
            }
        }
        // No prompt may be shown in any encoding, so a warning raised silently during a conversion
        // also fails the test.
        EXPECT_TRUE(prompt.shown.empty());
    }
};

TEST_F(RealRecordings, SoxWavConverts) {
    // The second sox call dumps the same samples headerless, which gives the reference for the
    // comparison.
    sh("sox -D -n -r 22050 -c 1 -b 16 -e signed-integer tone.wav synth 1.5 sine 440 vol 0.5 "
       "&& sox tone.wav -t raw tone.raw");
    expectConvertsClose("tone.wav", rawSamples("tone.raw"));
}

TEST_F(RealRecordings, FfmpegWavWithListChunkConverts) {
    sh("ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=660:sample_rate=22050:duration=1.5' "
       "-af volume=8 -ac 1 -c:a pcm_s16le take.1.wav "
       "&& ffmpeg -nostdin -v error -y -i take.1.wav -f s16le take.raw");
    const auto head = readAll(path("take.1.wav"));
    ASSERT_GT(head.size(), 44u);
    // Offset 36 is where the data chunk starts in a bare 44-byte header; finding LIST there means
    // the converter must skip that chunk to reach the samples.
    ASSERT_EQ(std::memcmp(head.data() + 36, "LIST", 4), 0) << "ffmpeg wrote no LIST chunk";
    expectConvertsClose("take.1.wav", rawSamples("take.raw"));
    // Only the last extension is replaced: take.1.wav gives take.1.TRV.
    EXPECT_TRUE(std::filesystem::exists(path("take.1.TRV")));
}

}  // namespace
}  // namespace converter::test
