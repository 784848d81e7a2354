#include "http/request_head.hpp"

#include <gtest/gtest.h>

namespace frameloft::http {
namespace {

TEST(RequestHead, HeaderValuesCannotCarryLineBreaks)
{
    const std::pair<Header, bool> cases[] = {
        { { "Authorization", "Bearer key with spaces\tand tab" }, true },
        { { "Authorization", "Bearer k\r\nX-Injected: 1" }, false },
        { { "Authorization", "Bearer k\n" }, false },
        { { "Authorization", std::string("Bearer \0k", 9) }, false },
        { { "Authorization", "Bearer \x7F" }, false },
        { { "Authorization", "Bearer caf\xC3\xA9" }, true },
        { { "Bad Name", "v" }, false },
        { { "", "v" }, false },
    };
    for (const auto& [header, valid] : cases) {
        SCOPED_TRACE(header.name + ": " + header.value);
        EXPECT_EQ(check_header(header).ok(), valid);
    }
}

TEST(RequestHead, AddsAcceptAndContentLength)
{
    const auto post = outgoing_headers({ { "Content-Type", "application/json" }, { "content-length", "99" } }, true, 0);
    ASSERT_EQ(post.size(), 3u);
    EXPECT_EQ(post[0].name, "Accept");
    EXPECT_EQ(post[0].value, "*/*");
    EXPECT_EQ(post[2].name, "Content-Length");
    EXPECT_EQ(post[2].value, "0");
    const auto get = outgoing_headers({ { "accept", "text/html" } }, false, 0);
    ASSERT_EQ(get.size(), 1u);
    EXPECT_EQ(get[0].value, "text/html");
    EXPECT_TRUE(method_has_body("PUT", 0));
    EXPECT_FALSE(method_has_body("GET", 0));
}

TEST(RequestHead, ParsesReplyHeaderLines)
{
    const auto headers = parse_header_lines("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=latin1\r\n"
                                            "X-Empty:\r\nbroken line\r\nLocation:  /x \r\n\r\n");
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(find_header(headers, "content-type"), "text/plain; charset=latin1");
    EXPECT_EQ(find_header(headers, "x-empty"), "");
    EXPECT_EQ(find_header(headers, "LOCATION"), "/x");
}

} // namespace
} // namespace frameloft::http
