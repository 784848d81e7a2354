// A stand-in for ffmpeg.exe. Each run appends a record of how it was started
// to "calls.log" beside it, then does what "behaviour.txt" beside it says.
//
// behaviour.txt: lines "<token> <action> [error text]". The first line whose
// token is one of the arguments ("*": any run) decides; without one the run
// exits with 0. Actions: an exit code; an exit code with "@<bytes>" (read only
// that many bytes of the input, then exit: dying part-way); "hang" (read the
// input to its end, then never exit); "stall" (never read the input, never
// exit). The error text (with \n and \xHH escapes) is written to standard
// error before the exit.
#include "common/utf.hpp"
#include "support/stand_in_append.hpp"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring own_folder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::vector<std::string> arguments()
{
    int count = 0;
    LPWSTR* parts = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i)
        result.push_back(frameloft::to_utf8(parts[i]));
    LocalFree(parts);
    return result;
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct Behaviour {
    std::string action = "0";
    std::string error_text;
};

Behaviour behaviour(const std::wstring& folder, const std::vector<std::string>& args)
{
    std::ifstream file(std::filesystem::path(folder + L"\\behaviour.txt"));
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string token;
        Behaviour chosen;
        fields >> token >> chosen.action;
        std::getline(fields >> std::ws, chosen.error_text);
        bool matches = token == "*";
        for (const std::string& arg : args)
            matches = matches || arg == token;
        if (matches) {
            chosen.error_text = unescape(chosen.error_text);
            return chosen;
        }
    }
    return {};
}

const char* stream_type(DWORD which)
{
    switch (GetFileType(GetStdHandle(which))) {
    case FILE_TYPE_CHAR:
        return "char";
    case FILE_TYPE_PIPE:
        return "pipe";
    case FILE_TYPE_DISK:
        return "disk";
    default:
        return "none";
    }
}

// Reads the input to its end, or until limit bytes have been read.
std::string read_input(unsigned long long limit)
{
    unsigned long long total = 0;
    char buffer[65536];
    DWORD got = 0;
    while (total < limit) {
        const DWORD want = static_cast<DWORD>(std::min<unsigned long long>(sizeof buffer, limit - total));
        if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, want, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    return std::to_string(total);
}

unsigned long long input_limit(const std::string& action)
{
    const size_t at = action.find('@');
    return at == std::string::npos ? ULLONG_MAX : std::strtoull(action.c_str() + at + 1, nullptr, 10);
}

void append_record(const std::wstring& folder, const std::string& input_bytes)
{
    std::ostringstream record;
    record << "command line: " << frameloft::to_utf8(GetCommandLineW()) << "\n";
    record << "streams: " << stream_type(STD_INPUT_HANDLE) << " " << stream_type(STD_OUTPUT_HANDLE) << " "
           << stream_type(STD_ERROR_HANDLE) << "\n";
    record << "input bytes: " << input_bytes << "\n";
    record << "pid: " << GetCurrentProcessId() << "\n";
    record << "end\n";
    frameloft::testing::append_stand_in_record(folder + L"\\calls.log", record.str());
}

} // namespace

int main()
{
    const std::wstring folder = own_folder();
    const Behaviour chosen = behaviour(folder, arguments());
    if (chosen.action == "stall") {
        append_record(folder, "unread");
        Sleep(INFINITE);
    }
    append_record(folder, read_input(input_limit(chosen.action)));
    if (!chosen.error_text.empty()) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), chosen.error_text.data(),
            static_cast<DWORD>(chosen.error_text.size()), &written, nullptr);
    }
    if (chosen.action == "hang")
        Sleep(INFINITE);
    return std::atoi(chosen.action.c_str());
}
