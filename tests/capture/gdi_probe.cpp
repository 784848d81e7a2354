#include "capture/gdi_probe.hpp"

#include <windows.h>

namespace frameloft::testing {
namespace {

uint32_t gdi_object_count()
{
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

// The table index of a fresh GDI object's handle, the object deleted again.
uint32_t next_free_slot()
{
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const auto slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(brush) & 0xFFFF);
    DeleteObject(brush);
    return slot;
}

bool gdi_count_works()
{
    HBRUSH held = CreateSolidBrush(RGB(4, 5, 6));
    const bool works = gdi_object_count() > 0;
    DeleteObject(held);
    return works;
}

} // namespace

GdiLeakProbe::GdiLeakProbe()
    : counts_objects_(gdi_count_works())
    , count_(gdi_object_count())
    , slot_(next_free_slot())
{
}

bool GdiLeakProbe::leaked() const
{
    if (counts_objects_)
        return gdi_object_count() != count_;
    return next_free_slot() != slot_;
}

} // namespace frameloft::testing
