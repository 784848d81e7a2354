#pragma once

#include <cstdint>

namespace frameloft::testing {

// Tells whether the code run between construction and leaked() kept a GDI
// object. Windows counts them with GetGuiResources; Wine answers 0 there, so
// under Wine the probe checks instead that a new object takes the handle slot
// freed just before (Wine reuses freed slots last-in first-out), which it does
// not when something still holds an object. No other thread may touch GDI
// meanwhile.
class GdiLeakProbe {
public:
    GdiLeakProbe();
    [[nodiscard]] bool leaked() const;

private:
    bool counts_objects_;
    uint32_t count_;
    uint32_t slot_;
};

} // namespace frameloft::testing
