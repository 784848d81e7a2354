#pragma once

#include "common/error.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace frameloft::test_service {

// What the service received, as it arrived.
struct RecordedRequest {
    std::string method;
    std::string target; // as on the request line (absolute when proxied)
    std::string path; // the path alone, without query
    std::vector<std::pair<std::string, std::string>> headers; // in arrival order
    std::string body;

    // The first value of a header (name without regard to case).
    std::optional<std::string> header(const std::string& name) const;
    bool has_header(const std::string& name) const { return header(name).has_value(); }
};

// A reply a test puts in place of the service's own for one path.
struct ScriptedReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json"; // sent as it is (may carry a charset); empty: none
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay { 0 }; // before the reply; the service's stop cuts it short
    bool never_answer = false; // hold the connection until the service stops
    bool stall_body = false; // send the head and half the body, then hold the connection
};

struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 0; // 0: an ephemeral port
    std::string api_key = "test-key";
    std::string storage_folder; // when set, PUT bytes are also written there
    std::string ffmpeg_file; // served at GET /downloads/ffmpeg.exe when set
};

// A small HTTP service on loopback that speaks the web service's side of the
// upload exchange:
//   POST <any>/upload  checks "Authorization: Bearer <key>" and answers
//                      {"upload_url": "<base>/s3/<name>?sig=..", "url": "<base>/files/<name>"}
//   PUT /s3/<name>     stores the bytes and their Content-Type (a name of
//                      letters, digits, ".", "-" and "_" only, not starting with ".")
//   GET /files/<name>  serves them back with that content type
//   GET /downloads/ffmpeg.exe  serves the given file
// Requests in absolute form ("GET http://host/path") are served the same way,
// so it also stands in for a proxy. Every request is recorded.
class TestService {
public:
    [[nodiscard]] static Result<std::unique_ptr<TestService>> start(Options options = {});
    ~TestService(); // stops the service; pending delayed replies are cut short

    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // "http://127.0.0.1:<port>"
    std::string base_url() const;
    uint16_t port() const;

    // Replaces the reply to every request whose path is path (any method)
    // until cleared; replies queued for the same path are used in turn, the
    // last one repeating.
    void script(const std::string& path, ScriptedReply reply);
    void clear_scripts();

    std::vector<RecordedRequest> requests() const;
    void clear_requests();

    // The bytes stored under a name by a PUT, and their content type.
    struct Stored {
        std::string bytes;
        std::string content_type;
    };
    std::optional<Stored> stored(const std::string& name) const;

    // Blocks until the service is stopped (for the standalone program).
    void wait() const;

    struct Impl;

private:
    explicit TestService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace frameloft::test_service
