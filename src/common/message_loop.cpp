/*
 * Pumps the calling thread's messages, translating keystrokes into character messages before
 * dispatching each one.
 */
#include "common/message_loop.hpp"

#include <windows.h>

namespace frameloft {

void run_message_loop()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace frameloft
