/*
 * hand_over_link runs the clipboard step and then the browser step, each on its own. Each helper
 * returns quietly on any failure, and an opened clipboard is closed on every path.
 */
#include "hand_over/hand_over.hpp"

#include "common/utf.hpp"
#include "hand_over/web_link.hpp"

#include <windows.h>

#include <shellapi.h>

#include <cstring>

namespace frameloft {
namespace {

// Gives up after CLIPBOARD_OPEN_TRIES refusals and sleeps after each one, the last included, so a
// clipboard that stays busy costs 6 × 5 ms = 30 ms.
bool open_clipboard()
{
    for (int attempt = 0; attempt < CLIPBOARD_OPEN_TRIES; ++attempt) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(CLIPBOARD_RETRY_SLEEP_MS);
    }
    return false;
}

// A NUL-terminated UTF-16 copy in movable global memory, as CF_UNICODETEXT wants.
HGLOBAL unicode_text(const std::wstring& text)
{
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return nullptr;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, text.c_str(), bytes);
    GlobalUnlock(memory);
    return memory;
}

void copy_to_clipboard(std::string_view link)
{
    if (!open_clipboard())
        return;
    // If emptying fails, nothing is written, but the clipboard is still closed below.
    if (EmptyClipboard()) {
        HGLOBAL memory = unicode_text(to_wide(link));
        // The clipboard owns the memory only once it has accepted it.
        if (memory && !SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
    }
    CloseClipboard();
}

void open_in_browser(std::string_view link)
{
    if (!is_web_link(link))
        return;
    // The shell's result is not checked, so a link that fails to open is dropped without notice.
    ShellExecuteW(nullptr, L"open", to_wide(link).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace

void hand_over_link(std::string_view link, const GeneralSettings& settings)
{
    if (settings.copy_to_clipboard)
        copy_to_clipboard(link);
    if (settings.open_browser)
        open_in_browser(link);
}

} // namespace frameloft
