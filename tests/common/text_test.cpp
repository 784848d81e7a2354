#include "common/text.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace frameloft {
namespace {

TEST(Text, TrimsEveryUnicodeWhiteSpaceCharacterAtBothEnds)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "" },
        { " \t\r\n\v\f", "" },
        { "\u00a0key\u3000", "key" },
        { "\u2028\u0085\u1680 a b \u200a\u202f\u205f\u2029", "a b" },
        { "\u200bkey", "\u200bkey" }, // zero-width space is not White_Space
        { "k\u00a0y", "k\u00a0y" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(trim_white_space(in), out) << in;
}

TEST(Text, CaseIsFoldedForAsciiLettersOnly)
{
    EXPECT_EQ(ascii_lower("Content-TYPE: \xC3\x89t\xC3\xA9 [Z]@"), "content-type: \xC3\x89t\xC3\xA9 [z]@");
    const std::tuple<std::string, std::string, bool> cases[] = {
        { "Accept", "aCCEPT", true },
        { "Accept", "Accepts", false },
        { "\xC3\x89", "\xC3\xA9", false }, // only ASCII letters fold
        { "", "", true },
    };
    for (const auto& [a, b, equal] : cases)
        EXPECT_EQ(equals_ignoring_case(a, b), equal) << a << " " << b;
}

} // namespace
} // namespace frameloft
