/*
 * Plays one voice at a time through the sound output, and puts itself into the loader document's
 * hooks so table commands can stop, start and query it. The image being played is owned by
 * SoundBuffer, which is set only after play() succeeds and reset only after stop() returns, so the
 * output never reads a freed image. onChange fires after each switch on or off.
 */
#include "loader/listening/listening.h"

#include "loader/table/loader_document.h"
#include "platform/sound/sound_output.h"
#include "platform/ui/message_box.h"

namespace loader {

Listening::Listening(LoaderDocument& loader, platform::SoundOutput& sound, platform::MessageBox& messages)
    : loader_(loader), sound_(sound), messages_(messages) {
    // The hooks capture this, which is why the destructor empties them before the object goes.
    loader_.hooks.StopListening = [this] { StopListening(); };
    loader_.hooks.PlayVoice = [this](const std::string& path) { return PlayVoice(path); };
    loader_.hooks.Listening = [this] { return On(); };
}

Listening::~Listening() {
    loader_.hooks.StopListening = nullptr;
    loader_.hooks.PlayVoice = nullptr;
    loader_.hooks.Listening = nullptr;
    // onChange is cleared before stopping, so the final StopListening does not call back into the
    // window during destruction.
    onChange = nullptr;
    StopListening();
}

int Listening::PlayVoice(const std::string& path) {
    // One voice at a time: the sound output must let go of an image before
    // another takes its place.
    StopListening();
    auto voice = ReadListeningVoice(path);
    // StopListening already ran, so on every refusal below listening is left off and SoundBuffer
    // stays null.
    if (voice.status == ListeningVoice::Status::CannotOpen) {
        showError("Cannot open file " + path);
        return 0;
    }
    if (voice.status == ListeningVoice::Status::Damaged) {
        showError("Файл " + path + " - неверный формат");
        return 0;
    }
    // The output receives a reference to the heap image. Moving the unique_ptr into SoundBuffer
    // afterwards keeps that object where it is.
    const std::string failure = sound_.play(*voice.image);
    if (!failure.empty()) {
        showError("Нет звукового устройства: " + failure);
        return 0;
    }
    SoundBuffer = std::move(voice.image);
    changed();
    return 0;
}

void Listening::StopListening() {
    if (!SoundBuffer) return;
    // The output reads the image in place until its stop returns.
    sound_.stop();
    SoundBuffer.reset();
    changed();
}

void Listening::B_playClick() {
    if (On()) {
        StopListening();
        return;
    }
    const int row = loader_.Row();
    // A selected row below 1 plays nothing.
    if (row >= 1) PlayVoice(loader_.table.cell(row, ColPath));
}

void Listening::showError(const std::string& text) {
    messages_.show(text, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
}

void Listening::changed() {
    if (onChange) onChange();
}

}  // namespace loader
