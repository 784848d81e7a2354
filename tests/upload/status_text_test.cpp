/*
 * Checks that status_text gives the code with its standard reason phrase, or "<unknown status
 * code>" for any code that has none.
 */
#include "upload/status_text.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(StatusText, StandardPhraseOrUnknown)
{
    // 299, 306 and 520 lie inside the known ranges but have no standard phrase.
    const std::pair<int, const char*> cases[] = {
        { 200, "200 OK" },
        { 203, "203 Non Authoritative Information" },
        { 300, "300 Multiple Choices" },
        { 401, "401 Unauthorized" },
        { 403, "403 Forbidden" },
        { 418, "418 I'm a teapot" },
        { 511, "511 Network Authentication Required" },
        { 520, "520 <unknown status code>" },
        { 299, "299 <unknown status code>" },
        { 306, "306 <unknown status code>" },
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(status_text(code), text);
}

} // namespace
} // namespace frameloft
