#include "support/message_box.hpp"

#include "common/utf.hpp"
#include "support/wait_until.hpp"

namespace frameloft::testing {
namespace {

// The static control that holds a message box's text.
constexpr int TEXT_ID = 0xFFFF;

struct CaptionCount {
    std::wstring caption;
    int count = 0;
};

BOOL CALLBACK count_caption(HWND window, LPARAM state)
{
    auto& counting = *reinterpret_cast<CaptionCount*>(state);
    wchar_t text[256] {};
    GetWindowTextW(window, text, 256);
    if (counting.caption == text && IsWindowVisible(window))
        ++counting.count;
    return TRUE;
}

} // namespace

std::optional<MessageBoxSeen> wait_for_message_box(const std::string& caption, std::chrono::milliseconds timeout)
{
    HWND box = nullptr;
    const std::wstring wide_caption = to_wide(caption);
    if (!wait_until(
            [&] { return (box = FindWindowW(L"#32770", wide_caption.c_str())) && IsWindowVisible(box); }, timeout))
        return std::nullopt;
    return MessageBoxSeen { box, message_box_text(box) };
}

std::string message_box_text(HWND box)
{
    wchar_t text[4096] {};
    wait_until([&] { return GetDlgItemTextW(box, TEXT_ID, text, 4096) > 0; }, std::chrono::seconds(5));
    return to_utf8(text);
}

int boxes_with_caption(const std::string& caption)
{
    CaptionCount counting { to_wide(caption) };
    EnumWindows(count_caption, reinterpret_cast<LPARAM>(&counting));
    return counting.count;
}

void press_button(const MessageBoxSeen& box, int button)
{
    PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

void dismiss_box(HWND box)
{
    press_button({ box }, IDOK);
    wait_until([&] { return !IsWindow(box); });
}

} // namespace frameloft::testing
