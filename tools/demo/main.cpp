// The main job end to end, for the README's demonstration: the selection
// overlay, the grab, the PNG encoding that settings.json asks for and the
// upload with config.toml. Prints the public link on success.
#include "config/config.hpp"
#include "overlay/overlay.hpp"
#include "png/capture_png.hpp"
#include "settings/settings.hpp"
#include "upload/upload_client.hpp"

#include <cstdio>
#include <string>
#include <string_view>

using namespace frameloft;

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "Screenshot failed: %s\n", message.c_str());
    return 1;
}

} // namespace

int main()
{
    const auto config = load_config();
    if (!is_configured(config))
        return fail("config.toml holds no API key: " + config_path());
    const AppSettings settings = load_settings();

    const SelectionResult selection = select_region(CaptureMode::Screenshot);
    if (selection.kind != SelectionKind::Snap)
        return fail("the selection was cancelled");

    const auto png = capture_and_encode_png(
        selection.x, selection.y, selection.width, selection.height, settings.general.image_compression);
    if (!png)
        return fail(png.error().text());
    const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    const auto link = upload_file(bytes, "png", "image/png", *config);
    if (!link)
        return fail(link.error().text());

    std::printf("%d x %d at (%d, %d), %zu bytes of PNG\n%s\n", selection.width, selection.height, selection.x,
        selection.y, png->size(), link->c_str());
    return 0;
}
