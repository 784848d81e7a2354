#include "http/redirect.hpp"

#include <gtest/gtest.h>

namespace frameloft::http {
namespace {

Hop post_to(const char* url)
{
    return Hop { "POST", *parse_url(url), { { "Authorization", "Bearer k" }, { "Content-Type", "application/json" } },
        "{}", true };
}

TEST(Redirect, MethodAndBodyFollowTheStatus)
{
    struct Case {
        const char* method;
        int status;
        const char* next_method;
        bool keeps_body;
    };
    const Case cases[] = {
        { "POST", 301, "GET", false },
        { "POST", 302, "GET", false },
        { "POST", 303, "GET", false },
        { "POST", 307, "POST", true },
        { "POST", 308, "POST", true },
        { "PUT", 301, "PUT", true },
        { "PUT", 302, "PUT", true },
        { "PUT", 303, "GET", false },
        { "PUT", 307, "PUT", true },
        { "GET", 301, "GET", false },
        { "HEAD", 303, "HEAD", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
        Hop hop = post_to("http://h/a");
        hop.method = c.method;
        if (hop.method == "GET" || hop.method == "HEAD")
            hop.body.clear(), hop.has_body = false;
        const auto next = follow_redirect(hop, c.status, "/b", hop.url.origin());
        ASSERT_TRUE(next.ok()) << next.error().text();
        EXPECT_EQ(next->method, c.next_method);
        EXPECT_EQ(next->url.text(), "http://h/b");
        EXPECT_EQ(next->has_body, c.keeps_body);
        EXPECT_EQ(!next->body.empty(), c.keeps_body);
        EXPECT_EQ(find_header(next->headers, "Content-Type").has_value(), c.method == std::string(c.next_method));
    }
}

TEST(Redirect, AuthorizationStaysWithTheFirstOrigin)
{
    const Hop hop = post_to("http://h:81/a");
    const std::string origin = hop.url.origin();
    const std::pair<const char*, bool> cases[] = {
        { "/same", true },
        { "http://h:81/x", true },
        { "http://other:81/x", false },
        { "http://h:82/x", false },
        { "https://h:81/x", false },
    };
    for (const auto& [location, keeps] : cases) {
        SCOPED_TRACE(location);
        const auto next = follow_redirect(hop, 307, location, origin);
        ASSERT_TRUE(next.ok());
        EXPECT_EQ(find_header(next->headers, "Authorization").has_value(), keeps);
    }
    // Once gone, a hop back does not bring it back... but the value is gone from
    // the hop, so returning to the first origin cannot resend it.
    const auto away = follow_redirect(hop, 307, "http://other/x", origin);
    const auto back = follow_redirect(*away, 307, "http://h:81/y", origin);
    EXPECT_FALSE(find_header(back->headers, "Authorization").has_value());
}

TEST(Redirect, BadLocationIsAnError)
{
    EXPECT_FALSE(follow_redirect(post_to("http://h/"), 302, "ftp://x/", "http://h:80").ok());
}

} // namespace
} // namespace frameloft::http
