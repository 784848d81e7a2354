#include "http/http_client.hpp"

namespace frameloft::http {

class Exchange {};
struct Client::Session {};

std::optional<std::string> find_header(const std::vector<Header>&, std::string_view) { return std::nullopt; }

Reply::Reply(std::unique_ptr<Exchange> exchange, int status, std::string reason, std::vector<Header> headers,
             std::string url, std::chrono::milliseconds timeout)
    : exchange_(std::move(exchange)), status_(status), reason_(std::move(reason)), headers_(std::move(headers)),
      url_(std::move(url)), timeout_(timeout)
{
}
Reply::Reply(Reply&&) noexcept = default;
Reply& Reply::operator=(Reply&&) noexcept = default;
Reply::~Reply() = default;
Result<void> Reply::read_body(const std::function<Result<void>(std::string_view)>&) { return Error("not yet"); }
Result<std::string> Reply::read_body() { return Error("not yet"); }
Result<std::string> Reply::read_text() { return Error("not yet"); }

Client::Client(std::unique_ptr<Session> session) : session_(std::move(session)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;
Result<Client> Client::create() { return Client(std::make_unique<Session>()); }
Result<Reply> Client::send(const Request&) { return Error("not yet"); }

Result<Response> fetch(const Request&) { return Error("not yet"); }
Result<void> download(const std::string&, std::chrono::milliseconds,
                      const std::function<Result<void>(std::string_view)>&)
{
    return Error("not yet");
}

} // namespace frameloft::http
