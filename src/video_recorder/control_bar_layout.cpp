/*
 * Places the recording control bar and picks what its parts show, as plain functions with no
 * window or drawing: a region corner becomes a bar corner, a client x becomes a button, and the
 * bar's state and the hover choose texts and colours.
 */
#include "video_recorder/control_bar_layout.hpp"

#include "common/text.hpp"
#include "common/utf.hpp"

namespace frameloft {

BarPlace control_bar_place(int32_t x, int32_t y, VirtualScreen screen)
{
    const int32_t right = screen.x + screen.width;
    const int32_t bottom = screen.y + screen.height;

    int32_t left = x;
    if (x + CONTROL_BAR_WIDTH > right)
        left = right - 380;
    if (left < screen.x)
        left = screen.x + 10;

    // The coordinate 54 is absolute, not relative to the virtual screen's top.
    int32_t t = y < 54 ? y + 64 : y;
    if (t - 10 > bottom)
        t = bottom;
    int32_t top = t - 54;
    if (top < screen.y)
        top = screen.y + 10;
    return { left, top };
}

ControlBarHover button_at(int32_t x)
{
    // The ranges are half-open, so x from 84 to 87, between two buttons, and any x in the status
    // box give None.
    if (x >= SOUND_BUTTON_RECT.left && x < SOUND_BUTTON_RECT.right)
        return ControlBarHover::Sound;
    if (x >= PAUSE_BUTTON_RECT.left && x < PAUSE_BUTTON_RECT.right)
        return ControlBarHover::Pause;
    if (x >= STOP_BUTTON_RECT.left && x < STOP_BUTTON_RECT.right)
        return ControlBarHover::Stop;
    return ControlBarHover::None;
}

ButtonLook sound_button_look(bool sound_on, bool hovered)
{
    // The texts are string literals, so the returned views outlive the call; hovered picks the
    // first value of each pair.
    if (sound_on)
        return { "[\xF0\x9F\x8E\x99\xEF\xB8\x8F ON]", hovered ? 0x2B6324u : 0x1E491Au,
            hovered ? 0x4AE03Eu : 0x32A829u };
    return { "[\xF0\x9F\x94\x87 OFF]", hovered ? 0x444444u : 0x2B2B2Bu, hovered ? 0x888888u : 0x555555u };
}

ButtonLook pause_button_look(bool paused, bool hovered)
{
    if (paused)
        return { "[\xE2\x96\xB6 Resume]", hovered ? 0x0E609Cu : 0x0A4570u, hovered ? 0x21A5FAu : 0x1B8BD1u };
    return { "[\xE2\x8F\xB8 Pause]", hovered ? 0x5A3215u : 0x3D220Eu, hovered ? 0xB86F37u : 0x8A5228u };
}

ButtonLook stop_button_look(bool hovered)
{
    return { "[\xE2\x8F\xB9 Stop]", hovered ? 0x2B28B8u : 0x1E1C7Eu, hovered ? 0x4541FFu : 0x302DB8u };
}

StatusText status_text(ControlBarHover hover, bool sound_on, bool paused, uint32_t seconds_left)
{
    switch (hover) {
    case ControlBarHover::Sound:
        return { sound_on ? "Mute Sound" : "Unmute Sound", 0x70FF70 };
    case ControlBarHover::Pause:
        return { paused ? "Resume (P)" : "Pause (P)", 0xFFE070 };
    case ControlBarHover::Stop:
        return { "Finish & Save", 0x7070FF };
    case ControlBarHover::None:
        break;
    }
    // Hover wins over the pause state; with no hover, not paused and 42 seconds left, the text
    // ends in "(42s)".
    if (paused)
        return { "\xE2\x9D\x9A\xE2\x9D\x9A PAUSED", 0x21A5FA };
    return { "\xE2\x97\x8F REC (" + std::to_string(seconds_left) + "s)", 0xFFFFFF };
}

bool sound_switch_from_text(std::string_view content)
{
    if (!is_valid_utf8(content))
        return true;
    // The comparison is exact after trimming: " false\n" means off, but "False" means on.
    const std::string_view word = trim_white_space(content);
    return word != "0" && word != "false";
}

} // namespace frameloft
