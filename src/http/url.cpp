/*
 * Parses absolute http and https URLs into scheme, host, port and request target, and resolves
 * Location values against them. parse_url lowers the scheme and host, drops the fragment and user
 * info, and fills the default port. It passes the target through encode_target and then
 * normalize_target, which removes dot segments. resolve_location reuses these steps, so a
 * redirected URL has the same form as a parsed one. origin() always writes the port, while text()
 * omits the default one.
 */
#include "http/url.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace frameloft::http {
namespace {

bool is_alpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The scheme's length when text starts with "scheme:", else 0.
size_t scheme_length(std::string_view text)
{
    if (text.empty() || !is_alpha(text[0]))
        return 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':')
            return i;
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

// Bytes that cannot stand on a request line are percent-encoded; "%" is kept
// as it is because the text may already be encoded.
std::string encode_target(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Spaces, control bytes, every byte of a non-ASCII character and some delimiters are
        // encoded: a space becomes "%20" and byte 0xC3 becomes "%C3".
        if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}') {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Removes "." and ".." segments from an absolute path.
std::string remove_dot_segments(std::string_view path)
{
    std::vector<std::string_view> segments;
    // Scanning starts after the leading '/'. Using <= lets a trailing '/' yield a final empty
    // segment, so "/a/" keeps its slash.
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        const bool last = end == path.size();
        // ".." pops a segment but never climbs above the root. As the last segment it leaves an
        // empty one so the path ends in '/': "/a/b/../c" gives "/a/c", and "/a/b/.." gives "/a/".
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
            if (last)
                segments.emplace_back();
        } else if (segment == ".") {
            if (last)
                segments.emplace_back();
        } else {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto segment : segments) {
        out += '/';
        out += segment;
    }
    return out.empty() ? "/" : out;
}

// Splits "path?query" and normalizes the path.
std::string normalize_target(std::string_view target)
{
    const size_t query = target.find('?');
    const std::string_view path = target.substr(0, query);
    // Only the path is normalized and the query is appended as it is; an empty path becomes "/".
    std::string out = remove_dot_segments(path.empty() ? "/" : path);
    if (query != std::string_view::npos)
        out += target.substr(query);
    return out;
}

Result<uint16_t> parse_port(std::string_view text, uint16_t fallback)
{
    if (text.empty())
        return fallback;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits up to 65535: "8080x" and "70000" fail, and an empty port gives
    // the scheme's default.
    if (error != std::errc() || end != text.data() + text.size() || value > 65535)
        return Error("invalid port number");
    return static_cast<uint16_t>(value);
}

} // namespace

std::string Url::origin() const
{
    return scheme + "://" + host + ":" + std::to_string(port);
}

std::string Url::text() const
{
    std::string out = scheme + "://" + host;
    if (port != (secure() ? 443 : 80))
        out.append(":").append(std::to_string(port));
    return out + target;
}

Result<Url> parse_url(std::string_view text)
{
    const size_t colon = scheme_length(text);
    if (colon == 0)
        return Error("relative URL without a base");
    Url url;
    url.scheme = ascii_lower(text.substr(0, colon));
    if (url.scheme != "http" && url.scheme != "https")
        return Error("URL scheme is not http or https: " + url.scheme);
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//"))
        return Error("URL has no host");
    rest.remove_prefix(2);

    // The authority ends at the first '/', '?' or '#', or at the end of the text.
    const size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authority_end);
    std::string_view target = rest.substr(authority_end);
    target = target.substr(0, target.find('#'));
    // User info up to the last '@' is discarded: "u:p@h:1" leaves "h:1".
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 host keeps its brackets, and a port is read only after "]:". "[::1]:8080"
    // gives host "[::1]" and port "8080".
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return Error("invalid IPv6 address in URL");
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            return Error("invalid URL host");
        if (!after.empty())
            port = after.substr(1);
    } else if (const size_t c = authority.rfind(':'); c != std::string_view::npos) {
        // Otherwise the last colon splits host from port; "host:" gives an empty port and thus the
        // default.
        host = authority.substr(0, c);
        port = authority.substr(c + 1);
    }
    if (host.empty())
        return Error("URL has an empty host");
    if (host.find_first_of(" \t\r\n<>\\^|%") != std::string_view::npos)
        return Error("invalid URL host");
    url.host = ascii_lower(host);
    auto parsed_port = parse_port(port, url.secure() ? 443 : 80);
    if (!parsed_port)
        return std::move(parsed_port).error();
    url.port = *parsed_port;
    // Encoding happens first, so dot segments are matched on the encoded text.
    url.target = normalize_target(encode_target(target));
    return url;
}

Result<Url> resolve_location(const Url& base, std::string_view location)
{
    // The Location's fragment is dropped before it is classified.
    location = location.substr(0, location.find('#'));
    if (scheme_length(location) != 0)
        return parse_url(location);
    // A scheme-relative "//host/x" takes the base's scheme and is parsed as absolute.
    if (location.starts_with("//"))
        return parse_url(base.scheme + ":" + std::string(location));
    Url url = base;
    // An empty Location, or one that was only a fragment, yields the base URL unchanged.
    if (location.empty())
        return url;
    if (location.starts_with('/')) {
        url.target = normalize_target(encode_target(location));
    } else if (location.starts_with('?')) {
        // A query-only Location keeps the base path and replaces its query, without normalizing.
        url.target = base.target.substr(0, base.target.find('?')) + encode_target(location);
    } else {
        const std::string path = base.target.substr(0, base.target.find('?'));
        // A relative path replaces everything after the base path's last '/': base "/a/b?q" with
        // "c" gives "/a/c".
        url.target = normalize_target(path.substr(0, path.rfind('/') + 1) + encode_target(location));
    }
    return url;
}

} // namespace frameloft::http
