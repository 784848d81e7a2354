#pragma once

#include <windows.h>

namespace frameloft {

// The procedure of the two hotkey boxes: a key press writes the combination's
// text instead of typing, Backspace and Delete empty the box, and keys
// without a name change nothing; PrintScreen's key-up counts as its press
// where no key-down came before it while the box had the focus.
// Every message but the key messages reaches the edit control as usual.
LRESULT CALLBACK hotkey_edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace frameloft
