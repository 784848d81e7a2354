#include "http/winhttp_error.hpp"

#include "common/win_error.hpp"

#include <winhttp.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

namespace frameloft::http {
namespace {

TEST(WinHttpError, NamesTheReasonBeforeTheCode)
{
    struct Case {
        DWORD code;
        const char* reason_says; // a part of the reason, or none
    };
    const Case cases[] = {
        { ERROR_WINHTTP_TIMEOUT, "timed out" },
        { WSAETIMEDOUT, "timed out" },
        { ERROR_WINHTTP_CANNOT_CONNECT, nullptr },
        { ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, nullptr },
        { ERROR_WINHTTP_SECURE_FAILURE, nullptr },
        { ERROR_WINHTTP_AUTODETECTION_FAILED, nullptr },
        { ERROR_NOT_ENOUGH_MEMORY, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string text = winhttp_error("error sending request", c.code).text();
        const std::string head = "error sending request: ";
        const std::string tail = " (os error " + std::to_string(c.code) + ")";
        ASSERT_TRUE(text.starts_with(head) && text.ends_with(tail)) << text;
        const std::string reason = text.substr(head.size(), text.size() - head.size() - tail.size());
        EXPECT_FALSE(reason.empty()) << text;
        EXPECT_NE(reason.front(), '(') << text;
        if (c.reason_says) {
            EXPECT_NE(reason.find(c.reason_says), std::string::npos) << text;
        }
        // Where the system has a text (winhttp.dll's on Windows), it is the one shown.
        if (const auto system = system_message(c.code)) {
            EXPECT_EQ(reason, *system);
        }
    }
}

} // namespace
} // namespace frameloft::http
