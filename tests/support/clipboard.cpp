/*
 * Reads the clipboard's Unicode text, retrying OpenClipboard while another window holds it.
 */
#include "support/clipboard.hpp"

#include "common/utf.hpp"
#include "support/wait_until.hpp"

#include <windows.h>

namespace frameloft::testing {

std::optional<std::string> clipboard_text()
{
    if (!wait_until([] { return OpenClipboard(nullptr) != FALSE; }, std::chrono::seconds(5)))
        return std::nullopt;
    std::optional<std::string> text;
    // With no text data, or a failed lock, the result stays nullopt.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = to_utf8(chars);
            GlobalUnlock(data);
        }
    }
    // Once opened, the clipboard is closed on every path.
    CloseClipboard();
    return text;
}

} // namespace frameloft::testing
