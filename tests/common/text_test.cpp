#include "common/text.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace frameloft
