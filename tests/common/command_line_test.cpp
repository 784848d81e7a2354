#include "common/command_line.hpp"

#include "common/utf.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace frameloft {
namespace {

struct QuoteCase {
    const char* argument;
    const char* quoted;
};

class QuoteArgument : public testing::TestWithParam<QuoteCase> { };

TEST_P(QuoteArgument, WritesTheArgumentSoThatItReadsBackUnchanged)
{
    const QuoteCase& c = GetParam();
    EXPECT_EQ(quote_argument(c.argument), c.quoted);

    // The system's own parser is the judge.
    const std::wstring line = to_wide("prog.exe " + quote_argument(c.argument));
    int count = 0;
    LPWSTR* parts = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(to_utf8(parts[1]), c.argument);
    LocalFree(parts);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuoteArgument,
    testing::Values(QuoteCase { "plain", "plain" }, QuoteCase { "", "\"\"" },
        QuoteCase { "C:\\Program Files\\x.exe", "\"C:\\Program Files\\x.exe\"" },
        QuoteCase { "say \"hi\"", "\"say \\\"hi\\\"\"" }, QuoteCase { "a\\\"b", "\"a\\\\\\\"b\"" },
        QuoteCase { "C:\\with space\\", "\"C:\\with space\\\\\"" }, QuoteCase { "no\\space\\", "no\\space\\" },
        QuoteCase { "tab\there", "\"tab\there\"" }, QuoteCase { "\"", "\"\\\"\"" }));

TEST(JoinCommandLine, QuotesTheProgramAndEachArgument)
{
    EXPECT_EQ(join_command_line("cmd", { "/c", "start", "", "/b" }), "cmd /c start \"\" /b");
    EXPECT_EQ(join_command_line("C:\\a b\\p.exe", { "x y" }), "\"C:\\a b\\p.exe\" \"x y\"");
}

} // namespace
} // namespace frameloft
