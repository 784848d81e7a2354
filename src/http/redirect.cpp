/*
 * Computes the request for the next hop of a redirect chain. follow_redirect resolves Location
 * against the current hop's URL. It then rewrites the method, body and headers according to the
 * status, and strips credentials once the hop leaves the first origin.
 */
#include "http/redirect.hpp"

#include "common/text.hpp"

#include <algorithm>

namespace frameloft::http {
namespace {

void remove_header(std::vector<Header>& headers, std::string_view name)
{
    std::erase_if(headers, [&](const Header& h) { return equals_ignoring_case(h.name, name); });
}

} // namespace

bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<Hop> follow_redirect(Hop hop, int status, std::string_view location, const std::string& first_origin)
{
    auto url = resolve_location(hop.url, location);
    if (!url)
        return std::move(url).error().context("invalid redirect location");
    // The hop is taken by value and moved on, so the body is not copied between hops.
    Hop next = std::move(hop);
    next.url = std::move(*url);
    const bool becomes_get
        = status == 303 ? next.method != "HEAD" : (status == 301 || status == 302) && next.method == "POST";
    if (becomes_get) {
        next.method = "GET";
        next.body.clear();
        next.has_body = false;
        for (const auto name : { "Content-Type", "Content-Length", "Content-Encoding", "Transfer-Encoding" })
            remove_header(next.headers, name);
    }
    if (next.url.origin() != first_origin)
        remove_header(next.headers, "Authorization");
    return next;
}

} // namespace frameloft::http
