// Whether a windowing system can be reached. Without one the program reports on the console and
// never tries to show a window.
#pragma once

namespace pictone {

// False when neither DISPLAY nor WAYLAND_DISPLAY is set, or when Qt is told to use its offscreen
// or minimal platform.
bool HasDisplay();

}  // namespace pictone
