#pragma once

namespace frameloft {

// Dispatches the calling thread's messages until WM_QUIT (or a failed
// GetMessageW) ends the loop.
void run_message_loop();

} // namespace frameloft
