/*
 * Checks parse_version_answer against a table of raw reply bytes: surrounding whitespace is
 * trimmed, invalid UTF-8 is replaced, a trailing NUL is not trimmed, and blank or whitespace-only
 * input gives no answer.
 */
#include "ipc/version_answer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace frameloft {
namespace {

TEST(VersionAnswer, IsTrimmedUtf8AndEmptyMeansNoAnswer)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        { "1.4.0", "1.4.0" },
        { " 1.4.0\r\n", "1.4.0" },
        { "\t1.3.5 ", "1.3.5" },
        { "1.4.0\xff", "1.4.0\xef\xbf\xbd" }, // invalid UTF-8 becomes U+FFFD and no longer matches
        { std::string("1.4.0\0", 6), std::string("1.4.0\0", 6) },
        { "", std::nullopt },
        { " \r\n\t", std::nullopt },
    };
    // The bytes are streamed on failure so the failing case can be told apart.
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(parse_version_answer(bytes), expected) << bytes;
}

} // namespace
} // namespace frameloft
