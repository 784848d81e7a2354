/*
 * Writes and reads config.toml's two string fields with toml++. After one scan by examine,
 * toml_string picks the plainest of TOML's four string forms that holds the value exactly,
 * escaping only where that form needs it. parse_config strips a UTF-8 byte order mark and parses
 * the text. It then maps api_endpoint and api_key, rejecting a missing key or one that is not a
 * string.
 */
#include "config/config_toml.hpp"

#include "common/utf.hpp"

#include <toml++/toml.h>

#include <cstdio>

namespace frameloft {
namespace {

// Tab and line feed are written as themselves or as their escapes; every other
// byte below 0x20 and DEL need an escape.
bool is_control(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && c != '\t' && c != '\n') || b == 0x7F;
}

// Flags for what a value holds that limits the choice of quoting. The triple flags mark three or
// more like quotes in a row, which would close a multi-line form.
struct Contents {
    bool control = false, backslash = false, double_quote = false, single_quote = false, line_feed = false;
    bool triple_double = false, triple_single = false;
};

Contents examine(std::string_view value)
{
    Contents c;
    int doubles = 0, singles = 0;
    for (char ch : value) {
        c.control |= is_control(ch);
        c.backslash |= ch == '\\';
        c.line_feed |= ch == '\n';
        // Quotes are counted in runs: e.g. a"""b sets triple_double, while a"b"c sets only
        // double_quote.
        doubles = ch == '"' ? doubles + 1 : 0;
        singles = ch == '\'' ? singles + 1 : 0;
        c.double_quote |= doubles > 0;
        c.single_quote |= singles > 0;
        c.triple_double |= doubles >= 3;
        c.triple_single |= singles >= 3;
    }
    return c;
}

// TOML drops a line feed right after an opening multi-line delimiter; one is
// put there for a value with line feeds, so that its own first line stays.
std::string quoted(std::string_view delimiter, std::string_view body, bool line_feed = false)
{
    std::string out(delimiter);
    if (line_feed)
        out.push_back('\n');
    out.append(body);
    out.append(delimiter);
    return out;
}

std::string tabs_escaped(std::string_view value)
{
    std::string out;
    for (char c : value) {
        if (c == '\t') {
            out.append("\\t");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string escaped(std::string_view value, bool multi_line_form)
{
    std::string out;
    int unescaped_doubles = 0;
    for (char c : value) {
        const bool is_quote = c == '"';
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += multi_line_form ? "\n" : "\\n";
            break;
        case '"':
            // In the multi-line form only a third quote in a row needs the escape.
            if (!multi_line_form || unescaped_doubles == 2) {
                out += "\\\"";
                unescaped_doubles = 0;
                continue;
            }
            out += c;
            break;
        default:
            if (is_control(c)) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += code;
            } else {
                out += c;
            }
        }
        // An escaped quote reaches continue and skips this line, leaving the run at 0. In the
        // multi-line form, four quotes in a row therefore come out as two plain, one escaped and
        // one plain.
        unescaped_doubles = is_quote ? unescaped_doubles + 1 : 0;
    }
    return out;
}

Result<std::string> string_field(const toml::table& root, std::string_view key)
{
    const toml::node* node = root.get(key);
    if (!node)
        return Error("missing field `" + std::string(key) + "`");
    // Both checks must pass, so only a TOML string is accepted; any other type gets the error
    // below, which names the type found.
    if (auto text = node->value<std::string>(); text && node->is_string())
        return *text;
    return Error("invalid type: " + std::string(toml::impl::node_type_friendly_names[static_cast<size_t>(node->type())])
        + ", expected a string for key `" + std::string(key) + "` of struct Config");
}

} // namespace

std::string toml_string(std::string_view value)
{
    const Contents c = examine(value);
    // Plain text takes the basic form, where only a tab is escaped. A value with a backslash but
    // no single quote, such as a Windows path, falls through to the literal form next.
    if (!c.control && !c.backslash && !c.double_quote && !c.line_feed)
        return quoted("\"", tabs_escaped(value));
    if (!c.control && !c.line_feed && !c.single_quote)
        return quoted("'", value);
    if (!c.control && !c.backslash && !c.triple_double)
        return quoted("\"\"\"", tabs_escaped(value), c.line_feed);
    if (!c.control && !c.triple_single)
        return quoted("'''", value, c.line_feed);
    // This is reached by a value with control bytes, or one with a run of three single quotes plus
    // either a backslash or a run of three double quotes. Full escaping holds any of these.
    if (c.line_feed)
        return quoted("\"\"\"", escaped(value, true), true);
    return quoted("\"", escaped(value, false));
}

Result<std::string> format_config(const Config& config)
{
    for (const auto* value : { &config.api_endpoint, &config.api_key }) {
        if (!is_valid_utf8(*value))
            return Error("a value is not valid UTF-8");
    }
    return "api_endpoint = " + toml_string(config.api_endpoint) + "\napi_key = " + toml_string(config.api_key) + "\n";
}

Result<Config> parse_config(std::string_view text)
{
    // Files saved by editors that add a UTF-8 byte order mark still load.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
        const auto& error = parsed.error();
        return Error(std::string(error.description()) + " at line " + std::to_string(error.source().begin.line)
            + ", column " + std::to_string(error.source().begin.column));
    }
    auto endpoint = string_field(parsed.table(), "api_endpoint");
    if (!endpoint)
        return std::move(endpoint).error();
    auto key = string_field(parsed.table(), "api_key");
    if (!key)
        return std::move(key).error();
    return Config { std::move(*endpoint), std::move(*key) };
}

} // namespace frameloft
