// Arbitrary bytes as a WAV file, converted in every encoding; every failure
// box is answered Ignore. Whatever the bytes, the conversion must end without
// a crash, a hang or a leak, and leave a voice file only when it says so.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <string>

#include "converter/wav_converter.h"
#include "platform/message_box.h"
#include "voice/voice_file.h"

namespace {

class IgnoreEverything : public platform::MessageBox {
public:
    int show(const std::string&, const std::string&, platform::Buttons, platform::Icon) override {
        return platform::IDIGNORE;
    }
};

// A private folder in memory when the machine has one, removed at exit.
class WorkDir {
public:
    WorkDir() {
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        dir_ = base / ("fuzz_wav_convert_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    ~WorkDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string file(const char* name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const WorkDir work;
    static const std::string in = work.file("in.wav");
    static const std::string out = converter::VoiceFilePathFor(in);
    if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        std::abort();
    }

    IgnoreEverything prompt;
    converter::WavConverter conv(prompt);
    const struct {
        voice::VoiceEncoding encoding;
        int32_t threshold;
        int32_t delay;
    } runs[] = {
        {voice::VoiceEncoding::Adpcm4, 127, 20},
        {voice::VoiceEncoding::Pcm8, 0, 0},
        {voice::VoiceEncoding::Pcm16, 32769, -1},
    };
    for (const auto& r : runs) {
        conv.NoiseGateThreshold = r.threshold;
        conv.NoiseGateDelay = r.delay;
        std::remove(out.c_str());
        const int result = conv.ConvertWavFile(in, r.encoding);
        if (result != 0 && result != platform::IDIGNORE) std::abort();
        if (result == 0) {
            // A completed voice file holds exactly what its header announces.
            const auto vf = voice::ReadVoiceFile(out);
            if (!vf || vf->header.sampleCount < 0 ||
                vf->header.dataLength != voice::DataLengthFor(vf->header.sampleCount, r.encoding) ||
                std::filesystem::file_size(out) != 512u + std::uintmax_t(vf->header.dataLength))
                std::abort();
        }
    }
    std::remove(out.c_str());
    return 0;
}
