#pragma once

#include "common/handle.hpp"
#include "support/native_thread.hpp"

#include <windows.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace frameloft::testing {

// A plain window painted with solid colour blocks, run by a thread of its own
// so that it repaints whatever the test thread is doing.
class ColourWindow {
public:
    struct Block {
        RECT rect; // client coordinates, right and bottom exclusive
        COLORREF colour;
    };

    // Blocks until the window exists (handle() is null when it could not be made); `background` fills what no block
    // covers.
    ColourWindow(RECT screen_rect, COLORREF background, std::vector<Block> blocks = {});
    ~ColourWindow();
    ColourWindow(const ColourWindow&) = delete;
    ColourWindow& operator=(const ColourWindow&) = delete;

    // Replaces the blocks and asks for a repaint.
    void repaint(COLORREF background, std::vector<Block> blocks);

    // Keeps the window's thread busy, so that it handles nothing, its repaints
    // included, until release(): a window uncovered meanwhile goes on showing
    // what covered it. True once the thread is busy.
    [[nodiscard]] bool keep_busy();
    void release();

    HWND handle() const { return window_; }

private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void run(RECT screen_rect, std::promise<HWND>& created);
    void paint(HWND window);

    UniqueHandle busy_ { CreateEventW(nullptr, TRUE, FALSE, nullptr) };
    UniqueHandle released_ { CreateEventW(nullptr, TRUE, TRUE, nullptr) };
    std::mutex mutex_;
    COLORREF background_;
    std::vector<Block> blocks_;
    HWND window_ = nullptr;
    NativeThread thread_;
};

} // namespace frameloft::testing
