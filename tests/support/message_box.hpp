#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

namespace frameloft::testing {

// A message box of any process, found by its caption, with its text.
struct MessageBoxSeen {
    HWND window = nullptr;
    std::string text;
};

// Waits until a message box with this caption shows and its text is in place.
std::optional<MessageBoxSeen> wait_for_message_box(
    const std::string& caption, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A message box's text, once it is in place (empty when it never is).
std::string message_box_text(HWND box);

// The number of visible top-level windows with this caption.
int boxes_with_caption(const std::string& caption);

// Presses a button (IDOK, IDYES, IDNO) of a message box.
void press_button(const MessageBoxSeen& box, int button);

// Presses OK and waits until the box has gone.
void dismiss_box(HWND box);

} // namespace frameloft::testing
