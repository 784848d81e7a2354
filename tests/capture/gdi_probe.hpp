#pragma once

#include <windows.h>

#include <cstdint>

namespace frameloft::testing {

// Tells whether the code run between construction and leaked() kept a GDI
// object. Windows counts them with GetGuiResources; Wine answers 0 there, so
// under Wine the probe counts the used slots of the process's GDI handle table
// itself (Wine takes a handle without its generation bits for whatever object
// holds that slot). No other thread may make or delete GDI objects meanwhile.
class GdiLeakProbe {
public:
    GdiLeakProbe();
    [[nodiscard]] bool leaked() const;

private:
    uint32_t count_;
};

// A CreateCompatibleDC that fails as the system does when it is out of memory.
HDC WINAPI no_memory_dc(HDC);

} // namespace frameloft::testing
