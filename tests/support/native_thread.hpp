#pragma once

#include "common/handle.hpp"

#include <windows.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace frameloft::testing {

// A thread of the system's own, for test windows: joined by waiting on its
// handle, without the C runtime's thread table in between.
class NativeThread {
public:
    NativeThread() = default;
    explicit NativeThread(std::function<void()> body)
    {
        auto owned = std::make_unique<std::function<void()>>(std::move(body));
        handle_.reset(CreateThread(nullptr, 0, &entry, owned.get(), 0, nullptr));
        if (!handle_)
            throw std::runtime_error("the test thread could not be started");
        owned.release();
    }

    void join()
    {
        if (handle_)
            WaitForSingleObject(handle_.get(), INFINITE);
        handle_.reset();
    }

private:
    static DWORD WINAPI entry(void* parameter)
    {
        const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
        (*body)();
        return 0;
    }

    UniqueHandle handle_;
};

} // namespace frameloft::testing
