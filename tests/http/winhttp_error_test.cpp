#include "http/winhttp_error.hpp"

#include "common/win_error.hpp"

#include <winhttp.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace frameloft::http {
namespace {

// The texts of WinHTTP's codes come from a DLL built for the test (Wine's
// winhttp.dll has no message table): it holds texts for the codes 5, 12000,
// 12001, 12002, 12999 and 13000 only.
class WithTestMessageTable : public ::testing::Test {
protected:
    void SetUp() override { use_winhttp_message_dll(WINHTTP_TEST_MESSAGES); }
    void TearDown() override { use_winhttp_message_dll(std::nullopt); }
};

TEST_F(WithTestMessageTable, OnlyWinHttpsCodesTakeTheirTextFromItsDll)
{
    const auto access_denied = system_message(ERROR_ACCESS_DENIED);
    ASSERT_TRUE(access_denied) << "the system has no text for code 5";
    const struct {
        DWORD code;
        std::optional<std::string> text;
    } cases[] = {
        { 12001, "First WinHTTP text of the test table." },
        { ERROR_WINHTTP_TIMEOUT, "Time-out text of the test table." },
        { 12999, "Last WinHTTP text of the test table." },
        // The DLL has no text for these WinHTTP codes, and the system's table is not asked.
        { ERROR_WINHTTP_CANNOT_CONNECT, std::nullopt },
        { 12998, std::nullopt },
        // The codes outside the block take the system's text, or none, even where the DLL has one.
        { 12000, std::nullopt },
        { 13000, std::nullopt },
        { ERROR_ACCESS_DENIED, access_denied },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(system_message(c.code), c.text);
    }
}

TEST_F(WithTestMessageTable, TheReasonIsTheTablesTextOrOursNeverTheCodeAlone)
{
    const struct {
        DWORD code;
        std::string reason;
    } cases[] = {
        // The table's text wins over ours.
        { ERROR_WINHTTP_TIMEOUT, "Time-out text of the test table." },
        { 12001, "First WinHTTP text of the test table." },
        // No text anywhere: ours.
        { ERROR_WINHTTP_CANNOT_CONNECT, "connection refused or unreachable" },
        { ERROR_WINHTTP_SECURE_FAILURE, "TLS certificate or connection failure" },
        { ERROR_WINHTTP_NAME_NOT_RESOLVED, "host name could not be resolved" },
        { ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, "WinHTTP error" },
        { 12998, "WinHTTP error" },
        // Outside the block, the system's text wins over the table's.
        { ERROR_ACCESS_DENIED, system_message(ERROR_ACCESS_DENIED).value_or("") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(winhttp_error("error sending request", c.code).text(),
            "error sending request: " + c.reason + " (os error " + std::to_string(c.code) + ")");
    }
}

TEST(WinHttpError, ASocketTimeOutReadsAsATimeOut)
{
    // Wine passes it through as it is; the system's table may or may not hold a text for it.
    const std::string text = winhttp_error("error sending request", WSAETIMEDOUT).text();
    const std::string head = "error sending request: ";
    const std::string tail = " (os error 10060)";
    ASSERT_TRUE(text.starts_with(head) && text.ends_with(tail)) << text;
    const std::string reason = text.substr(head.size(), text.size() - head.size() - tail.size());
    EXPECT_EQ(reason, system_message(WSAETIMEDOUT).value_or("operation timed out"));
}

} // namespace
} // namespace frameloft::http
