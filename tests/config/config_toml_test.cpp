#include "config/config_toml.hpp"

#include <toml++/toml.h>

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(ConfigToml, DefaultRecordIsTwoLinesNamingTheConfiguredHost)
{
    auto text = format_config(default_config());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "api_endpoint = \"https://" CONFIGURED_SERVICE_HOST "/api\"\napi_key = \"\"\n");
}

TEST(ConfigToml, ADefaultBuildWritesTheReservedExampleHost)
{
    if (std::string_view(CONFIGURED_SERVICE_HOST) != "frameloft.example")
        GTEST_SKIP() << "built for the host " CONFIGURED_SERVICE_HOST;
    auto text = format_config(default_config());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "api_endpoint = \"https://frameloft.example/api\"\napi_key = \"\"\n");
}

struct FormCase {
    const char* name;
    std::string value;
    std::string written;
};

TEST(ConfigToml, EachValueTakesThePlainestStringFormThatHoldsIt)
{
    const FormCase cases[] = {
        { "basic", "abc 'x' \xc3\xa9", "\"abc 'x' \xc3\xa9\"" },
        { "basic with tab", "a\tb", "\"a\\tb\"" },
        { "empty", "", "\"\"" },
        { "literal for backslash", "C:\\key", "'C:\\key'" },
        { "literal for double quote", "say \"hi\"", "'say \"hi\"'" },
        { "multi-line basic for both quotes", "it's \"x\"", "\"\"\"it's \"x\"\"\"\"" },
        { "multi-line basic for line feed", "a\n\tb", "\"\"\"\na\n\\tb\"\"\"" },
        { "multi-line basic ending in two quotes", "'\"\"", "\"\"\"'\"\"\"\"\"" },
        { "multi-line literal", "a\\b\nc", "'''\na\\b\nc'''" },
        { "multi-line literal for three quotes", "\"\"\"'", "'''\"\"\"''''" },
        { "escaped basic for carriage return", "a\rb", "\"a\\rb\"" },
        { "escaped basic", "\b\f\x01\x7f\\\"", "\"\\b\\f\\u0001\\u007F\\\\\\\"\"" },
        { "escaped multi-line", "\r\n\"\"\"\\", "\"\"\"\n\\r\n\"\"\\\"\\\\\"\"\"" },
    };
    for (const auto& c : cases) {
        const std::string written = toml_string(c.value);
        EXPECT_EQ(written, c.written) << c.name;
        toml::parse_result doc = toml::parse("k = " + written + "\n");
        ASSERT_TRUE(doc) << c.name << ": " << doc.error().description();
        EXPECT_EQ(doc.table()["k"].value<std::string>(), c.value) << c.name;

        auto round = parse_config(*format_config(Config { c.value, c.value }));
        ASSERT_TRUE(round) << c.name;
        EXPECT_EQ(round->api_key, c.value) << c.name;
    }
}

struct ParseCase {
    const char* name;
    std::string text;
    std::optional<Config> expected; // nullopt: an error
};

TEST(ConfigToml, OnlyTheTwoRootStringsCount)
{
    const ParseCase cases[] = {
        { "plain", "api_endpoint = \"https://h/api\"\napi_key = \"k\"\n", Config { "https://h/api", "k" } },
        { "comments, other keys and tables",
            "# template\nother = 5\napi_key = 'k'\n\"api_endpoint\" = \"\"\"e\"\"\"\n[t]\napi_key = 1\n",
            Config { "e", "k" } },
        { "byte-order mark",
            "\xEF\xBB\xBF"
            "api_endpoint = \"e\"\napi_key = \"\"\n",
            Config { "e", "" } },
        { "key as number", "api_endpoint = \"e\"\napi_key = 5\n", std::nullopt },
        { "missing endpoint", "api_key = \"k\"\n", std::nullopt },
        { "key only under a table", "api_endpoint = \"e\"\n[t]\napi_key = \"k\"\n", std::nullopt },
        { "key twice", "api_endpoint = \"e\"\napi_key = \"k\"\napi_key = \"k\"\n", std::nullopt },
        { "upper-case key", "api_endpoint = \"e\"\nAPI_KEY = \"k\"\n", std::nullopt },
        { "bad syntax", "api_endpoint = \n", std::nullopt },
    };
    for (const auto& c : cases) {
        auto parsed = parse_config(c.text);
        ASSERT_EQ(parsed.ok(), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(parsed->api_endpoint, c.expected->api_endpoint) << c.name;
            EXPECT_EQ(parsed->api_key, c.expected->api_key) << c.name;
        }
    }
}

} // namespace
} // namespace frameloft
