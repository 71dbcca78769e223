#pragma once
// The voices the device plays by itself, carried inside the loader as whole
// voice files: "ALARMSOUND" (alarm signal) and "TIMERSOUND" (timer signal).
#include <cstdint>
#include <span>
#include <string_view>

namespace resources::voices {

// The voice file (512-byte header and data) of the named voice; empty when
// there is none.
std::span<const uint8_t> EmbeddedFile(std::string_view name);

}  // namespace resources::voices
