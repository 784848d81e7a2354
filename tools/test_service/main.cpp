// Runs the local stand-in for the web service until the process is ended:
//   frameloft-test-service.exe <port> <storage folder> [<ffmpeg.exe to serve>] [--api-key <key>]
// Port 0 picks a free one. The base URL is printed on the first line.
#include "test_service/test_service.hpp"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

using frameloft::test_service::Options;
using frameloft::test_service::TestService;

namespace {

bool parse_arguments(const std::vector<std::string>& arguments, Options& options)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--api-key" && i + 1 < arguments.size()) {
            options.api_key = arguments[++i];
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() < 2 || positional.size() > 3)
        return false;
    unsigned port = 0;
    const auto& text = positional[0];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port > 65535)
        return false;
    options.port = static_cast<uint16_t>(port);
    options.storage_folder = positional[1];
    if (positional.size() == 3)
        options.ffmpeg_file = positional[2];
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_arguments(std::vector<std::string>(argv + 1, argv + argc), options)) {
        std::fprintf(
            stderr, "usage: frameloft-test-service.exe <port> <storage folder> [<ffmpeg.exe>] [--api-key <key>]\n");
        return 2;
    }
    auto service = TestService::start(options);
    if (!service) {
        std::fprintf(stderr, "%s\n", service.error().text().c_str());
        return 1;
    }
    std::printf("%s\n", (*service)->base_url().c_str());
    std::fflush(stdout);
    (*service)->wait();
    return 0;
}
