#pragma once

#include <span>

namespace frameloft {

// The built-in camera-shutter sound: a whole RIFF/WAVE file (44.1 kHz, mono, 16-bit).
[[nodiscard]] std::span<const unsigned char> shutter_sound();

// Starts the shutter sound and returns at once; a failure is ignored.
void play_shutter_sound() noexcept;

} // namespace frameloft
