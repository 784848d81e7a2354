/*
 * Tests the HTTP client against a TestService that replies as each test scripts it and records
 * what it received: fetch for whole exchanges, Client::create and send for replies whose status,
 * headers and body are read afterwards, and download for streaming a body into a sink. Cases cover
 * the headers sent, redirects and their limit, Authorization across hosts, time-outs while
 * waiting, sending and reading, proxies from the environment and from the internet settings, and
 * requests refused before sending. The last test checks that ScopedProxyValues restores the user's
 * proxy values, also after a run that never cleaned up.
 */
#include "http/http_client.hpp"

#include "common/utf.hpp"
#include "support/internet_settings.hpp"
#include "support/scoped_variable.hpp"
#include "test_service/test_service.hpp"

#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace frameloft::http {
namespace {

using namespace std::chrono_literals;
using test_service::ScriptedReply;
using test_service::TestService;
using testing::ScopedVariable;

class HttpClient : public ::testing::Test {
protected:
    // Runs before each test: connections are made direct first, then a fresh service is started; a
    // failed start ends the test there.
    void SetUp() override
    {
        testing::use_direct_connections();
        auto started = TestService::start();
        ASSERT_TRUE(started.ok()) << started.error().text();
        service = std::move(*started);
    }

    // Shorthand for the one-call fetch.
    Result<Response> send(Request request) { return fetch(request); }

    std::unique_ptr<TestService> service;
};

TEST_F(HttpClient, SendsAcceptAndContentLengthButNoUserAgent)
{
    service->script("/p", ScriptedReply { .status = 200, .body = "ok" });
    const auto post
        = send({ .method = "POST", .url = service->base_url() + "/p", .headers = {}, .body = "abc", .timeout = 5s });
    ASSERT_TRUE(post.ok()) << post.error().text();
    EXPECT_EQ(post->status, 200);
    EXPECT_EQ(post->body, "ok");
    const auto empty_put
        = send({ .method = "PUT", .url = service->base_url() + "/p", .headers = {}, .body = "", .timeout = 5s });
    ASSERT_TRUE(empty_put.ok()) << empty_put.error().text();
    const auto get
        = send({ .method = "GET", .url = service->base_url() + "/p", .headers = {}, .body = "", .timeout = 5s });
    ASSERT_TRUE(get.ok()) << get.error().text();

    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), 3u);
    // Content-Length is counted under any letter case, so a duplicate would show; GET sends none,
    // while PUT with an empty body still sends one, with "0".
    for (const auto& request : requests) {
        SCOPED_TRACE(request.method);
        EXPECT_EQ(request.header("Accept"), "*/*");
        EXPECT_FALSE(request.has_header("User-Agent"));
        size_t lengths = 0;
        for (const auto& header : request.headers)
            lengths += _stricmp(header.first.c_str(), "Content-Length") == 0;
        EXPECT_EQ(lengths, request.method == "GET" ? 0u : 1u);
    }
    EXPECT_EQ(requests[0].header("Content-Length"), "3");
    EXPECT_EQ(requests[0].body, "abc");
    EXPECT_EQ(requests[1].header("Content-Length"), "0");
}

TEST_F(HttpClient, HeaderBytesBeyondAsciiArriveUnchanged)
{
    service->script("/h", ScriptedReply { .status = 204 });
    const auto reply = send({ .method = "GET",
        .url = service->base_url() + "/h",
        .headers = { { "Authorization", "Bearer caf\xC3\xA9" } },
        .body = "",
        .timeout = 5s });
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    // Bytes above 0x7F in a header value must arrive exactly as sent.
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer caf\xC3\xA9");
}

TEST_F(HttpClient, GivesStatusReasonHeadersAndText)
{
    service->script("/latin",
        ScriptedReply { .status = 418,
            .body = "caf\xE9",
            .content_type = "text/plain; charset=ISO-8859-1",
            .headers = { { "X-Thing", "1" } } });
    auto client = Client::create();
    ASSERT_TRUE(client.ok());
    auto reply = client->send(
        { .method = "GET", .url = service->base_url() + "/latin", .headers = {}, .body = "", .timeout = 5s });
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    EXPECT_EQ(reply->status(), 418);
    // Header lookup ignores letter case: the service sent X-Thing.
    EXPECT_EQ(reply->header("x-thing"), "1");
    const auto text = reply->read_text();
    ASSERT_TRUE(text.ok());
    // read_text decodes by the reply's ISO-8859-1 label into UTF-8.
    EXPECT_EQ(*text, "caf\xC3\xA9");
}

TEST_F(HttpClient, FollowsRedirectsAsBrowsersDo)
{
    struct Case {
        int status;
        const char* method;
        const char* body;
    };
    // Each row is sent as a POST with a body; 301, 302 and 303 must go on as a GET without body or
    // Content-Type, 307 and 308 as the same POST.
    for (const auto& c : { Case { 301, "GET", "" }, Case { 302, "GET", "" }, Case { 303, "GET", "" },
             Case { 307, "POST", "data" }, Case { 308, "POST", "data" } }) {
        SCOPED_TRACE(c.status);
        // Scripts and records are cleared per row, so the redirected request is always index 1.
        service->clear_scripts();
        service->clear_requests();
        service->script("/from",
            ScriptedReply { .status = c.status, .body = "", .content_type = "", .headers = { { "Location", "/to" } } });
        service->script("/to", ScriptedReply { .status = 200, .body = "arrived" });
        const auto reply = send({ .method = "POST",
            .url = service->base_url() + "/from",
            .headers = { { "Content-Type", "text/plain" } },
            .body = "data",
            .timeout = 5s });
        ASSERT_TRUE(reply.ok()) << reply.error().text();
        EXPECT_EQ(reply->body, "arrived");
        const auto requests = service->requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].method, c.method);
        EXPECT_EQ(requests[1].body, c.body);
        EXPECT_EQ(requests[1].has_header("Content-Type"), std::string(c.body) == "data");
    }
}

TEST_F(HttpClient, StopsAfterTenRedirects)
{
    // Builds a chain from /r0 to /r11: from /r0 that is eleven redirects, over the limit; from /r1
    // it is ten, which still succeeds.
    for (int i = 0; i < 11; ++i)
        service->script("/r" + std::to_string(i),
            ScriptedReply { .status = 302,
                .body = "",
                .content_type = "",
                .headers = { { "Location", "/r" + std::to_string(i + 1) } } });
    service->script("/r11", ScriptedReply { .status = 200, .body = "end" });
    const auto too_many
        = send({ .method = "GET", .url = service->base_url() + "/r0", .headers = {}, .body = "", .timeout = 5s });
    ASSERT_FALSE(too_many.ok());
    EXPECT_NE(too_many.error().text().find("too many redirects"), std::string::npos);
    const auto ten
        = send({ .method = "GET", .url = service->base_url() + "/r1", .headers = {}, .body = "", .timeout = 5s });
    ASSERT_TRUE(ten.ok()) << ten.error().text();
    EXPECT_EQ(ten->body, "end");
}

TEST_F(HttpClient, AuthorizationNeverReachesAnotherHost)
{
    auto other = TestService::start();
    ASSERT_TRUE(other.ok());
    service->script("/same",
        ScriptedReply { .status = 307, .body = "", .content_type = "", .headers = { { "Location", "/away" } } });
    service->script("/away",
        ScriptedReply { .status = 307,
            .body = "",
            .content_type = "",
            .headers = { { "Location", (*other)->base_url() + "/there" } } });
    (*other)->script("/there", ScriptedReply { .status = 200, .body = "ok" });
    const auto reply = send({ .method = "POST",
        .url = service->base_url() + "/same",
        .headers = { { "Authorization", "Bearer secret" } },
        .body = "x",
        .timeout = 5s });
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    const auto here = service->requests();
    ASSERT_EQ(here.size(), 2u);
    // The same-host redirect keeps Authorization; the hop to the other service keeps the 307 body
    // but drops that header.
    EXPECT_EQ(here[1].header("Authorization"), "Bearer secret");
    const auto there = (*other)->requests();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].path, "/there");
    EXPECT_EQ(there[0].body, "x");
    EXPECT_FALSE(there[0].has_header("Authorization"));
}

TEST_F(HttpClient, ServerThatNeverAnswersFailsWithinTheTimeOut)
{
    service->script("/silent", ScriptedReply { .never_answer = true });
    const auto start = std::chrono::steady_clock::now();
    const auto reply = send(
        { .method = "POST", .url = service->base_url() + "/silent", .headers = {}, .body = "x", .timeout = 1500ms });
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(reply.ok());
    EXPECT_NE(reply.error().text().find("timed out"), std::string::npos) << reply.error().text();
    // The bound is generous against the 1.5 s time-out; it only shows that the call did not hang.
    EXPECT_LT(took, 20s);
}

TEST_F(HttpClient, BodyTakenOnlyATrickleAtATimeFailsWithinTheTimeOut)
{
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // Port 0 from the zeroed address lets the system pick a free port, which getsockname then
    // reads back.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Takes about 400 kB a second: the whole body would need over a minute.
    std::atomic<bool> finished = false;
    // Reading 4096 bytes per 10 ms through a small receive buffer keeps the 32 MiB body trickling,
    // so only a 2 s time-out that covers the whole send, not each write, can end the call in time.
    std::thread peer([&] {
        const SOCKET connection = accept(listener, nullptr, nullptr);
        if (connection == INVALID_SOCKET)
            return;
        int small = 4096;
        setsockopt(connection, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof small);
        char buffer[4096];
        while (!finished && recv(connection, buffer, sizeof buffer, 0) > 0)
            Sleep(10);
        closesocket(connection);
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/slow";
    const auto start = std::chrono::steady_clock::now();
    const auto reply
        = send({ .method = "PUT", .url = url, .headers = {}, .body = std::string(32 << 20, 'b'), .timeout = 2s });
    const auto took = std::chrono::steady_clock::now() - start;
    // finished stops the read loop; closing the listener also ends an accept still waiting if the
    // client never connected, so join cannot hang.
    finished = true;
    closesocket(listener);
    peer.join();
    WSACleanup();
    ASSERT_FALSE(reply.ok());
    EXPECT_NE(reply.error().text().find("timed out"), std::string::npos) << reply.error().text();
    EXPECT_LT(took, 15s);
}

TEST_F(HttpClient, StalledBodyFailsWithinItsOwnTimeOut)
{
    service->script("/stall",
        ScriptedReply { .status = 200,
            .body = std::string(1000, 'b'),
            .content_type = "text/plain",
            .headers = {},
            .delay = 0ms,
            .never_answer = false,
            .stall_body = true });
    auto client = Client::create();
    ASSERT_TRUE(client.ok());
    auto reply = client->send(
        { .method = "GET", .url = service->base_url() + "/stall", .headers = {}, .body = "", .timeout = 1500ms });
    // send returns once status and headers have arrived; the stalled body shows only when it is
    // read, which must fail by its own time-out.
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    EXPECT_EQ(reply->status(), 200);
    const auto start = std::chrono::steady_clock::now();
    const auto body = reply->read_body();
    ASSERT_FALSE(body.ok());
    EXPECT_NE(body.error().text().find("timed out"), std::string::npos) << body.error().text();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST_F(HttpClient, ProxyFromEnvironmentReceivesTheRequest)
{
    auto proxy = TestService::start();
    ASSERT_TRUE(proxy.ok());
    const ScopedVariable variable(L"HTTP_PROXY", to_wide((*proxy)->base_url()).c_str());
    (*proxy)->script("/via", ScriptedReply { .status = 200, .body = "proxied" });
    // The host name does not resolve: only a proxy can answer.
    const auto reply = send(
        { .method = "GET", .url = "http://service.frameloft.invalid/via", .headers = {}, .body = "", .timeout = 5s });
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    EXPECT_EQ(reply->body, "proxied");
    const auto requests = (*proxy)->requests();
    ASSERT_EQ(requests.size(), 1u);
    // Through a proxy the request target carries the absolute URL, while path still gives just
    // /via.
    EXPECT_TRUE(requests[0].target.starts_with("http://service.frameloft.invalid")) << requests[0].target;
    EXPECT_EQ(requests[0].path, "/via");
}

TEST_F(HttpClient, NoProxyBypassesTheProxy)
{
    auto proxy = TestService::start();
    ASSERT_TRUE(proxy.ok());
    // The lower-case variable is set here, with NO_PROXY listing the service's address, so the
    // request must go direct and the proxy see nothing.
    const ScopedVariable http_proxy(L"http_proxy", to_wide((*proxy)->base_url()).c_str());
    const ScopedVariable no_proxy(L"NO_PROXY", L"localhost,127.0.0.1");
    service->script("/direct", ScriptedReply { .status = 200, .body = "direct" });
    const auto reply
        = send({ .method = "GET", .url = service->base_url() + "/direct", .headers = {}, .body = "", .timeout = 5s });
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    EXPECT_EQ(reply->body, "direct");
    EXPECT_TRUE((*proxy)->requests().empty());
    EXPECT_EQ(service->requests().size(), 1u);
}

TEST_F(HttpClient, InternetSettingsProxyReceivesTheRequest)
{
    auto proxy = TestService::start();
    ASSERT_TRUE(proxy.ok());
    // The internet settings now name the proxy as host and port.
    const testing::ScopedProxyValues settings(to_wide("127.0.0.1:" + std::to_string((*proxy)->port())));
    (*proxy)->script("/via", ScriptedReply { .status = 200, .body = "proxied" });
    const auto reply = send(
        { .method = "GET", .url = "http://service.frameloft.invalid/via", .headers = {}, .body = "", .timeout = 5s });
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    EXPECT_EQ(reply->body, "proxied");
    // The environment's proxy variables come first.
    const ScopedVariable no_proxy(L"NO_PROXY", L"127.0.0.1");
    // With NO_PROXY set, the local service is reached directly although the settings still name a
    // proxy; the proxy's count stays at the one earlier request.
    service->script("/direct", ScriptedReply { .status = 200, .body = "direct" });
    const auto direct
        = send({ .method = "GET", .url = service->base_url() + "/direct", .headers = {}, .body = "", .timeout = 5s });
    ASSERT_TRUE(direct.ok()) << direct.error().text();
    EXPECT_EQ(direct->body, "direct");
    EXPECT_EQ((*proxy)->requests().size(), 1u);
}

TEST_F(HttpClient, DownloadStreamsTheBodyOrRefusesAnErrorStatus)
{
    service->script("/file",
        ScriptedReply { .status = 200, .body = std::string(300000, 'z'), .content_type = "application/octet-stream" });
    service->script("/missing", ScriptedReply { .status = 404, .body = "nope" });
    std::string received;
    // The sink appends each chunk and accepts it.
    const auto sink = [&](std::string_view chunk) -> Result<void> {
        received += chunk;
        return {};
    };
    ASSERT_TRUE(download(service->base_url() + "/file", 5s, sink).ok());
    EXPECT_EQ(received, std::string(300000, 'z'));
    received.clear();
    const auto missing = download(service->base_url() + "/missing", 5s, sink);
    ASSERT_FALSE(missing.ok());
    // An error status fails with the status in its text, before any chunk reaches the sink.
    EXPECT_NE(missing.error().text().find("404"), std::string::npos);
    EXPECT_TRUE(received.empty());
    const auto refused = download(
        service->base_url() + "/file", 5s, [](std::string_view) -> Result<void> { return Error("disk full"); });
    ASSERT_FALSE(refused.ok());
    // A sink's error ends the download and comes back with its text unchanged.
    EXPECT_EQ(refused.error().text(), "disk full");
}

TEST_F(HttpClient, BadRequestsFailBeforeSending)
{
    // An empty URL, a relative path and a non-HTTP scheme each fail on their own.
    for (const char* url : { "", "/upload", "ftp://127.0.0.1/" }) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(send({ .method = "GET", .url = url, .headers = {}, .body = "", .timeout = 5s }).ok());
    }
    const auto injected = send({ .method = "GET",
        .url = service->base_url() + "/x",
        .headers = { { "Authorization", "Bearer a\r\nX-Evil: 1" } },
        .body = "",
        .timeout = 5s });
    // A CR LF inside a header value must be refused, and the service must have seen no request at
    // all.
    EXPECT_FALSE(injected.ok());
    EXPECT_TRUE(service->requests().empty());
}

// The proxy values as a scratch key holds them: ProxyEnable's number and ProxyServer's text, "-" for none.
std::pair<std::string, std::string> proxy_values(const wchar_t* key)
{
    DWORD enable = 0;
    DWORD size = sizeof enable;
    const bool has_enable
        = RegGetValueW(HKEY_CURRENT_USER, key, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr, &enable, &size)
        == ERROR_SUCCESS;
    wchar_t server[256] {};
    size = sizeof server;
    const bool has_server
        = RegGetValueW(HKEY_CURRENT_USER, key, L"ProxyServer", RRF_RT_REG_SZ, nullptr, server, &size) == ERROR_SUCCESS;
    // A missing value reads as "-", so present and absent values compare as plain strings.
    return { has_enable ? std::to_string(enable) : "-", has_server ? to_utf8(server) : "-" };
}

TEST(ScopedProxyValues, PutsBackTheUsersValuesOrNoneAlsoAfterACrash)
{
    constexpr wchar_t key[] = L"Software\\Frameloft Tests\\Scratch settings";
    // Recreates the user's starting state: the key removed, then, when present, ProxyEnable 0 and
    // a server value.
    const auto set_user_values = [&](bool present) {
        RegDeleteTreeW(HKEY_CURRENT_USER, key);
        if (!present)
            return;
        const DWORD off = 0;
        const std::wstring server = L"corp.proxy:3128";
        RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ProxyEnable", REG_DWORD, &off, sizeof off);
        RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ProxyServer", REG_SZ, server.c_str(),
            static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
    };
    // Runs once with earlier values and once with none, since restoring must also remove values it
    // added.
    for (const bool present : { true, false }) {
        SCOPED_TRACE(present ? "the user has proxy values" : "the user has none");
        const std::pair<std::string, std::string> users
            = present ? std::pair<std::string, std::string> { "0", "corp.proxy:3128" } : std::pair { "-", "-" };
        set_user_values(present);
        {
            const testing::ScopedProxyValues scoped(L"127.0.0.1:9", key);
            // While scoped, the key holds the test proxy with ProxyEnable 1.
            EXPECT_EQ(proxy_values(key), (std::pair<std::string, std::string> { "1", "127.0.0.1:9" }));
        }
        EXPECT_EQ(proxy_values(key), users);

        // A program that dies with the values set never runs the clean-up;
        // the next one to look puts the user's values back.
        auto crashed = std::make_unique<testing::ScopedProxyValues>(L"127.0.0.1:9", key);
        // Releasing the pointer leaks the object, so its destructor never runs, as after a crash.
        static_cast<void>(crashed.release());
        // restore_proxy_values alone must bring the user's values back.
        testing::restore_proxy_values(key);
        EXPECT_EQ(proxy_values(key), users);
        {
            auto again = std::make_unique<testing::ScopedProxyValues>(L"127.0.0.1:9", key);
            static_cast<void>(again.release());
            // After another leak, a new ScopedProxyValues over the same key must still end with
            // the user's values, not the leaked ones.
            const testing::ScopedProxyValues next(L"127.0.0.1:10", key);
        }
        EXPECT_EQ(proxy_values(key), users);
    }
    // Together the two deletes leave nothing of the scratch key.
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
    RegDeleteKeyW(HKEY_CURRENT_USER, key);
}

} // namespace
} // namespace frameloft::http
