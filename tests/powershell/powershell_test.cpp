#include "common/utf.hpp"
#include "powershell/powershell_quote.hpp"
#include "powershell/run_powershell.hpp"
#include "support/scoped_variable.hpp"
#include "support/stand_in_log.hpp"
#include "support/temp_folder.hpp"
#include "support/tool_stand_ins.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace frameloft {
namespace {

using testing::ScopedVariable;
using testing::stand_in_runs;
using testing::TempFolder;

struct QuoteCase {
    std::string text;
    std::string quoted;
};

TEST(QuoteForPowershell, DoublesEverySingleQuoteAndNothingElse)
{
    const QuoteCase cases[] = {
        { "", "" },
        { "C:\\Users\\ann\\Desktop", "C:\\Users\\ann\\Desktop" },
        { "O'Brien", "O''Brien" },
        { "''", "''''" },
        { "'", "''" },
        { "a\"b $x `n ;", "a\"b $x `n ;" },
        { "C:\\Users\\d'Arcy\\x'", "C:\\Users\\d''Arcy\\x''" },
        // PowerShell also ends a literal at the typographic single quotes.
        { "O\xE2\x80\x99"
          "Brien",
            "O\xE2\x80\x99\xE2\x80\x99"
            "Brien" },
        { "\xE2\x80\x98x\xE2\x80\x9A\xE2\x80\x9B",
            "\xE2\x80\x98\xE2\x80\x98x\xE2\x80\x9A\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B" },
        { "Zo\xC3\xAB \xE2\x80\x9C\xE2\x80\x9D", "Zo\xC3\xAB \xE2\x80\x9C\xE2\x80\x9D" },
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(quote_for_powershell(c.text), c.quoted) << c.text;
}

const std::vector<std::string> SCRIPTS = {
    "Get-Date",
    "Write-Output \"a b\"",
    "$s = 'x'; $s.Save();",
    "C:\\dir\\\" tail",
    "C:\\path with blanks\\",
    "ends with two\\\\",
    "tab\there",
    "\"",
    "Zo\xC3\xAB \xE2\x80\x99 \xE4\xB8\xAD",
};

// PowerShell is a stand-in in a tool folder of its own.
class RunPowershell : public ::testing::Test {
protected:
    testing::StandInTools tools_;
    TempFolder folder_;
    std::string log_ = folder_ / "powershell.log";
    ScopedVariable log_variable_ { L"FRAMELOFT_STAND_IN_LOG", to_wide(log_) };
};

TEST_F(RunPowershell, HandsTheScriptOverAsOneUnchangedArgument)
{
    for (const std::string& script : SCRIPTS)
        run_powershell(script);

    // run_powershell waits for the end, so every run has logged by now.
    const auto runs = stand_in_runs(log_);
    ASSERT_EQ(runs.size(), SCRIPTS.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(
            runs[i].arguments, (std::vector<std::string> { "-NoProfile", "-NonInteractive", "-Command", SCRIPTS[i] }));
        EXPECT_TRUE(runs[i].command_line.starts_with("powershell -NoProfile -NonInteractive -Command "))
            << runs[i].command_line;
        EXPECT_EQ(runs[i].standard_input, "");
    }
    EXPECT_EQ(runs[1].command_line, "powershell -NoProfile -NonInteractive -Command \"Write-Output \\\"a b\\\"\"");
}

TEST_F(RunPowershell, GoesOnAfterAFailingScript)
{
    const ScopedVariable exit_code(L"FRAMELOFT_STAND_IN_EXIT", L"7");
    run_powershell("exit 7");
    run_powershell("exit 7");
    EXPECT_EQ(stand_in_runs(log_).size(), 2u);
}

} // namespace
} // namespace frameloft
