#include "frameloft/command_line.hpp"
#include "frameloft/daemon_window.hpp"
#include "frameloft/shutter_sound.hpp"
#include "frameloft/tray_icon.hpp"
#include "frameloft/tray_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>

namespace frameloft {
namespace {

TEST(CommandLine, DaemonSwitchCountsAnywhere)
{
    using Args = std::vector<std::string>;
    EXPECT_TRUE(asks_for_daemon(Args { "frameloft.exe", "--daemon" }));
    EXPECT_TRUE(asks_for_daemon(Args { "frameloft.exe", "x", "-d", "y" }));
    EXPECT_TRUE(asks_for_daemon(Args { "-d" })); // even in the program's place
    EXPECT_FALSE(asks_for_daemon(Args { "frameloft.exe" }));
    EXPECT_FALSE(asks_for_daemon(Args { "frameloft.exe", "--Daemon", "-D", "--daemon=1", "/d", "d" }));
    EXPECT_FALSE(asks_for_daemon(Args {}));
}

TEST(TrayMenu, ShowsTheStoredHotkeyTextsUnchanged)
{
    const HotkeySettings hotkeys { .screenshot = "Ctrl + Alt + S", .video = "no such key" };
    EXPECT_EQ(tray_menu_items(hotkeys),
        (std::vector<TrayMenuItem> { { "Capture Screenshot\tCtrl + Alt + S", IDM_CAPTURE_SCREENSHOT },
            { "Record Video\tno such key", IDM_RECORD_VIDEO }, {}, { "Settings...", IDM_SETTINGS }, {},
            { "Exit", IDM_EXIT } }));
}

// Wine's tray shows the tip only while the pointer rests on the icon, and no
// other process can read it there: the record is checked as the daemon adds it.
TEST(TrayIcon, RecordNamesTheWindowTheCallbackAndTheVersion)
{
    const HWND window = reinterpret_cast<HWND>(0x1234);
    const NOTIFYICONDATAW icon = tray_icon_record(window, GetModuleHandleW(nullptr));
    EXPECT_EQ(icon.cbSize, sizeof(NOTIFYICONDATAW));
    EXPECT_EQ(icon.hWnd, window);
    EXPECT_EQ(icon.uID, 1u);
    EXPECT_EQ(icon.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(icon.uCallbackMessage, static_cast<UINT>(WM_USER + 101));
    EXPECT_STREQ(icon.szTip, L"Frameloft v1.4.0");
}

uint32_t u32(std::span<const unsigned char> bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t u16(std::span<const unsigned char> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::string tag(std::span<const unsigned char> bytes, size_t at)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4);
}

TEST(ShutterSound, IsThePcmWaveFileOfTheGivenForm)
{
    const auto wav = shutter_sound();
    ASSERT_EQ(wav.size(), 12392u);
    EXPECT_EQ(tag(wav, 0), "RIFF");
    EXPECT_EQ(u32(wav, 4), 12384u);
    EXPECT_EQ(tag(wav, 8), "WAVE");
    EXPECT_EQ(tag(wav, 12), "fmt ");
    EXPECT_EQ(u32(wav, 16), 16u);
    EXPECT_EQ(u16(wav, 20), 1u); // PCM
    EXPECT_EQ(u16(wav, 22), 1u); // mono
    EXPECT_EQ(u32(wav, 24), 44100u);
    EXPECT_EQ(u32(wav, 28), 88200u);
    EXPECT_EQ(u16(wav, 32), 2u);
    EXPECT_EQ(u16(wav, 34), 16u);
    EXPECT_EQ(tag(wav, 36), "data");
    EXPECT_EQ(u32(wav, 40), 12348u); // 6,174 samples
    // A sound, not silence.
    int peak = 0;
    for (size_t at = 44; at < wav.size(); at += 2)
        peak = std::max(peak, std::abs(static_cast<int16_t>(u16(wav, at))));
    EXPECT_GT(peak, 8000);
}

} // namespace
} // namespace frameloft
