/*
 * Sends HTTP requests through WinHTTP and follows redirects itself, all within one deadline taken
 * from the request's timeout. Client::send checks the request, then sends one hop at a time. For
 * each hop, send_hop chooses a proxy for the hop's URL, takes a cached or new session for it,
 * opens the connection and request, turns off WinHTTP's own redirects and cookies, sends, and
 * reads the status, reason and headers. A redirect reply becomes the next hop through
 * follow_redirect. Any other reply becomes a Reply that keeps the Exchange's handles open until
 * its body is read, once. fetch and download each create a client for a single request.
 */
#include "http/http_client.hpp"

#include "common/text.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "http/charset.hpp"
#include "http/proxy_config.hpp"
#include "http/redirect.hpp"
#include "http/request_head.hpp"
#include "http/url.hpp"
#include "http/winhttp_error.hpp"
#include "http/winhttp_handle.hpp"

#include <algorithm>
#include <map>

namespace frameloft::http {
namespace {

using Clock = std::chrono::steady_clock;

// The request target holds only ASCII (everything else is percent-encoded).
std::wstring widen_ascii(std::string_view bytes)
{
    // Each byte becomes one wide character of the same value, so the target reaches WinHTTP
    // unchanged; send_hop also turns WinHTTP's escaping off for it.
    std::wstring out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

Result<DWORD> remaining_ms(Clock::time_point deadline)
{
    // A deadline that has passed gives an error carrying WinHTTP's own time-out code. The clamp
    // keeps the value within int, as set_timeouts casts it; 3.5 s left gives 3500.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return winhttp_error("error sending request", ERROR_WINHTTP_TIMEOUT);
    return static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF));
}

std::optional<std::string> read_environment(std::string_view name)
{
    auto value = environment_variable(to_wide(name));
    if (!value)
        return std::nullopt;
    return to_utf8(*value);
}

// The user's Internet Settings proxy: ProxyServer when ProxyEnable is set.
// The values are read themselves; WinHTTP's own reading of the user's settings
// does not look at them.
std::optional<std::wstring> internet_settings_proxy()
{
    constexpr const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    DWORD enable = 0;
    DWORD size = sizeof enable;
    // A missing ProxyEnable value, or a value of zero, means no proxy.
    if (RegGetValueW(HKEY_CURRENT_USER, key, L"ProxyEnable", RRF_RT_DWORD, nullptr, &enable, &size) != ERROR_SUCCESS
        || enable == 0)
        return std::nullopt;
    // The first read asks only for the size in bytes. The buffer gets one spare character, and the
    // resize drops the terminating NUL and anything after it.
    size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, L"ProxyServer", RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring server(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(server.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key, L"ProxyServer", RRF_RT_REG_SZ, nullptr, server.data(), &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    server.resize(wcsnlen(server.c_str(), server.size()));
    // A value that is empty or holds only spaces and tabs counts as no proxy.
    if (server.find_first_not_of(L" \t") == std::wstring::npos)
        return std::nullopt;
    return server;
}

// WinHTTP's proxy for one URL: "" for a direct connection.
struct ProxyChoice {
    std::wstring server;
    // The ordering lets a choice serve as a key of Session's map.
    auto operator<=>(const ProxyChoice&) const = default;
};

Result<ProxyChoice> choose_proxy(const Url& url)
{
    // The environment's answer comes first, and the Internet Settings are read only when it names
    // nothing at all. Any other kind leaves server empty, which means a direct connection. An
    // error from the environment's values ends the request.
    auto from_environment = proxy_from_environment(url, read_environment);
    if (!from_environment)
        return std::move(from_environment).error();
    ProxyChoice choice;
    if (from_environment->kind == EnvironmentProxy::proxy) {
        choice.server = to_wide(from_environment->server);
    } else if (from_environment->kind == EnvironmentProxy::unset) {
        if (auto server = internet_settings_proxy())
            choice.server = std::move(*server);
    }
    return choice;
}

// A WinHTTP session for one proxy choice. No agent name: WinHTTP then sends no
// User-Agent header.
Result<std::shared_ptr<UniqueInternet>> open_session(const ProxyChoice& proxy)
{
    const bool direct = proxy.server.empty();
    // Shared, so an Exchange keeps its session open even after the Client and its map are gone.
    auto handle = std::make_shared<UniqueInternet>(
        WinHttpOpen(nullptr, direct ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
            direct ? WINHTTP_NO_PROXY_NAME : proxy.server.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!*handle)
        return winhttp_error("error creating the HTTP client", GetLastError());
    return handle;
}

Result<void> set_timeouts(HINTERNET request, Clock::time_point deadline)
{
    // Every WinHTTP stage gets the whole time left before the deadline. send_hop calls this again
    // after sending, so the time spent sending is taken off the wait for the reply.
    auto left = remaining_ms(deadline);
    if (!left)
        return std::move(left).error();
    const int ms = static_cast<int>(*left);
    if (!WinHttpSetTimeouts(request, ms, ms, ms, ms))
        return winhttp_error("error setting time-outs", GetLastError());
    // The wait for the reply head has a time-out of its own.
    DWORD head = *left;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head))
        return winhttp_error("error setting time-outs", GetLastError());
    return {};
}

Result<void> disable_automatic_features(HINTERNET request)
{
    // Client::send follows redirects itself, through follow_redirect and with its own count, so
    // WinHTTP must never follow one. Without cookies, no hop carries state from an earlier one.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy))
        return winhttp_error("error setting the redirect policy", GetLastError());
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features))
        return winhttp_error("error disabling redirects and cookies", GetLastError());
    return {};
}

std::wstring header_block(const std::vector<Header>& headers)
{
    std::string block;
    for (const auto& header : headers)
        block += header.name + ": " + header.value + "\r\n";
    // WinHTTP writes header text out as UTF-8 (measured under Wine), so UTF-8
    // values arrive as their own bytes.
    return to_wide(block);
}

Result<std::wstring> query_text(HINTERNET request, DWORD what)
{
    // The first call has no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER, leaving
    // the needed size in bytes; any other outcome is reported as an error.
    DWORD size = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return winhttp_error("error reading the reply head", GetLastError());
    // One spare character holds the terminator. On success, size is the text's length in bytes
    // without it, so the resize trims to the text.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return winhttp_error("error reading the reply head", GetLastError());
    text.resize(size / sizeof(wchar_t));
    return text;
}

} // namespace

std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name)
{
    // Names compare without case, and with duplicate headers the first one is returned.
    for (const auto& header : headers)
        if (equals_ignoring_case(header.name, name))
            return header.value;
    return std::nullopt;
}

// WinHTTP takes its proxy per session (Wine ignores it per request), so the
// client keeps one session for each proxy choice it has met.
struct Client::Session {
    std::map<ProxyChoice, std::shared_ptr<UniqueInternet>> by_proxy;

    Result<std::shared_ptr<UniqueInternet>> for_proxy(const ProxyChoice& proxy)
    {
        // Only sessions that opened are kept, so a failed proxy choice is tried again on its next
        // use.
        if (const auto found = by_proxy.find(proxy); found != by_proxy.end())
            return found->second;
        auto opened = open_session(proxy);
        if (opened)
            by_proxy.emplace(proxy, *opened);
        return opened;
    }
};

// One request on its connection, alive while its reply is read.
class Exchange {
public:
    // Members are destroyed in reverse order: the request handle closes before its connection, and
    // the connection before the session reference is released.
    std::shared_ptr<UniqueInternet> session;
    UniqueInternet connection;
    UniqueInternet request;
};

namespace {

struct HopReply {
    std::unique_ptr<Exchange> exchange;
    int status = 0;
    std::string reason;
    std::vector<Header> headers;
};

Result<HopReply> send_hop(Client::Session& sessions, const Hop& hop, Clock::time_point deadline)
{
    auto proxy = choose_proxy(hop.url);
    if (!proxy)
        return std::move(proxy).error();
    // The proxy is chosen again for each hop, because the choice depends on the hop's URL and a
    // redirect can change it.
    auto session = sessions.for_proxy(*proxy);
    if (!session)
        return std::move(session).error();
    auto exchange = std::make_unique<Exchange>();
    exchange->session = std::move(*session);
    exchange->connection.reset(
        WinHttpConnect(exchange->session->get(), to_wide(hop.url.host).c_str(), hop.url.port, 0));
    if (!exchange->connection)
        return winhttp_error("error connecting", GetLastError());
    // The target is already percent-encoded, so WinHTTP must not escape the path or the query
    // again; https URLs add the secure flag.
    const DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY
        | (hop.url.secure() ? WINHTTP_FLAG_SECURE : 0);
    exchange->request.reset(WinHttpOpenRequest(exchange->connection.get(), to_wide(hop.method).c_str(),
        widen_ascii(hop.url.target).c_str(), nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    HINTERNET request = exchange->request.get();
    if (!request)
        return winhttp_error("error building request", GetLastError());
    if (auto done = disable_automatic_features(request); !done)
        return std::move(done).error();
    if (auto done = set_timeouts(request, deadline); !done)
        return std::move(done).error();

    const std::wstring headers = header_block(outgoing_headers(hop.headers, hop.has_body, hop.body.size()));
    const DWORD body_size = static_cast<DWORD>(hop.body.size());
    // WinHTTP takes the body through a non-const pointer, and an empty body is passed as no data.
    // The whole body goes in this one call, its size serving as both the optional and the total
    // length.
    void* body = hop.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(hop.body.data());
    // A header length of -1 tells WinHTTP that the block ends at its NUL.
    if (!WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(-1L), body, body_size, body_size, 0))
        return winhttp_error("error sending request", GetLastError());
    // A deadline that passed while sending fails here, before the wait for the reply head starts.
    if (auto done = set_timeouts(request, deadline); !done)
        return std::move(done).error();
    if (!WinHttpReceiveResponse(request, nullptr))
        return winhttp_error("error sending request", GetLastError());

    HopReply reply;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return winhttp_error("error reading the reply status", GetLastError());
    reply.status = static_cast<int>(status);
    // A reason phrase that cannot be read is not an error; the reason just stays empty.
    if (auto reason = query_text(request, WINHTTP_QUERY_STATUS_TEXT))
        reply.reason = to_utf8(*reason);
    auto raw = query_text(request, WINHTTP_QUERY_RAW_HEADERS_CRLF);
    if (!raw)
        return std::move(raw).error();
    reply.headers = parse_header_lines(to_utf8(*raw));
    // The exchange moves into the reply only on success; on any earlier return its handles close
    // at once.
    reply.exchange = std::move(exchange);
    return reply;
}

} // namespace

Reply::Reply(std::unique_ptr<Exchange> exchange, int status, std::string reason, std::vector<Header> headers,
    std::string url, std::chrono::milliseconds timeout)
    : exchange_(std::move(exchange))
    , status_(status)
    , reason_(std::move(reason))
    , headers_(std::move(headers))
    , url_(std::move(url))
    , timeout_(timeout)
{
}
Reply::Reply(Reply&&) noexcept = default;
Reply& Reply::operator=(Reply&&) noexcept = default;
Reply::~Reply() = default;

Result<void> Reply::read_body(const std::function<Result<void>(std::string_view)>& sink)
{
    // The exchange is moved out on the first call, so a second call finds it empty and fails. Its
    // handles close when this call returns, whether the body was read fully, a read failed or the
    // sink stopped.
    if (!exchange_)
        return Error("reply body already read");
    const auto exchange = std::move(exchange_);
    HINTERNET request = exchange->request.get();
    // The body has a deadline of its own: it starts when reading starts and lasts the request's
    // timeout.
    const auto deadline = Clock::now() + timeout_;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        auto left = remaining_ms(deadline);
        if (!left)
            return std::move(left).error().context("error reading the reply body");
        DWORD ms = *left;
        // The receive time-out is cut to the time left before each read, so one slow read cannot
        // run past the deadline; a failure to set it is ignored.
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
        DWORD read = 0;
        if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read))
            return winhttp_error("error reading the reply body", GetLastError());
        // A read of zero bytes marks the end of the body.
        if (read == 0)
            return {};
        // An error from the sink stops the reading and is returned unchanged.
        if (auto taken = sink(std::string_view(buffer.data(), read)); !taken)
            return taken;
    }
}

Result<std::string> Reply::read_body()
{
    std::string body;
    auto done = read_body([&](std::string_view chunk) -> Result<void> {
        body += chunk;
        return {};
    });
    if (!done)
        return std::move(done).error();
    return body;
}

Result<std::string> Reply::read_text()
{
    auto body = read_body();
    if (!body)
        return body;
    const auto content_type = header("Content-Type");
    // The Content-Type header, when present, chooses the charset for decode_text.
    return decode_text(*body, content_type ? std::optional<std::string_view>(*content_type) : std::nullopt);
}

Client::Client(std::unique_ptr<Session> session)
    : session_(std::move(session))
{
}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Result<Client> Client::create()
{
    auto session = std::make_unique<Session>();
    // A direct session is opened at once, so a client that cannot open WinHTTP fails here rather
    // than on its first send.
    if (auto direct = session->for_proxy({}); !direct)
        return std::move(direct).error();
    return Client(std::move(session));
}

Result<Reply> Client::send(Request request)
{
    // One deadline covers every hop of the request, redirects included.
    const auto deadline = Clock::now() + request.timeout;
    auto url = parse_url(request.url);
    if (!url)
        return std::move(url).error().context("builder error");
    for (const auto& header : request.headers)
        if (auto valid = check_header(header); !valid)
            return std::move(valid).error().context("builder error");
    // WinHTTP takes body lengths as a DWORD, so a body over 4 GiB less one byte cannot be sent.
    if (request.body.size() > 0xFFFFFFFFu)
        return Error("request body too large").context("builder error");

    // Whether the method carries a body is decided once here and stored in the hop.
    const bool has_body = method_has_body(request.method, request.body.size());
    Hop hop { std::move(request.method), std::move(*url), std::move(request.headers), std::move(request.body),
        has_body };
    // The first URL's origin is kept and passed to follow_redirect on every redirect.
    const std::string first_origin = hop.url.origin();
    for (int redirects = 0;; ++redirects) {
        auto reply = send_hop(*session_, hop, deadline);
        if (!reply)
            return std::move(reply).error();
        const auto location = find_header(reply->headers, "Location");
        // A redirect status without a Location header is returned as an ordinary reply. The
        // Reply's URL is that of the last hop sent.
        if (!is_redirect(reply->status) || !location)
            return Reply(std::move(reply->exchange), reply->status, std::move(reply->reason), std::move(reply->headers),
                hop.url.text(), request.timeout);
        // redirects counts the redirects already followed. Once MAX_REDIRECTS have been followed,
        // another redirect fails, so at most MAX_REDIRECTS + 1 hops are sent. Each redirect
        // reply's handles close when reply leaves scope.
        if (redirects == MAX_REDIRECTS)
            return Error("too many redirects");
        auto next = follow_redirect(std::move(hop), reply->status, *location, first_origin);
        if (!next)
            return std::move(next).error();
        hop = std::move(*next);
    }
}

Result<Response> fetch(const Request& request)
{
    auto client = Client::create();
    if (!client)
        return std::move(client).error();
    auto reply = client->send(request);
    if (!reply)
        return std::move(reply).error();
    auto body = reply->read_body();
    if (!body)
        return std::move(body).error();
    // Any status is returned as a response, error statuses included; only a failure to send or
    // read gives an error.
    return Response { reply->status(), reply->reason(), reply->headers(), std::move(*body) };
}

Result<void> download(const std::string& url, std::chrono::milliseconds timeout,
    const std::function<Result<void>(std::string_view)>& sink)
{
    auto client = Client::create();
    if (!client)
        return std::move(client).error();
    auto reply = client->send(Request { .method = "GET", .url = url, .headers = {}, .body = {}, .timeout = timeout });
    if (!reply)
        return std::move(reply).error();
    // Unlike fetch, a status outside 200 to 299 fails before any body reaches the sink.
    if (reply->status() < 200 || reply->status() > 299)
        return Error("server answered " + std::to_string(reply->status()) + " " + reply->reason());
    return reply->read_body(sink);
}

} // namespace frameloft::http
