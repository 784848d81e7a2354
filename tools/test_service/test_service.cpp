// cpp-httplib brings winsock2.h, which must come before windows.h.
#include <httplib.h>

#include "test_service/test_service.hpp"

#include "common/files.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace frameloft::test_service {
namespace {

bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The path of a request target, also of one in absolute form (as a proxy gets it).
std::string target_path(std::string target)
{
    if (const size_t scheme = target.find("://"); scheme != std::string::npos && scheme < target.find('/')) {
        const size_t slash = target.find('/', scheme + 3);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    return target.substr(0, target.find('?'));
}

// A stored object's name becomes a file name in the storage folder, so it may
// name nothing but a file directly inside it.
bool is_plain_name(std::string_view name)
{
    if (name.empty() || name.starts_with('.'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == '_';
    });
}

bool is_connection_detail(const std::string& name)
{
    for (const auto* own : { "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT" })
        if (name == own)
            return true;
    return false;
}

} // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (same_name(key, name))
            return value;
    return std::nullopt;
}

struct TestService::Impl {
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopping_changed;
    bool stopping = false;
    std::map<std::string, std::deque<ScriptedReply>> scripts;
    std::vector<RecordedRequest> requests;
    std::map<std::string, Stored> storage;
    int next_name = 1;

    std::string base_url() const { return "http://" + options.host + ":" + std::to_string(port); }

    void handle(const httplib::Request& request, httplib::Response& response);
    bool play_script(const std::string& path, httplib::Response& response);
    void stall_body(ScriptedReply reply, httplib::Response& response);
    void answer_upload_request(const httplib::Request& request, httplib::Response& response);
    void store(const std::string& name, const httplib::Request& request, httplib::Response& response);
    void serve_stored(const std::string& name, httplib::Response& response);
    void serve_ffmpeg(httplib::Response& response);
    // Waits for the delay unless the service stops first; false when it stopped.
    bool wait_for(std::chrono::milliseconds delay);
};

bool TestService::Impl::wait_for(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex);
    return !stopping_changed.wait_for(lock, delay, [&] { return stopping; });
}

bool TestService::Impl::play_script(const std::string& path, httplib::Response& response)
{
    ScriptedReply reply;
    {
        std::lock_guard lock(mutex);
        const auto found = scripts.find(path);
        if (found == scripts.end() || found->second.empty())
            return false;
        reply = found->second.front();
        if (found->second.size() > 1)
            found->second.pop_front();
    }
    if (reply.never_answer) {
        std::unique_lock lock(mutex);
        stopping_changed.wait(lock, [&] { return stopping; });
        return true;
    }
    if (reply.delay.count() > 0 && !wait_for(reply.delay))
        return true;
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name, value);
    if (reply.stall_body) {
        stall_body(std::move(reply), response);
        return true;
    }
    response.body = reply.body;
    if (!reply.content_type.empty())
        response.set_header("Content-Type", reply.content_type);
    return true;
}

void TestService::Impl::stall_body(ScriptedReply reply, httplib::Response& response)
{
    const size_t length = reply.body.size();
    response.set_content_provider(length, reply.content_type.c_str(),
        [this, body = std::move(reply.body)](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0)
                return sink.write(body.data(), body.size() / 2);
            std::unique_lock lock(mutex);
            stopping_changed.wait(lock, [&] { return stopping; });
            return false;
        });
}

void TestService::Impl::answer_upload_request(const httplib::Request& request, httplib::Response& response)
{
    if (request.get_header_value("Authorization") != "Bearer " + options.api_key) {
        response.status = 401;
        response.set_content(R"({"error":"Invalid API key"})", "application/json");
        return;
    }
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("extension") || !body["extension"].is_string()) {
        response.status = 400;
        response.set_content(R"({"error":"Invalid upload request"})", "application/json");
        return;
    }
    std::string name;
    {
        std::lock_guard lock(mutex);
        name = "upload-" + std::to_string(next_name++) + "." + body["extension"].get<std::string>();
    }
    const nlohmann::json reply = {
        { "upload_url", base_url() + "/s3/" + name + "?X-Signature=a%2Fb%3D&X-Expires=600" },
        { "url", base_url() + "/files/" + name },
    };
    response.set_content(reply.dump(), "application/json");
}

void TestService::Impl::store(const std::string& name, const httplib::Request& request, httplib::Response& response)
{
    if (!is_plain_name(name)) {
        response.status = 400;
        response.set_content("invalid object name", "text/plain");
        return;
    }
    Stored stored { request.body, request.get_header_value("Content-Type") };
    if (!options.storage_folder.empty()) {
        if (auto written = write_file_atomic(join_path(options.storage_folder, name), stored.bytes); !written) {
            response.status = 500;
            response.set_content(written.error().text(), "text/plain");
            return;
        }
    }
    std::lock_guard lock(mutex);
    storage[name] = std::move(stored);
    response.status = 200;
}

void TestService::Impl::serve_stored(const std::string& name, httplib::Response& response)
{
    std::lock_guard lock(mutex);
    const auto found = storage.find(name);
    if (found == storage.end()) {
        response.status = 404;
        return;
    }
    response.set_content(found->second.bytes, found->second.content_type.c_str());
}

void TestService::Impl::serve_ffmpeg(httplib::Response& response)
{
    auto bytes = options.ffmpeg_file.empty() ? Result<std::string>(Error("none")) : read_file(options.ffmpeg_file);
    if (!bytes) {
        response.status = 404;
        return;
    }
    response.set_content(std::move(*bytes), "application/octet-stream");
}

void TestService::Impl::handle(const httplib::Request& request, httplib::Response& response)
{
    RecordedRequest recorded { request.method, request.target, target_path(request.target), {}, request.body };
    for (const auto& [name, value] : request.headers)
        if (!is_connection_detail(name))
            recorded.headers.emplace_back(name, value);
    const std::string path = recorded.path;
    {
        std::lock_guard lock(mutex);
        requests.push_back(std::move(recorded));
    }
    if (play_script(path, response))
        return;
    if (request.method == "POST" && path.ends_with("/upload"))
        return answer_upload_request(request, response);
    if (request.method == "PUT" && path.starts_with("/s3/"))
        return store(path.substr(4), request, response);
    if (request.method == "GET" && path.starts_with("/files/"))
        return serve_stored(path.substr(7), response);
    if (request.method == "GET" && path == "/downloads/ffmpeg.exe")
        return serve_ffmpeg(response);
    response.status = 404;
}

TestService::TestService(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{
}

TestService::~TestService()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopping_changed.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

Result<std::unique_ptr<TestService>> TestService::start(Options options)
{
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    Impl* self = impl.get();
    const auto handler
        = [self](const httplib::Request& request, httplib::Response& response) { self->handle(request, response); };
    impl->server.Get(".*", handler).Post(".*", handler).Put(".*", handler).Delete(".*", handler);
    impl->server.Patch(".*", handler).Options(".*", handler);
    impl->server.set_read_timeout(60, 0);
    impl->server.set_write_timeout(60, 0);
    // A kept-alive connection would hold up the stop by its idle time-out.
    impl->server.set_keep_alive_max_count(1);
    const std::string& host = impl->options.host;
    impl->port = impl->options.port == 0
        ? impl->server.bind_to_any_port(host)
        : (impl->server.bind_to_port(host, impl->options.port) ? impl->options.port : -1);
    if (impl->port <= 0)
        return Error("cannot listen on " + host + ":" + std::to_string(impl->options.port));
    impl->thread = std::thread([self] { self->server.listen_after_bind(); });
    // A stop before the listening loop runs would be missed, and the loop
    // would then never end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!impl->server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::unique_ptr<TestService>(new TestService(std::move(impl)));
}

std::string TestService::base_url() const
{
    return impl_->base_url();
}
uint16_t TestService::port() const
{
    return static_cast<uint16_t>(impl_->port);
}

void TestService::script(const std::string& path, ScriptedReply reply)
{
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[path].push_back(std::move(reply));
}

void TestService::clear_scripts()
{
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.clear();
}

std::vector<RecordedRequest> TestService::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

void TestService::clear_requests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

std::optional<TestService::Stored> TestService::stored(const std::string& name) const
{
    std::lock_guard lock(impl_->mutex);
    const auto found = impl_->storage.find(name);
    if (found == impl_->storage.end())
        return std::nullopt;
    return found->second;
}

void TestService::wait() const
{
    if (impl_->thread.joinable())
        impl_->thread.join();
}

} // namespace frameloft::test_service
