#pragma once
// The font files that ship inside the loader, looked up by file name without
// extension ("LiberationSans-Regular").
#include <cstdint>
#include <span>
#include <string_view>

namespace resources::fonts {

// The named font file; empty when there is none.
std::span<const uint8_t> EmbeddedFile(std::string_view name);

}  // namespace resources::fonts
