// Records a region that changes on every paint, for a fixed span of counted
// time, once through record_video (MP4 mode, the given ffmpeg.exe) and once
// through ffmpeg.exe's own gdigrab at the same frame rate encoding the same
// way, and prints the real frames a second of each: the recorder never repeats
// a frame, gdigrab duplicates frames when it falls behind (its "dup=" count).
// A third run hashes gdigrab's raw frames without encoding them.
//
//   recording_bench.exe <ffmpeg.exe> <width> <height> [seconds]
#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "settings/settings.hpp"
#include "test_service/test_service.hpp"
#include "video_encoder/piped_process.hpp"
#include "video_recorder/video_recorder.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace frameloft;
using namespace std::chrono_literals;

// A window over the region with a small block whose colour changes on every
// paint, repainted from a thread of its own about 200 times a second: every
// grab sees a new picture, and the display is not kept busy by the painting.
class ChangingWindow {
public:
    ChangingWindow(int width, int height)
    {
        std::promise<HWND> created;
        thread_ = std::thread([&] { run(width, height, created); });
        window_ = created.get_future().get();
        painter_ = std::thread([this] {
            constexpr RECT block { 0, 0, 64, 64 };
            while (!stop_.load()) {
                InvalidateRect(window_, &block, FALSE);
                Sleep(5);
            }
        });
    }
    ~ChangingWindow()
    {
        stop_.store(true);
        painter_.join();
        PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        static uint32_t step = 0;
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            ++step;
            UniqueBrush brush(CreateSolidBrush(RGB(step * 7, step * 13, step * 29)));
            FillRect(dc, &ps.rcPaint, brush.get());
            if (ps.rcPaint.right > 64 || ps.rcPaint.bottom > 64) {
                UniqueBrush grey(CreateSolidBrush(RGB(90, 90, 100)));
                RECT rest = ps.rcPaint;
                rest.top = std::max<LONG>(rest.top, 64);
                FillRect(dc, &rest, grey.get());
            }
            EndPaint(window, &ps);
            return 0;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    void run(int width, int height, std::promise<HWND>& created)
    {
        const WNDCLASSW window_class {
            .lpfnWndProc = proc, .hInstance = GetModuleHandleW(nullptr), .lpszClassName = L"FrameloftBenchChanging"
        };
        RegisterClassW(&window_class);
        HWND window = CreateWindowExW(0, L"FrameloftBenchChanging", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        created.set_value(window);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
    }

    HWND window_ = nullptr;
    std::atomic<bool> stop_ { false };
    std::thread thread_;
    std::thread painter_;
};

struct Count {
    size_t frames = 0;
    size_t real = 0; // differing from the frame before
};

// Frames of a framemd5 listing, and how many differ from the one before.
Count count_frames(const std::string& listing)
{
    Count count;
    std::string previous;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string hash = line.substr(line.find_last_of(',') + 1);
        ++count.frames;
        if (hash != previous)
            ++count.real;
        previous = hash;
    }
    return count;
}

std::optional<std::string> run_ffmpeg(const std::string& ffmpeg, const std::vector<std::string>& arguments)
{
    auto spawned = spawn_piped_process(ffmpeg, arguments, { .input_pipe = false, .error_pipe = true });
    if (!spawned)
        return std::nullopt;
    auto ended = wait_piped_process(spawned->child, 300s);
    if (!ended || ended->exit_code != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ended ? ended->error_output.c_str() : ended.error().text().c_str());
        return std::nullopt;
    }
    return ended->error_output;
}

// The last "frame=" and "dup=" of ffmpeg's progress lines.
std::optional<Count> gdigrab_count(const std::string& ffmpeg, const std::vector<std::string>& arguments)
{
    const auto errors = run_ffmpeg(ffmpeg, arguments);
    if (!errors)
        return std::nullopt;
    const auto last_number = [&](const std::string& key) -> size_t {
        const size_t at = errors->rfind(key);
        return at == std::string::npos ? 0
                                       : std::stoul(errors->substr(errors->find_first_not_of(' ', at + key.size())));
    };
    const size_t frames = last_number("frame=");
    return Count { frames, frames - last_number("dup=") };
}

std::optional<Count> frames_of(
    const std::string& ffmpeg, const std::vector<std::string>& input, const std::string& list)
{
    std::vector<std::string> arguments { "-hide_banner", "-loglevel", "error" };
    arguments.insert(arguments.end(), input.begin(), input.end());
    for (const char* argument : { "-map", "0:v:0", "-vsync", "0", "-f", "framemd5" })
        arguments.push_back(argument);
    arguments.push_back(list);
    if (!run_ffmpeg(ffmpeg, arguments))
        return std::nullopt;
    return count_frames(*read_file(list));
}

std::string temp_folder()
{
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    const std::string folder = to_utf8(base) + "frameloft-bench-" + std::to_string(GetCurrentProcessId());
    std::filesystem::create_directories(std::filesystem::path(to_wide(folder)));
    return folder;
}

void print(const char* who, const Count& count, double seconds)
{
    std::printf("%-16s %6zu frames %6zu real  %6.1f real fps\n", who, count.frames, count.real, count.real / seconds);
}

int bench(const std::string& ffmpeg, int width, int height, uint32_t seconds)
{
    const std::string folder = temp_folder();
    SetEnvironmentVariableW(L"APPDATA", to_wide(folder).c_str());
    SetEnvironmentVariableW(L"PATH", to_wide("C:\\windows\\system32;C:\\windows;" + parent_folder(ffmpeg)).c_str());
    AppSettings settings;
    settings.video = { .max_resolution = "1920x1080", .max_fps = 60, .record_system_audio = false };
    settings.general.copy_to_clipboard = false;
    settings.general.open_browser = false;
    if (!save_settings(settings).ok())
        return 1;
    auto service = test_service::TestService::start();
    if (!service)
        return 1;
    const Config config { (*service)->base_url() + "/api", "test-key" };

    ChangingWindow window(width, height);
    std::printf("%dx%d at 60 fps, %u s of counted time\n", width, height, seconds);

    // The first recording of a process probes the encoders: not part of the figure.
    if (auto warm = record_video(0, 0, width, height, config, { .max_frames = 2 }); !warm) {
        std::fprintf(stderr, "%s\n", warm.error().text().c_str());
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    if (auto recorded = record_video(0, 0, width, height, config, { .max_seconds = seconds }); !recorded) {
        std::fprintf(stderr, "%s\n", recorded.error().text().c_str());
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto stored = (*service)->stored("upload-2.mp4");
    if (!stored)
        return 1;
    const std::string mp4 = folder + "\\ours.mp4";
    if (!write_file_atomic(mp4, stored->bytes).ok())
        return 1;
    const auto ours = frames_of(ffmpeg, { "-i", mp4 }, folder + "\\ours.txt");

    // gdigrab encoding as the recorder does (libx264, the same arguments): its
    // real frames are those it did not duplicate to keep the frame rate. And
    // gdigrab alone, its frames only hashed.
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::vector<std::string> grab { "-f", "gdigrab", "-framerate", "60", "-offset_x", "0", "-offset_y", "0",
        "-video_size", size, "-t", std::to_string(seconds), "-i", "desktop" };
    std::vector<std::string> encode { "-hide_banner", "-y" };
    encode.insert(encode.end(), grab.begin(), grab.end());
    for (const char* argument : { "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p" })
        encode.push_back(argument);
    encode.push_back(folder + "\\gdigrab.mp4");
    const auto theirs = gdigrab_count(ffmpeg, encode);
    const auto grab_only = frames_of(ffmpeg, grab, folder + "\\grab.txt");
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(to_wide(folder)), ignored);
    if (!ours || !theirs || !grab_only)
        return 1;
    print("record_video", *ours, seconds);
    print("gdigrab+libx264", *theirs, seconds);
    print("gdigrab, hashed", *grab_only, seconds);
    std::printf("(record_video took %.1f s from start to uploaded link)\n", wall);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: recording_bench <ffmpeg.exe> <width> <height> [seconds]\n");
        return 2;
    }
    const uint32_t seconds = argc > 4 ? static_cast<uint32_t>(std::stoul(argv[4])) : 5;
    return bench(argv[1], std::stoi(argv[2]), std::stoi(argv[3]), seconds);
}
