/*
 * Checks is_web_link against a table: only the http and https schemes, in any letter case and
 * followed by "//", count as web links, even with nothing after them.
 */
#include "hand_over/web_link.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(WebLink, OnlyHttpAndHttpsGoToTheBrowser)
{
    // Rejected rows include a leading space, a single slash, other schemes, local paths and UNC
    // paths.
    const struct {
        const char* link;
        bool web;
    } cases[] = {
        { "http://127.0.0.1:8080/files/upload-1.mp4", true },
        { "https://frameloft.example/f/abc.png", true },
        { "HTTPS://FRAMELOFT.EXAMPLE/F", true },
        { "HtTp://x", true },
        { "https://", true },
        { "", false },
        { "http:", false },
        { "http:/x", false },
        { "https:x", false },
        { " https://x", false },
        { "httpx://x", false },
        { "ftp://x/y", false },
        { "file:///C:/Windows/notepad.exe", false },
        { "C:\\Windows\\notepad.exe", false },
        { "\\\\server\\share\\run.exe", false },
        { "javascript:alert(1)", false },
        { "mailto:a@b", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_web_link(c.link), c.web) << c.link;
}

} // namespace
} // namespace frameloft
