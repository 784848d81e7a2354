#pragma once

#include "common/error.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft::http {

// The product's time-outs. Each bounds one request from its start (connecting,
// sending the whole body, following redirects) until the reply's head has
// arrived, and again, separately, the reading of the reply body.
inline constexpr std::chrono::milliseconds UPLOAD_TIMEOUT = std::chrono::seconds(120);
inline constexpr std::chrono::milliseconds DOWNLOAD_TIMEOUT = std::chrono::seconds(180);

// At most this many redirects in a row are followed.
inline constexpr int MAX_REDIRECTS = 10;

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<Header> headers; // "Accept: */*" is added unless given
    std::string body; // sent with its Content-Length (also when empty, for methods that carry one)
    std::chrono::milliseconds timeout = UPLOAD_TIMEOUT;
};

// The first value of a header, names compared without regard to case.
std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name);

class Exchange;

// A reply whose head has arrived; its body is read on demand, within the
// request's time-out counted again from the start of the reading.
class Reply {
public:
    Reply(Reply&&) noexcept;
    Reply& operator=(Reply&&) noexcept;
    ~Reply();

    int status() const { return status_; }
    const std::string& reason() const { return reason_; } // as the server sent it
    const std::vector<Header>& headers() const { return headers_; }
    std::optional<std::string> header(std::string_view name) const { return find_header(headers_, name); }
    // The URL that answered, after redirects.
    const std::string& url() const { return url_; }

    // Hands the body to sink chunk by chunk; a sink error stops the reading
    // and is returned as it is.
    [[nodiscard]] Result<void> read_body(const std::function<Result<void>(std::string_view chunk)>& sink);
    // The whole body as bytes.
    [[nodiscard]] Result<std::string> read_body();
    // The whole body as UTF-8 text, decoded by the charset of Content-Type.
    [[nodiscard]] Result<std::string> read_text();

private:
    friend class Client;
    Reply(std::unique_ptr<Exchange> exchange, int status, std::string reason, std::vector<Header> headers,
        std::string url, std::chrono::milliseconds timeout);

    std::unique_ptr<Exchange> exchange_;
    int status_ = 0;
    std::string reason_;
    std::vector<Header> headers_;
    std::string url_;
    std::chrono::milliseconds timeout_;
};

// One WinHTTP session. Proxy: HTTP_PROXY / HTTPS_PROXY / ALL_PROXY / NO_PROXY
// (upper or lower case), else the user's Internet Settings, else direct.
// Redirects are followed here (not by WinHTTP) so that "Authorization" never
// leaves the origin it was first sent to.
class Client {
public:
    [[nodiscard]] static Result<Client> create();

    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    // Sends the request and waits for the reply's head. The body is moved along
    // the redirect chain, never copied, so a large upload is held once.
    [[nodiscard]] Result<Reply> send(Request request);

    struct Session;

private:
    explicit Client(std::unique_ptr<Session> session);
    std::unique_ptr<Session> session_;
};

// A whole reply with its body bytes.
struct Response {
    int status = 0;
    std::string reason;
    std::vector<Header> headers;
    std::string body;
};

// Sends the request with a new client and reads the whole body.
[[nodiscard]] Result<Response> fetch(const Request& request);

// GET url, the body streamed to sink (e.g. into a file). A reply outside
// 200..299 is an error naming its status, and sink is never called for it.
[[nodiscard]] Result<void> download(const std::string& url, std::chrono::milliseconds timeout,
    const std::function<Result<void>(std::string_view chunk)>& sink);

} // namespace frameloft::http
