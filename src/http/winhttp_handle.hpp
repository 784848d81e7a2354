#pragma once

#include "common/handle.hpp"

#include <windows.h>
#include <winhttp.h>

namespace frameloft::http {

struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { WinHttpCloseHandle(h); }
};

// A WinHTTP session, connection or request handle.
using UniqueInternet = Unique<InternetHandleTraits>;

} // namespace frameloft::http
