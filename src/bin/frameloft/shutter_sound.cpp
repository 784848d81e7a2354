#include "frameloft/shutter_sound.hpp"

#include <windows.h>

#include <mmsystem.h>

namespace frameloft {
namespace {

// A 44.1 kHz mono 16-bit RIFF/WAVE file of 12,392 bytes, made at build time.
alignas(4) constexpr unsigned char SHUTTER_SOUND[] = {
#include "shutter_sound.inc"
};
static_assert(sizeof SHUTTER_SOUND == 12392);

} // namespace

std::span<const unsigned char> shutter_sound()
{
    return SHUTTER_SOUND;
}

void play_shutter_sound() noexcept
{
    PlaySoundA(reinterpret_cast<LPCSTR>(SHUTTER_SOUND), nullptr, SND_MEMORY | SND_ASYNC);
}

} // namespace frameloft
