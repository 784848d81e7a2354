#include "settings_process.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "support/start_process.hpp"
#include "support/wait_until.hpp"

#include <filesystem>
#include <map>

namespace frameloft::testing {
namespace {

std::wstring wide_path(const std::string& path)
{
    return to_wide(path);
}

bool copy_file(const std::string& from, const std::string& to)
{
    return CopyFileW(wide_path(from).c_str(), wide_path(to).c_str(), FALSE) != 0;
}

// Passed to match_window through the LPARAM: the process and class sought, and the first window
// that matches.
struct Search {
    DWORD process_id;
    const wchar_t* class_name;
    HWND found = nullptr;
};

// EnumWindows callback: it returns FALSE to stop at the first visible top-level window of that
// process with that class, and TRUE to continue.
BOOL CALLBACK match_window(HWND window, LPARAM context)
{
    auto& search = *reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] {};
    GetClassNameW(window, name, 64);
    if (owner == search.process_id && std::wstring(name) == search.class_name && IsWindowVisible(window)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND find_window(DWORD process_id, const wchar_t* class_name)
{
    Search search { process_id, class_name };
    EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

SettingsProcess::SettingsProcess()
    : SettingsProcess(Options {})
{
}

// root_ is declared before the folder members and options_ before all of them, so the temporary
// root exists and profile_name is set when these paths are joined.
SettingsProcess::SettingsProcess(Options options)
    : options_(std::move(options))
    , program_folder_(root_ / "program")
    , app_data_(root_ / "appdata")
    , profile_(root_ / options_.profile_name)
    , public_(root_ / "public")
    , log_(root_ / "powershell.log")
{
    // An empty program path means the build under test.
    if (options_.program.empty())
        options_.program = windows_path(SETTINGS_PROGRAM);
    for (const std::string& folder : { program_folder_, app_data_ + "\\Frameloft", profile_, public_ })
        std::filesystem::create_directories(std::filesystem::path(wide_path(folder)));
    write_bytes(join_path(program_folder_, "ffmpeg.exe"), "");
    if (options_.frameloft_beside)
        write_bytes(join_path(program_folder_, "frameloft.exe"), "");
}

// Exit code 99 marks a forced end. The wait lets the process exit before the members, including
// the temporary root, are destroyed.
SettingsProcess::~SettingsProcess()
{
    if (process_ && running()) {
        TerminateProcess(process_.get(), 99);
        WaitForSingleObject(process_.get(), 20000);
    }
}

std::string SettingsProcess::config_file(const std::string& name) const
{
    return app_data_ + "\\Frameloft\\" + name;
}

// Builds a Unicode environment block of name=value strings, each ending in a NUL, with one more
// NUL ending the block. The inherited variables are kept with the test's overrides applied, and
// std::map keeps the names sorted.
std::vector<wchar_t> SettingsProcess::environment_block() const
{
    std::map<std::wstring, std::wstring> variables;
    const wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* entry = inherited; *entry; entry += wcslen(entry) + 1) {
        const std::wstring line(entry);
        // The search starts at index 1 so that names beginning with '=' keep that character
        // instead of splitting there.
        const size_t equals = line.find(L'=', 1);
        if (equals != std::wstring::npos)
            variables[line.substr(0, equals)] = line.substr(equals + 1);
    }
    FreeEnvironmentStringsW(const_cast<wchar_t*>(inherited));
    // Windows treats variable names without case; drop the inherited spellings first.
    for (const wchar_t* name : { L"APPDATA", L"USERPROFILE", L"PUBLIC", L"FRAMELOFT_STAND_IN_LOG" }) {
        // erase returns the next iterator, so removing an entry never invalidates the walk.
        for (auto it = variables.begin(); it != variables.end();)
            it = _wcsicmp(it->first.c_str(), name) == 0 ? variables.erase(it) : std::next(it);
    }
    variables[L"APPDATA"] = wide_path(app_data_);
    variables[L"FRAMELOFT_STAND_IN_LOG"] = wide_path(log_);
    // With profile_set or public_set false, the variable is absent from the child, because its
    // inherited spelling was already dropped.
    if (options_.profile_set)
        variables[L"USERPROFILE"] = wide_path(profile_);
    if (options_.public_set)
        variables[L"PUBLIC"] = wide_path(public_);

    std::vector<wchar_t> block;
    for (const auto& [name, value] : variables) {
        const std::wstring line = name + L"=" + value;
        block.insert(block.end(), line.begin(), line.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

std::string SettingsProcess::launch(const std::string& error_file)
{
    // The program is copied under this name so that it runs from the program folder, beside the
    // seeded files.
    const std::string program = join_path(program_folder_, "frameloft-settings.exe");
    if (!copy_file(options_.program, program))
        return "cannot copy the programs into " + program_folder_;

    // The error file's handle is inheritable so the child can write its standard error there.
    // Handles are inherited only when an error file is given.
    SECURITY_ATTRIBUTES inherit { .nLength = sizeof(SECURITY_ATTRIBUTES), .bInheritHandle = TRUE };
    UniqueFile errors;
    if (!error_file.empty())
        errors.reset(CreateFileW(wide_path(error_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, nullptr));
    auto started = start_process(program, "\"" + program + "\"",
        { .inherit_handles = !error_file.empty(),
            .error = error_file.empty() ? nullptr : errors.get(),
            .environment = environment_block(),
            .working_folder = program_folder_ });
    if (!started)
        return started.error().text();
    process_ = std::move(started->process);
    process_id_ = started->id;
    return "";
}

std::string SettingsProcess::start()
{
    if (std::string failed = launch(""); !failed.empty())
        return failed;
    // Polls until the window appears and stores it in window_, which later control and label
    // lookups use.
    if (!wait_until([this] { return (window_ = find_window(process_id_, L"FrameloftSettingsClass")) != nullptr; }))
        return "the settings window never showed";
    return "";
}

std::string SettingsProcess::start_capturing_errors(const std::string& error_file)
{
    return launch(error_file);
}

HWND SettingsProcess::label(const std::wstring& text) const
{
    // Searches only the direct children of window_ for a Static control whose text matches
    // exactly.
    return FindWindowExW(window_, nullptr, L"Static", text.c_str());
}

LRESULT SettingsProcess::send(HWND target, UINT message, WPARAM wparam, LPARAM lparam) const
{
    DWORD_PTR answer = 0;
    // Waits at most 10 seconds; a failure or timeout gives -1, which text() reports as "<no
    // answer>".
    if (!SendMessageTimeoutW(target, message, wparam, lparam, SMTO_NORMAL, 10000, &answer))
        return -1;
    return static_cast<LRESULT>(answer);
}

std::wstring SettingsProcess::text(HWND control) const
{
    const LRESULT length = send(control, WM_GETTEXTLENGTH);
    if (length < 0)
        return L"<no answer>";
    // The extra character gives room for the NUL that WM_GETTEXT writes. Resizing to the copied
    // count then drops it, or empties the text when nothing was copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = send(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

RECT SettingsProcess::client_rect(HWND control) const
{
    RECT rect {};
    GetWindowRect(control, &rect);
    // The two corners of the RECT are mapped as two POINTs, from screen coordinates into the
    // window's client coordinates.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT SettingsProcess::screen_point(int client_x, int client_y) const
{
    POINT point { client_x, client_y };
    ClientToScreen(window_, &point);
    return point;
}

std::optional<DWORD> SettingsProcess::wait_exit() const
{
    // Gives none if the program was never started or did not end within 20 seconds.
    if (!process_ || WaitForSingleObject(process_.get(), 20000) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

bool SettingsProcess::running() const
{
    return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

HWND SettingsProcess::message_box() const
{
    // "#32770" is the standard dialog class, which message boxes use.
    return find_window(process_id_, L"#32770");
}

} // namespace frameloft::testing
