#include "common/utf.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

struct Utf16Case {
    std::wstring utf16;
    std::string utf8;
    bool valid;
};

TEST(Utf, Utf16ToUtf8ReplacesUnpairedSurrogates)
{
    const Utf16Case cases[] = {
        { L"", "", true },
        { L"plain", "plain", true },
        { L"caf\u00e9 \u3000", "caf\xc3\xa9 \xe3\x80\x80", true },
        { std::wstring { wchar_t(0xD83D), wchar_t(0xDE00) }, "\xf0\x9f\x98\x80", true },
        { std::wstring { L'a', wchar_t(0xD800), L'b' },
            "a\xef\xbf\xbd"
            "b",
            false },
        { std::wstring { wchar_t(0xDC00) }, "\xef\xbf\xbd", false },
        { std::wstring { L'x', wchar_t(0xD800) }, "x\xef\xbf\xbd", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_utf8(c.utf16), c.utf8);
        EXPECT_EQ(is_valid_utf16(c.utf16), c.valid);
        if (c.valid) {
            EXPECT_EQ(to_wide(c.utf8), c.utf16);
        }
    }
}

TEST(Utf, InvalidUtf8IsRejectedAndReplaced)
{
    const std::string invalid[] = {
        "\xff",
        "\xc3",
        "\xc0\x80" /* overlong NUL */,
        "\xed\xa0\x80" /* surrogate */,
        "\xf4\x90\x80\x80" /* above U+10FFFF */,
        "ok\x80",
    };
    for (const auto& bytes : invalid) {
        EXPECT_FALSE(is_valid_utf8(bytes)) << bytes;
        EXPECT_NE(to_wide(bytes).find(wchar_t(0xFFFD)), std::wstring::npos);
    }
    EXPECT_TRUE(is_valid_utf8("\xf0\x9f\x98\x80 caf\xc3\xa9"));
}

} // namespace
} // namespace frameloft
