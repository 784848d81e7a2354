#include "http/proxy_config.hpp"

#include <gtest/gtest.h>

#include <map>

namespace frameloft::http {
namespace {

EnvironmentLookup environment(std::map<std::string, std::string, std::less<>> variables)
{
    return [variables](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    };
}

TEST(ProxyConfig, PicksTheVariableForTheScheme)
{
    struct Case {
        std::map<std::string, std::string, std::less<>> variables;
        const char* url;
        EnvironmentProxy::Kind kind;
        const char* server;
    };
    const Case cases[] = {
        { {}, "http://h/", EnvironmentProxy::unset, "" },
        { { { "HTTP_PROXY", "http://p:3128" } }, "http://h/", EnvironmentProxy::proxy, "p:3128" },
        { { { "http_proxy", "p:1" } }, "http://h/", EnvironmentProxy::proxy, "p:1" },
        { { { "HTTP_PROXY", "http://p:3128" } }, "https://h/", EnvironmentProxy::unset, "" },
        { { { "HTTPS_PROXY", "http://s:8" }, { "HTTP_PROXY", "http://p:9" } }, "https://h/", EnvironmentProxy::proxy,
            "s:8" },
        { { { "https_proxy", "s:8" } }, "https://h/", EnvironmentProxy::proxy, "s:8" },
        { { { "ALL_PROXY", "http://a:7/" } }, "https://h/", EnvironmentProxy::proxy, "a:7" },
        { { { "all_proxy", "a" }, { "HTTP_PROXY", "p:2" } }, "http://h/", EnvironmentProxy::proxy, "p:2" },
        { { { "HTTP_PROXY", "http://user:pw@p" } }, "http://h/", EnvironmentProxy::proxy, "p:80" },
        { { { "HTTP_PROXY", "  " } }, "http://h/", EnvironmentProxy::unset, "" },
        { { { "HTTP_PROXY", "p:1" }, { "NO_PROXY", "h" } }, "http://h/", EnvironmentProxy::direct, "" },
        { { { "HTTP_PROXY", "p:1" }, { "no_proxy", "other, .h" } }, "http://x.h/", EnvironmentProxy::direct, "" },
        { { { "HTTP_PROXY", "p:1" }, { "NO_PROXY", "xh" } }, "http://h/", EnvironmentProxy::proxy, "p:1" },
        { { { "NO_PROXY", "*" } }, "http://h/", EnvironmentProxy::direct, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto proxy = proxy_from_environment(*parse_url(c.url), environment(c.variables));
        ASSERT_TRUE(proxy.ok()) << proxy.error().text();
        EXPECT_EQ(proxy->kind, c.kind);
        EXPECT_EQ(proxy->server, c.server);
    }
}

TEST(ProxyConfig, RefusesProxiesItCannotSpeakTo)
{
    for (const char* value : { "socks5://p:1080", "https://p:443", "http://p:99999" }) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(proxy_from_environment(*parse_url("http://h/"), environment({ { "HTTP_PROXY", value } })).ok());
    }
}

TEST(ProxyConfig, NoProxyMatching)
{
    struct Case {
        const char* no_proxy;
        const char* host;
        bool matches;
    };
    const Case cases[] = {
        { "example.com", "example.com", true },
        { "example.com", "api.example.com", true },
        { "example.com", "badexample.com", false },
        { ".example.com", "example.com", true },
        { "*.example.com", "a.b.example.com", true },
        { "EXAMPLE.com:443", "example.COM", true },
        { "a, b ,c", "b", true },
        { "*", "anything", true },
        { "127.0.0.1", "127.0.0.1", true },
        { "127.0.0.1", "127.0.0.2", false },
        { "127.0.0.0/8", "127.9.8.7", true },
        { "10.0.0.0/8", "127.0.0.1", false },
        { "::1", "[::1]", true },
        { "", "h", false },
        { ",", "h", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.no_proxy) + " / " + c.host);
        EXPECT_EQ(no_proxy_matches(c.no_proxy, c.host), c.matches);
    }
}

} // namespace
} // namespace frameloft::http
