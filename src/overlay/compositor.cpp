#include "overlay/compositor.hpp"

#include "common/handle.hpp"

#include <windows.h>

#include <optional>

namespace frameloft {
namespace {

// Calls a function of dwmapi.dll; nullopt when the system has no such DLL or function.
template <class Function, class... Arguments>
std::optional<HRESULT> call_dwmapi(const char* name, Arguments... arguments)
{
    const UniqueModule dwmapi(LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!dwmapi)
        return std::nullopt;
    auto* function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dwmapi.get(), name)));
    if (!function)
        return std::nullopt;
    return function(arguments...);
}

bool composition_enabled()
{
    BOOL enabled = FALSE;
    const auto result = call_dwmapi<HRESULT(WINAPI*)(BOOL*)>("DwmIsCompositionEnabled", &enabled);
    return result && SUCCEEDED(*result) && enabled;
}

void flush_composition()
{
    // Blocks until the compositor has presented the changes made so far;
    // a failure only loses the wait.
    (void)call_dwmapi<HRESULT(WINAPI*)()>("DwmFlush");
}

} // namespace

Compositor system_compositor()
{
    return { .composing = composition_enabled, .wait_for_present = flush_composition };
}

void wait_for_screen_update(const Compositor& compositor)
{
    if (compositor.composing())
        compositor.wait_for_present();
}

} // namespace frameloft
