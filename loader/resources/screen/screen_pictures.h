#pragma once
// The device's screen pictures that ship inside the loader, as PBM files
// (white = lit), looked up by their resource name ("LOGO", "RING", ...).
#include <cstdint>
#include <span>
#include <string_view>

namespace resources::screen {

// The PBM file of the named picture; empty when there is none.
std::span<const uint8_t> EmbeddedFile(std::string_view name);

}  // namespace resources::screen
