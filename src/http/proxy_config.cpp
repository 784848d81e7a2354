/*
 * Decides from environment variables, read through a lookup callback, whether a URL goes through a
 * proxy, goes direct, or is left unset. proxy_from_environment checks the NO_PROXY list against
 * the URL's host first. no_proxy_matches splits that list on commas and tests each entry with
 * entry_matches. If the host is not exempt, the scheme's own proxy variable or the all-proxy one
 * is turned into "host:port" by proxy_server. Values are trimmed, and one that is only white space
 * counts as unset.
 */
#include "http/proxy_config.hpp"

#include "common/text.hpp"

#include <charconv>
#include <cstdint>

namespace frameloft::http {
namespace {

// The lower-case name is tried first; a blank value falls through to the upper-case one, so
// no_proxy=" " with NO_PROXY="a.com" yields "a.com".
std::optional<std::string> first_set(const EnvironmentLookup& lookup, std::string_view lower, std::string_view upper)
{
    for (const auto name : { lower, upper }) {
        if (auto value = lookup(name)) {
            const std::string_view trimmed = trim_white_space(*value);
            if (!trimmed.empty())
                return std::string(trimmed);
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> parse_ipv4(std::string_view text)
{
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end == text.data() || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
        text.remove_prefix(end - text.data());
        if (part < 3) {
            if (!text.starts_with('.'))
                return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty())
        return std::nullopt;
    return address;
}

bool ipv4_range_matches(std::string_view range, std::string_view host)
{
    const size_t slash = range.find('/');
    // Without a slash, substr(0, npos) takes the whole entry, so a plain address compares all 32
    // bits.
    const auto network = parse_ipv4(range.substr(0, slash));
    const auto address = parse_ipv4(host);
    if (!network || !address)
        return false;
    unsigned bits = 32;
    if (slash != std::string_view::npos) {
        const std::string_view text = range.substr(slash + 1);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits);
        if (error != std::errc() || end != text.data() + text.size() || bits > 32)
            return false;
    }
    const uint32_t mask = bits == 0 ? 0 : ~uint32_t { 0 } << (32 - bits);
    return (*network & mask) == (*address & mask);
}

// An entry without its ":port" (an IPv6 address in brackets keeps its colons).
std::string_view without_port(std::string_view entry)
{
    // An unclosed bracket makes find return npos, and npos + 1 wraps to 0, so the result is empty
    // and matches nothing.
    if (entry.starts_with('['))
        return entry.substr(0, entry.find(']') + 1);
    const size_t colon = entry.find(':');
    // Only a single colon is taken as a port separator, so a bare IPv6 address such as "::1" stays
    // whole.
    if (colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos)
        return entry.substr(0, colon);
    return entry;
}

bool entry_matches(std::string entry, std::string_view host)
{
    if (entry == "*")
        return true;
    // An entry with a slash or a full IPv4 address is compared only as an address range, so a host
    // name never matches it.
    if (entry.find('/') != std::string::npos || parse_ipv4(entry))
        return ipv4_range_matches(entry, host);
    // "*.a.com" becomes ".a.com" and then "a.com"; a lone "." ends up empty.
    if (entry.starts_with("*."))
        entry.erase(0, 1);
    if (entry.starts_with('.'))
        entry.erase(0, 1);
    if (entry.empty())
        return false;
    if (host == entry)
        return true;
    // A bare IPv6 entry such as "::1" matches the bracketed form "[::1]" that Url keeps as the
    // host.
    if (host == "[" + entry + "]")
        return true;
    // The suffix must start at a label boundary: "a.com" matches "x.a.com" but not "bada.com".
    return host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
}

} // namespace

Result<std::string> proxy_server(std::string_view value)
{
    if (const size_t scheme_end = value.find("://"); scheme_end != std::string_view::npos) {
        const std::string scheme = ascii_lower(value.substr(0, scheme_end));
        if (scheme != "http")
            return Error("proxy scheme not supported: " + scheme);
        value.remove_prefix(scheme_end + 3);
    }
    value = value.substr(0, value.find_first_of("/?#"));
    if (const size_t at = value.rfind('@'); at != std::string_view::npos)
        value.remove_prefix(at + 1);
    auto url = parse_url("http://" + std::string(value));
    if (!url)
        return std::move(url).error().context("invalid proxy address");
    return url->host + ":" + std::to_string(url->port);
}

bool no_proxy_matches(std::string_view no_proxy, std::string_view host)
{
    const std::string lower_host = ascii_lower(host);
    while (!no_proxy.empty()) {
        const size_t comma = no_proxy.find(',');
        const std::string_view entry = trim_white_space(no_proxy.substr(0, comma));
        // The host is lowered once; each entry is lowered with its port removed. Empty entries
        // between commas are skipped.
        if (!entry.empty() && entry_matches(ascii_lower(without_port(entry)), lower_host))
            return true;
        if (comma == std::string_view::npos)
            break;
        no_proxy.remove_prefix(comma + 1);
    }
    return false;
}

Result<EnvironmentProxy> proxy_from_environment(const Url& url, const EnvironmentLookup& lookup)
{
    // NO_PROXY is checked before any proxy variable, so a listed host is direct even when a proxy
    // is set.
    if (const auto no_proxy = first_set(lookup, "no_proxy", "NO_PROXY");
        no_proxy && no_proxy_matches(*no_proxy, url.host))
        return EnvironmentProxy { EnvironmentProxy::direct, {} };
    auto value = url.secure() ? first_set(lookup, "https_proxy", "HTTPS_PROXY")
                              : first_set(lookup, "http_proxy", "HTTP_PROXY");
    if (!value)
        value = first_set(lookup, "all_proxy", "ALL_PROXY");
    if (!value)
        return EnvironmentProxy {};
    auto server = proxy_server(*value);
    if (!server)
        return std::move(server).error();
    return EnvironmentProxy { EnvironmentProxy::proxy, std::move(*server) };
}

} // namespace frameloft::http
