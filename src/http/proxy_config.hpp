#pragma once

#include "common/error.hpp"
#include "http/url.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace frameloft::http {

// Reads one environment variable; nullopt when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// What the environment says about the proxy for one URL.
struct EnvironmentProxy {
    enum Kind { unset, direct, proxy } kind = unset;
    std::string server; // "host:port" for WinHTTP when kind is proxy
};

// HTTP_PROXY (http URLs) or HTTPS_PROXY (https URLs), else ALL_PROXY, each in
// lower case first and then upper case; NO_PROXY (either case) exempts hosts.
// A host that NO_PROXY names goes direct even where the user's Internet
// Settings name a proxy. A proxy that WinHTTP cannot speak to (socks, https) is an error rather than
// a silent direct connection.
[[nodiscard]] Result<EnvironmentProxy> proxy_from_environment(const Url& url, const EnvironmentLookup& lookup);

// A proxy URL or "host[:port]" as WinHTTP's "host:port".
[[nodiscard]] Result<std::string> proxy_server(std::string_view value);

// NO_PROXY matching: "*" matches every host; an entry matches its host name and
// every name below it (a leading "." or "*." is allowed); IP addresses match
// exactly, IPv4 ranges also as CIDR ("127.0.0.0/8"); a ":port" on an entry is
// ignored.
bool no_proxy_matches(std::string_view no_proxy, std::string_view host);

} // namespace frameloft::http
