#include "capture/gdi_probe.hpp"

#include <windows.h>

namespace frameloft::testing {
namespace {

// The slots a handle's low 16 bits can name.
constexpr uintptr_t handle_slots = 0x10000;

uint32_t used_table_slots()
{
    uint32_t used = 0;
    for (uintptr_t slot = 1; slot < handle_slots; ++slot)
        used += GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0;
    return used;
}

uint32_t gdi_object_count()
{
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    return counted > 0 ? counted : used_table_slots();
}

} // namespace

GdiLeakProbe::GdiLeakProbe()
    : count_(gdi_object_count())
{
}

bool GdiLeakProbe::leaked() const
{
    return gdi_object_count() != count_;
}

HDC WINAPI no_memory_dc(HDC)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

} // namespace frameloft::testing
