/*
 * Drives hand_over_link with GeneralSettings that switch copying to the clipboard and opening a
 * browser on or off, then checks the effects from every side: the clipboard as this Windows
 * process reads it, the same text as Linux programs read it through xclip under Wine, and the
 * links that the redirected browser launcher recorded. Each browser test sets up a CapturedBrowser
 * first and stops at once when the launcher could not be redirected. The last test holds the
 * clipboard from another thread to show that a busy clipboard costs a bounded wait, keeps the old
 * text and still lets the browser open.
 */
#include "hand_over/hand_over.hpp"

#include "common/utf.hpp"
#include "support/captured_browser.hpp"
#include "support/clipboard.hpp"
#include "support/linux_command.hpp"
#include "support/wait_until.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace frameloft {
namespace {

using testing::CapturedBrowser;
using testing::clipboard_text;
using testing::linux_clipboard_text;
using testing::wait_until;

// Builds settings where only the two hand-over switches are chosen; every other field keeps its
// default.
GeneralSettings with(bool copy, bool open)
{
    GeneralSettings settings;
    settings.copy_to_clipboard = copy;
    settings.open_browser = open;
    return settings;
}

// The clipboard's Unicode text as this process sees it.

TEST(HandOver, LinkReachesTheLinuxClipboardAsUnicodeText)
{
    // The link carries multi-byte UTF-8 sequences, so a copy that lost or re-encoded bytes would
    // not compare equal on either side.
    const std::string link = "https://frameloft.example/f/gr\xC3\xB6\xC3\x9F"
                             "e-\xE2\x9C\x93.mp4";
    hand_over_link(link, with(true, false));
    EXPECT_EQ(clipboard_text(), link);
    // xclip reads it from Wine's X11 side while this process runs.
    const auto seen = linux_clipboard_text();
    ASSERT_TRUE(seen.has_value()) << "xclip could not read the clipboard";
    EXPECT_EQ(*seen, link);
}

TEST(HandOver, LinkStaysOnTheClipboardAfterItsThreadEnded)
{
    const std::string link = "http://127.0.0.1:1234/files/upload-9.gif";
    // Joining before the checks proves the text outlives the thread that set it; the Linux side is
    // polled with wait_until rather than read once.
    std::thread([&] { hand_over_link(link, with(true, false)); }).join();
    EXPECT_EQ(clipboard_text(), link);
    EXPECT_TRUE(wait_until([&] { return linux_clipboard_text() == link; }));
}

TEST(HandOver, SettingsOffLeaveClipboardAndBrowserAlone)
{
    CapturedBrowser browser;
    ASSERT_TRUE(browser.ready());
    // A first call puts a known link in place, so the next call with copying off can be seen to
    // leave it untouched.
    hand_over_link("http://127.0.0.1/before", with(true, false));
    hand_over_link("http://127.0.0.1/not-copied", with(false, false));
    EXPECT_EQ(clipboard_text(), "http://127.0.0.1/before");

    // The browser sees only the link of the call that asks for it.
    hand_over_link("http://127.0.0.1/opened", with(false, true));
    ASSERT_TRUE(browser.wait_for("http://127.0.0.1/opened"));
    EXPECT_EQ(browser.links_launched_so_far(), std::vector<std::string> { "http://127.0.0.1/opened" });
    EXPECT_EQ(clipboard_text(), "http://127.0.0.1/before");
}

TEST(HandOver, BrowserOpensWebLinksOnly)
{
    CapturedBrowser browser;
    ASSERT_TRUE(browser.ready());
    // Two non-web targets with opening on; since the calls run in order, once the third link has
    // arrived the recorded list shows whether either earlier one was launched.
    hand_over_link("file:///etc/hostname", with(false, true));
    hand_over_link("C:\\windows\\system32\\winver.exe", with(false, true));
    hand_over_link("https://127.0.0.1:9/files/upload-7.gif", with(true, true));
    ASSERT_TRUE(browser.wait_for("https://127.0.0.1:9/files/upload-7.gif"));
    EXPECT_EQ(browser.links_launched_so_far(), std::vector<std::string> { "https://127.0.0.1:9/files/upload-7.gif" });
    EXPECT_EQ(clipboard_text(), "https://127.0.0.1:9/files/upload-7.gif");
}

TEST(HandOver, BusyClipboardIsSkippedAndTheBrowserStillOpens)
{
    CapturedBrowser browser;
    ASSERT_TRUE(browser.ready());
    hand_over_link("http://127.0.0.1/earlier", with(true, false));

    // Another thread holds the clipboard open, for a window of its own, for the whole call.
    std::promise<bool> opened;
    std::promise<void> done;
    std::thread holder([&] {
        // A message-only window gives OpenClipboard an owner without showing anything; held is
        // false if either step fails.
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        const bool held = window && OpenClipboard(window);
        opened.set_value(held);
        done.get_future().wait();
        if (held)
            CloseClipboard();
        if (window)
            DestroyWindow(window);
    });
    // Blocks until the holder has tried, so the timed call starts only while the clipboard is
    // really held.
    const bool held = opened.get_future().get();
    const auto started = GetTickCount64();
    if (held)
        hand_over_link("http://127.0.0.1/while-busy", with(true, true));
    const auto took = GetTickCount64() - started;
    done.set_value();
    // The assertion comes after join, because a failing ASSERT returns at once and destroying a
    // still-joinable std::thread ends the program.
    holder.join();
    ASSERT_TRUE(held);

    EXPECT_GE(took, 25u) << "six tries with a 5 ms pause after each refusal";
    // Copying was given up, so the earlier text stays, yet the browser part of the same call still
    // ran.
    EXPECT_EQ(clipboard_text(), "http://127.0.0.1/earlier");
    ASSERT_TRUE(browser.wait_for("http://127.0.0.1/while-busy"));
    EXPECT_EQ(browser.links_launched_so_far(), std::vector<std::string> { "http://127.0.0.1/while-busy" });
}

} // namespace
} // namespace frameloft
