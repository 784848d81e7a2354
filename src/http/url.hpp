#pragma once

#include "common/error.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace frameloft::http {

// An absolute http or https URL, split as a request needs it.
struct Url {
    std::string scheme; // "http" or "https"
    std::string host; // lower case; an IPv6 address keeps its brackets
    uint16_t port = 0; // the scheme's default when none was written
    std::string target; // path and query, percent-encoded where needed; at least "/"

    bool secure() const { return scheme == "https"; }
    // "scheme://host:port": two URLs of the same origin may share credentials.
    std::string origin() const;
    std::string text() const;
};

// Splits an absolute URL; the fragment is dropped and user information is not
// kept (credentials in URLs are not used).
[[nodiscard]] Result<Url> parse_url(std::string_view text);

// The URL a Location header names, resolved against the URL that sent it.
[[nodiscard]] Result<Url> resolve_location(const Url& base, std::string_view location);

} // namespace frameloft::http
