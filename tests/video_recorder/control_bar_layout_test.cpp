#include "video_recorder/control_bar_layout.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(ControlBarLayout, PlacementAboveTheRegionKeptOnScreen)
{
    const VirtualScreen single { 0, 0, 1920, 1080 };
    const VirtualScreen left_monitor { -1920, 0, 3840, 1080 };
    const struct {
        int32_t x, y;
        VirtualScreen screen;
        BarPlace place;
    } cases[] = {
        { 100, 30, single, { 100, 40 } }, // region near the top: the bar lies 10 px into it
        { 0, 500, single, { 0, 446 } }, // normally 54 px above the region
        { 1700, 500, single, { 1540, 446 } }, // 1700 + 370 > 1920: ends 10 px inside
        { 1550, 500, single, { 1550, 446 } }, // 1550 + 370 = 1920 still fits
        { 1551, 500, single, { 1540, 446 } }, // one more and it is clamped
        { -1900, 500, left_monitor, { -1900, 446 } }, // a monitor left of the primary
        { 0, 53, single, { 0, 63 } }, { 0, 54, single, { 0, 0 } },
        { 0, 5000, single, { 0, 1026 } }, // below the screen: pulled up to its bottom
        { 5, 5, { 0, 0, 300, 200 }, { 10, 15 } }, // a screen narrower than the bar
    };
    for (const auto& c : cases) {
        const BarPlace place = control_bar_place(c.x, c.y, c.screen);
        EXPECT_EQ(place, c.place) << c.x << "," << c.y << " -> " << place.left << "," << place.top;
    }
}

TEST(ControlBarLayout, ButtonsAreHitByXAlone)
{
    const struct {
        int32_t x;
        ControlBarHover button;
    } cases[] = {
        { 0, ControlBarHover::None },
        { 5, ControlBarHover::None },
        { 6, ControlBarHover::Sound },
        { 83, ControlBarHover::Sound },
        { 84, ControlBarHover::None },
        { 88, ControlBarHover::Pause },
        { 173, ControlBarHover::Pause },
        { 175, ControlBarHover::None },
        { 178, ControlBarHover::Stop },
        { 200, ControlBarHover::Stop },
        { 251, ControlBarHover::Stop },
        { 252, ControlBarHover::None },
        { 300, ControlBarHover::None }, // the status box does nothing
        { 65535, ControlBarHover::None },
    };
    for (const auto& c : cases)
        EXPECT_EQ(button_at(c.x), c.button) << c.x;
}

TEST(ControlBarLayout, StatusTextFollowsPointerThenPauseThenCountdown)
{
    using H = ControlBarHover;
    const struct {
        H hover;
        bool sound_on, paused;
        uint32_t seconds_left;
        StatusText status;
    } cases[] = {
        { H::Sound, true, false, 60, { "Mute Sound", 0x70FF70 } },
        { H::Sound, false, true, 60, { "Unmute Sound", 0x70FF70 } },
        { H::Pause, true, false, 60, { "Pause (P)", 0xFFE070 } },
        { H::Pause, true, true, 60, { "Resume (P)", 0xFFE070 } },
        { H::Stop, true, true, 60, { "Finish & Save", 0x7070FF } },
        { H::None, true, true, 12, { "\xE2\x9D\x9A\xE2\x9D\x9A PAUSED", 0x21A5FA } },
        { H::None, false, false, 60, { "\xE2\x97\x8F REC (60s)", 0xFFFFFF } },
        { H::None, true, false, 0, { "\xE2\x97\x8F REC (0s)", 0xFFFFFF } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(status_text(c.hover, c.sound_on, c.paused, c.seconds_left), c.status) << c.status.text;
    EXPECT_EQ(std::string_view("\xE2\x9D\x9A\xE2\x9D\x9A PAUSED").size(), 13u);
}

TEST(ControlBarLayout, ButtonLooksFollowStateAndPointer)
{
    EXPECT_EQ(sound_button_look(true, false).fill, 0x1E491Au);
    EXPECT_EQ(sound_button_look(true, true).frame, 0x4AE03Eu);
    EXPECT_EQ(sound_button_look(false, true).fill, 0x444444u);
    EXPECT_EQ(pause_button_look(false, false).frame, 0x8A5228u);
    EXPECT_EQ(pause_button_look(true, true).fill, 0x0E609Cu);
    EXPECT_EQ(stop_button_look(false).fill, 0x1E1C7Eu);
    EXPECT_EQ(stop_button_look(true).frame, 0x4541FFu);
    // The byte lengths of the five texts pin their exact characters.
    EXPECT_EQ(sound_button_look(true, false).text.size(), 12u);
    EXPECT_EQ(sound_button_look(false, false).text.size(), 10u);
    EXPECT_EQ(pause_button_look(false, false).text.size(), 11u);
    EXPECT_EQ(pause_button_look(true, false).text.size(), 12u);
    EXPECT_EQ(stop_button_look(false).text.size(), 10u);
}

TEST(ControlBarLayout, SoundSwitchIsOffOnlyForZeroOrFalse)
{
    const struct {
        const char* content;
        bool on;
    } cases[] = {
        { "0", false }, { "false", false }, { "  false \r\n", false }, { "\t0\n", false }, { "true", true },
        { "1", true }, { "FALSE", true }, { "False", true }, { "no", true }, { "off", true }, { "", true },
        { "fa lse", true }, { "false\xFF", true }, // not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(sound_switch_from_text(c.content), c.on) << '"' << c.content << '"';
}

} // namespace
} // namespace frameloft
