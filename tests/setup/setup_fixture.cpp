/*
 * Helpers shared by the setup tests: paths of the built programs and of their builds under test,
 * removal of the program folder, reading the buttons and icon of a shown message box, starting and
 * waiting for processes, telling which file a process runs and whether it is held suspended, and
 * making this process the shell window. A box's icon is told by grabbing the screen under its icon
 * control and comparing it with each system icon drawn on black and on white. Only pixels that
 * come out the same on both backgrounds are compared.
 */
#include "setup_fixture.hpp"

#include "common/command_line.hpp"
#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "ffmpeg/candidates.hpp"
#include "support/start_process.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

// Exported by user32 but missing from MinGW's headers.
extern "C" BOOL WINAPI SetShellWindow(HWND window);

namespace frameloft::testing {

// For example, "frameloft-settings.exe" gives
// FRAMELOFT_BUILT_PROGRAMS\settings\frameloft-settings.exe.
std::string built_program(const std::string& name)
{
    // Each program is built in the folder of its sources.
    static const std::pair<std::string_view, std::string_view> folders[] = { { "frameloft.exe", "frameloft" },
        { "frameloft-video.exe", "frameloft-video" }, { "frameloft-settings.exe", "settings" },
        { "uninstall.exe", "uninstall" }, { "frameloft_installer.exe", "installer" } };
    for (const auto& [program, folder] : folders)
        if (program == name)
            return std::string(FRAMELOFT_BUILT_PROGRAMS) + "\\" + std::string(folder) + "\\" + name;
    // A name that is not in the table gives an empty path.
    return {};
}

std::string program_under_test(const std::string& name)
{
    return std::string(FRAMELOFT_PROGRAMS_UNDER_TEST) + "\\" + name;
}

std::string installed(const std::string& name)
{
    return join_path(INSTALL_DIR, name);
}

void remove_install_dir()
{
    // The error_code overload does not throw, so a folder that is already gone is not a failure.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(to_wide(INSTALL_DIR)), ignored);
}

namespace {

using Pixels = std::vector<uint32_t>;

// Paints onto a fresh 32-bit top-down bitmap of the size through paint(dc),
// which starts from the background, and reads back its 0x00RRGGBB pixels.
template <class Paint> Pixels paint_pixels(int width, int height, uint32_t background, Paint paint)
{
    // The negative height makes the bitmap top-down, so row 0 is the top row; 32 bits with BI_RGB
    // give one uint32_t per pixel.
    const BITMAPINFO info { .bmiHeader = { .biSize = sizeof(BITMAPINFOHEADER),
                                .biWidth = width,
                                .biHeight = -height,
                                .biPlanes = 1,
                                .biBitCount = 32,
                                .biCompression = BI_RGB } };
    void* bits = nullptr;
    const UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    const UniqueBitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
    Pixels pixels(static_cast<size_t>(width) * height, background);
    // The background is written before painting, so paint draws over a known colour.
    std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
    paint(dc.get());
    // Drawing may be batched, so it is flushed before the bits are read back.
    GdiFlush();
    std::copy_n(static_cast<const uint32_t*>(bits), pixels.size(), pixels.begin());
    // The bitmap is deselected before the handles close, because GDI does not delete a bitmap that
    // is still selected into a DC.
    SelectObject(dc.get(), previous);
    // The top byte is not part of the colour and may differ between draws, so it is cleared before
    // pixels are compared.
    for (uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFF;
    return pixels;
}

// Draws an icon at the size onto a solid background.
Pixels draw_icon(HICON icon, int width, int height, uint32_t background)
{
    return paint_pixels(
        width, height, background, [&](HDC dc) { DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL); });
}

// The screen's pixels under a window.
Pixels grab_window(HWND window, int& width, int& height)
{
    RECT rect {};
    GetWindowRect(window, &rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    return paint_pixels(width, height, 0, [&](HDC dc) {
        const HDC screen = GetDC(nullptr);
        // The copy is taken from the screen at the window's place, so whatever lies on top of the
        // window is grabbed instead.
        BitBlt(dc, 0, 0, rect.right - rect.left, rect.bottom - rect.top, screen, rect.left, rect.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
    });
}

// True when every pixel that the icon covers whatever lies under it (the same
// on black and on white) is on the screen as drawn.
bool shows_icon(const Pixels& shown, int width, int height, LPCWSTR icon_id)
{
    const HICON icon = LoadIconW(nullptr, icon_id);
    if (!icon)
        return false;
    const Pixels on_black = draw_icon(icon, width, height, 0x000000);
    const Pixels on_white = draw_icon(icon, width, height, 0xFFFFFF);
    size_t covered = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        // A pixel that differs between the two backgrounds is at least partly transparent, and is
        // skipped.
        if (on_black[i] != on_white[i])
            continue;
        ++covered;
        if (shown[i] != on_black[i])
            return false;
    }
    // More than a quarter of the pixels must be covered: a 32x32 grab has 1024 pixels, so it needs
    // at least 257 covered.
    return covered > shown.size() / 4;
}

} // namespace

BoxLook read_box_look(const MessageBoxSeen& box)
{
    const HWND window = box.window;
    BoxLook look { {}, BoxIcon::none };
    // This list is in ascending id order, so the ids are found in that order.
    for (int id : { IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDTRYAGAIN, IDCONTINUE })
        if (const HWND button = GetDlgItem(window, id); button && IsWindowVisible(button))
            look.buttons.push_back(id);
    // The icon's static control has the id 0x0440 (stc1).
    const HWND icon = GetDlgItem(window, 0x0440);
    // A box without a visible icon control, or whose control holds no icon, is reported as having
    // no icon.
    if (!icon || !IsWindowVisible(icon) || !SendMessageW(icon, STM_GETICON, 0, 0))
        return look;
    // The box paints itself once it shows; until then the grab holds no icon.
    const std::pair<LPCWSTR, BoxIcon> icons[] = { { IDI_INFORMATION, BoxIcon::information },
        { IDI_QUESTION, BoxIcon::question }, { IDI_WARNING, BoxIcon::warning }, { IDI_ERROR, BoxIcon::error } };
    // The icon stays unknown if no system icon matches before the ten seconds run out. A later
    // match in the list overwrites an earlier one.
    look.icon = BoxIcon::unknown;
    wait_until(
        [&] {
            int width = 0;
            int height = 0;
            const Pixels shown = grab_window(icon, width, height);
            for (const auto& [id, kind] : icons)
                if (shows_icon(shown, width, height, id))
                    look.icon = kind;
            return look.icon != BoxIcon::unknown;
        },
        std::chrono::seconds(10));
    return look;
}

void PrintTo(const BoxLook& look, std::ostream* out)
{
    // The names are indexed by the enum's value, so they must keep BoxIcon's declaration order.
    static const char* const names[] = { "none", "information", "question", "warning", "error", "unknown" };
    *out << "buttons {";
    for (int id : look.buttons)
        *out << " " << id;
    *out << " }, icon " << names[static_cast<int>(look.icon)];
}

UniqueHandle start_program(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& working_folder)
{
    auto started = start_process(program, join_command_line(program, arguments), { .working_folder = working_folder });
    if (!started) {
        // The test is marked failed but goes on, and gets an empty handle.
        ADD_FAILURE() << started.error().text();
        return {};
    }
    return std::move(started->process);
}

bool wait_for_exit(const UniqueHandle& process, std::chrono::milliseconds timeout)
{
    // A timeout, or a wait on an empty handle that fails, gives false.
    return WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

bool process_runs(DWORD id, const std::string& path)
{
    // Limited query access is enough to read the image name.
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    wchar_t image[MAX_PATH * 2];
    DWORD size = std::size(image);
    // The full image path is compared ordinally and ignoring case. A process that has ended or
    // that cannot be opened gives false.
    return process && QueryFullProcessImageNameW(process.get(), 0, image, &size)
        && CompareStringOrdinal(image, static_cast<int>(size), to_wide(path).c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool program_runs(const std::string& path)
{
    for (const RunningProcess& running : running_processes())
        if (process_runs(running.id, path))
            return true;
    return false;
}

bool is_held(DWORD process)
{
    bool any = false;
    for (const DWORD id : process_threads(process)) {
        // A thread's suspend count, read by raising it and lowering it again.
        const UniqueHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, id));
        // SuspendThread returns the count from before the call, so 0 means the thread was running,
        // and DWORD(-1) means it failed.
        const DWORD suspended = thread ? SuspendThread(thread.get()) : DWORD(-1);
        if (suspended == DWORD(-1))
            return false;
        // The thread is resumed at once, which puts its count back.
        ResumeThread(thread.get());
        if (suspended == 0)
            return false;
        any = true;
    }
    // A process with no threads listed counts as not held.
    return any;
}

// window_ is declared before played_, so it exists when SetShellWindow runs. The claim fails, and
// played_ is false, if the window could not be made or the system refuses it.
PlayedShell::PlayedShell()
    : window_(CreateWindowW(L"STATIC", L"Desktop shell", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr))
    , played_(window_ && SetShellWindow(window_))
{
}

PlayedShell::~PlayedShell()
{
    // The window is destroyed whether or not it became the shell window.
    if (window_)
        DestroyWindow(window_);
}

} // namespace frameloft::testing
