#include "platform/sound/qt_sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/sound/sound_server.h"
#include "platform/sound/wav_image.h"

namespace platform {
namespace {

std::atomic<bool> soundLibraryStarted{false};

// Qt Multimedia's connection to the sound server is made once per process,
// the first time a device is asked for; made while no server runs, it is
// never tried again (the user would hear nothing until the loader is
// restarted). So no device is asked for until a server answers; from then on
// the library follows the server itself (it reconnects when the server
// restarts), and each play asks it for the device afresh.
std::atomic<bool> serverReached{false};

bool soundServerReached() {
    if (serverReached) return true;
    if (!SoundServerAnswers()) return false;
    serverReached = true;
    return true;
}

// The samples of the image, handed to the sink round and round. A read that
// reaches the end goes on from the start in the same call, so the sink never
// sees a seam. The samples are read in place, never copied aside.
class LoopingSamples : public QIODevice {
public:
    LoopingSamples(std::span<const uint8_t> samples, qint64 frameBytes, std::function<void()> first)
        : samples_(samples), frameBytes_(frameBytes), first_(std::move(first)) {}

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 length = maxSize - maxSize % frameBytes_;
        if (length <= 0) return 0;
        if (samples_.empty()) {
            // An empty voice plays as silence rather than ending the stream.
            std::memset(data, 0, std::size_t(length));
        } else {
            qint64 done = 0;
            while (done < length) {
                const std::size_t piece = std::min(std::size_t(length - done), samples_.size() - position_);
                std::memcpy(data + done, samples_.data() + position_, piece);
                done += qint64(piece);
                position_ = (position_ + piece) % samples_.size();
            }
        }
        if (first_) {
            const auto first = std::move(first_);
            first_ = nullptr;
            first();
        }
        return length;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::span<const uint8_t> samples_;
    qint64 frameBytes_;
    std::size_t position_ = 0;
    std::function<void()> first_;
};

std::string sinkFailure(QAudio::Error error) {
    switch (error) {
    case QAudio::OpenError: return "устройство вывода звука не открывается";
    case QAudio::FatalError: return "звуковой сервер не отвечает";
    default: return "ошибка вывода звука";
    }
}

}  // namespace

// Owns the sink and the looping samples; lives and works on the sound thread.
class QtSoundOutput::Player : public QObject {
public:
    std::string start(const PcmWav& wav, std::function<void()> first) {
        stop();
        if (!soundServerReached()) return "звуковой сервер не запущен";
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return "система не предлагает устройства вывода звука";
        QAudioFormat format;
        format.setSampleRate(wav.sampleRate);
        format.setChannelCount(wav.channels);
        format.setSampleFormat(wav.bitsPerSample == 8    ? QAudioFormat::UInt8
                               : wav.bitsPerSample == 16 ? QAudioFormat::Int16
                                                         : QAudioFormat::Int32);
        samples_ = std::make_unique<LoopingSamples>(wav.samples, format.bytesPerFrame(), std::move(first));
        samples_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->start(samples_.get());
        if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
            const std::string reason = sinkFailure(sink_->error());
            stop();
            return reason;
        }
        return {};
    }

    // Once the sink has stopped it reads nothing more: the image may go.
    void stop() {
        if (sink_) sink_->stop();
        sink_.reset();
        samples_.reset();
    }

private:
    std::unique_ptr<LoopingSamples> samples_;
    std::unique_ptr<QAudioSink> sink_;
};

QtSoundOutput::QtSoundOutput() : thread_(std::make_unique<QThread>()), player_(new Player) {
    soundLibraryStarted = true;
    thread_->setObjectName("sound");
    player_->moveToThread(thread_.get());
    thread_->start();
    // Reaching the sound server takes a moment: done ahead, the first voice
    // the user plays starts sooner.
    QMetaObject::invokeMethod(
        player_, [] { if (soundServerReached()) QMediaDevices::defaultAudioOutput(); }, Qt::QueuedConnection);
}

QtSoundOutput::~QtSoundOutput() {
    QMetaObject::invokeMethod(
        player_, [player = player_] { delete player; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

std::string QtSoundOutput::play(std::span<const uint8_t> wavImage) {
    const auto wav = ParsePcmWav(wavImage);
    if (!wav) return "звук в неизвестном формате";
    std::string reason;
    QMetaObject::invokeMethod(
        player_, [&] { reason = player_->start(*wav, onFirstSamples); }, Qt::BlockingQueuedConnection);
    return reason;
}

int EndProgram(int status) {
    if (!soundLibraryStarted) return status;
    std::fflush(nullptr);
    ::_exit(status);
}

void QtSoundOutput::stop() {
    QMetaObject::invokeMethod(player_, [this] { player_->stop(); }, Qt::BlockingQueuedConnection);
}

}  // namespace platform
