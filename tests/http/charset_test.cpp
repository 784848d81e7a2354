/*
 * Tests the two charset helpers: content_type_charset picks the charset parameter out of a
 * Content-Type value, and decode_text turns a body's bytes into UTF-8, going by a byte order mark
 * first, then by that label, and reading UTF-8 when there is neither.
 */
#include "http/charset.hpp"

#include <gtest/gtest.h>

namespace frameloft::http {
namespace {

TEST(Charset, ReadsTheCharsetParameter)
{
    // Parameter names match in any case, quotes and surrounding spaces are dropped, the value
    // comes back lower-cased, and a parameter without "=" gives nullopt.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "text/html", std::nullopt },
        { "text/html; charset=UTF-8", "utf-8" },
        { "text/html;Charset=\"ISO-8859-1\"", "iso-8859-1" },
        { "text/plain; format=flowed; charset = us-ascii ", "us-ascii" },
        { "text/plain; charset", std::nullopt },
    };
    for (const auto& [content_type, charset] : cases) {
        SCOPED_TRACE(content_type);
        EXPECT_EQ(content_type_charset(content_type), charset);
    }
}

TEST(Charset, DecodesBodiesToUtf8)
{
    struct Case {
        std::string bytes;
        std::optional<std::string_view> content_type;
        std::string text;
    };
    // With no label or an unknown one the bytes are read as UTF-8 and invalid bytes are replaced;
    // a leading UTF-8 mark is dropped; the us-ascii row expects \xE9 to come out as in the
    // ISO-8859-1 rows, and an empty body stays empty.
    const Case cases[] = {
        { "caf\xC3\xA9", std::nullopt, "caf\xC3\xA9" },
        { "caf\xC3\xA9", "application/json", "caf\xC3\xA9" },
        { "caf\xE9", std::nullopt, "caf\xEF\xBF\xBD" },
        { "\xEF\xBB\xBFok", "text/plain; charset=utf-8", "ok" },
        { "caf\xE9", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9" },
        { "\x80 \x9F", "text/plain; charset=windows-1252", "\xE2\x82\xAC \xC5\xB8" },
        { "\x81", "text/plain; charset=latin1", "\xC2\x81" },
        { "a\xE9", "text/plain; charset=us-ascii", "a\xC3\xA9" },
        { "caf\xC3\xA9", "text/plain; charset=x-unknown", "caf\xC3\xA9" },
        { "", "text/plain; charset=iso-8859-1", "" },
        { "caf\xE9", "text/plain; charset=iso_8859-1:1987", "caf\xC3\xA9" },
        // A byte order mark names the encoding whatever the header says.
        { "\xEF\xBB\xBF"
          "caf\xC3\xA9",
            "text/plain; charset=iso-8859-1", "caf\xC3\xA9" },
        { std::string("\xFF\xFE"
                      "o\0k\0\xE9\0",
              8),
            std::nullopt, "ok\xC3\xA9" },
        { std::string("\xFE\xFF\0o\0k\0\xE9", 8), "text/plain; charset=utf-8", "ok\xC3\xA9" },
        // UTF-16 by label, little-endian unless named big-endian; an odd last
        // byte and an unpaired surrogate are undecodable.
        { std::string("o\0k\0", 4), "text/plain; charset=utf-16", "ok" },
        { std::string("o\0k\0", 4), "text/plain; charset=UTF-16LE", "ok" },
        { std::string("\0o\0k", 4), "text/plain; charset=utf-16be", "ok" },
        { std::string("o\0k", 3), "text/plain; charset=utf-16le", "o\xEF\xBF\xBD" },
        { std::string("\x00\xD8o\0", 4), "text/plain; charset=utf-16le", "\xEF\xBF\xBDo" },
    };
    // SCOPED_TRACE tags each failure with the case's content type, or "(none)".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content_type.value_or("(none)"));
        EXPECT_EQ(decode_text(c.bytes, c.content_type), c.text);
    }
}

} // namespace
} // namespace frameloft::http
