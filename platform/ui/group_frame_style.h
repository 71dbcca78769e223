#pragma once
// The group frames of both windows: a thin square frame with its caption on
// the frame's top line, where the controls around it were placed to expect
// it (Qt's styles put the caption above the frame instead).

namespace platform {

inline constexpr const char* kGroupFrameStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 0px; margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
    " left: 7px; padding: 0px; }";

}  // namespace platform
