#include "http/url.hpp"

#include <gtest/gtest.h>

namespace frameloft::http {
namespace {

TEST(Url, SplitsAbsoluteUrls)
{
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        uint16_t port;
        const char* target;
    };
    const Case cases[] = {
        { "https://API.Example.com/api/upload", "https", "api.example.com", 443, "/api/upload" },
        { "http://127.0.0.1:8080", "http", "127.0.0.1", 8080, "/" },
        { "HTTP://h:80/a?b=c%2F#frag", "http", "h", 80, "/a?b=c%2F" },
        { "http://user:secret@h/x", "http", "h", 80, "/x" },
        { "http://[::1]:81/x", "http", "[::1]", 81, "/x" },
        { "http://h/a b/ü", "http", "h", 80, "/a%20b/%C3%BC" },
        { "http://h/a/./b/../c", "http", "h", 80, "/a/c" },
        { "http://h?q", "http", "h", 80, "/?q" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = parse_url(c.text);
        ASSERT_TRUE(url.ok()) << url.error().text();
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->target, c.target);
    }
}

TEST(Url, RejectsWhatIsNoAbsoluteHttpUrl)
{
    for (const char* text : { "", "/upload", "upload", "ftp://h/x", "http:/h", "http://", "http://:80/",
             "http://h:99999/", "http://h:8a/", "mailto:x@y", "http://[::1/x" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_url(text).ok());
    }
}

TEST(Url, ResolvesLocations)
{
    const auto base = parse_url("http://h:81/a/b?q=1");
    ASSERT_TRUE(base.ok());
    const std::pair<const char*, const char*> cases[] = {
        { "https://other/x", "https://other/x" },
        { "//other:82/y", "http://other:82/y" },
        { "/z?k", "http://h:81/z?k" },
        { "c", "http://h:81/a/c" },
        { "../d", "http://h:81/d" },
        { "?r=2", "http://h:81/a/b?r=2" },
        { "", "http://h:81/a/b?q=1" },
        { "#frag", "http://h:81/a/b?q=1" },
    };
    for (const auto& [location, expected] : cases) {
        SCOPED_TRACE(location);
        const auto url = resolve_location(*base, location);
        ASSERT_TRUE(url.ok()) << url.error().text();
        EXPECT_EQ(url->text(), expected);
    }
}

TEST(Url, OriginIncludesSchemeHostAndPort)
{
    EXPECT_EQ(parse_url("https://h/x")->origin(), "https://h:443");
    EXPECT_NE(parse_url("http://h:1/")->origin(), parse_url("http://h:2/")->origin());
    EXPECT_NE(parse_url("http://h/")->origin(), parse_url("https://h/")->origin());
}

} // namespace
} // namespace frameloft::http
