/*
 * Checks the pixels the overlay paints around a finished Ask selection: the cyan frame with black
 * on both sides, the veiled interior, the toolbar's border and background, and each button's fill
 * and frame colours at rest and under the pointer. A solid backdrop window covers the screen
 * beneath, the shared driver supplies the input, and Escape closes the overlay at the end, which
 * must come back as a cancel.
 */
#include "overlay/overlay.hpp"

#include "capture/colour_window.hpp"
#include "overlay/overlay_driver.hpp"
#include "overlay/xdotool.hpp"
#include "support/step.hpp"

#include <gtest/gtest.h>

#include <string>

namespace frameloft {
namespace {

using namespace testing;

constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF cyan = RGB(0, 255, 255);

struct Button {
    const char* name;
    int32_t left, right; // from the toolbar's left edge, right exclusive
    COLORREF fill, fill_hovered, frame, frame_hovered; // as RGB
};
const Button buttons[] = {
    { "Snap", 5, 85, RGB(26, 73, 30), RGB(36, 99, 43), RGB(41, 168, 50), RGB(62, 224, 74) },
    { "Video", 90, 175, RGB(112, 69, 10), RGB(156, 96, 14), RGB(209, 139, 27), RGB(250, 165, 33) },
    { "Cancel", 180, 255, RGB(126, 28, 30), RGB(184, 40, 43), RGB(184, 45, 48), RGB(255, 65, 69) },
};

// The colours a button shows, checked away from its centred text.
void expect_button(const Box& toolbar, const Button& b, bool hovered)
{
    const std::string what = std::string(b.name) + (hovered ? " hovered" : "");
    const COLORREF fill = hovered ? b.fill_hovered : b.fill;
    const COLORREF frame = hovered ? b.frame_hovered : b.frame;
    // Samples stay near the button's left edge, away from its centred text: 3 pixels in at row 8
    // for the fill, row 5 for the frame and row 4 for the toolbar's background just above it.
    EXPECT_TRUE(screen_shows(toolbar.left + b.left + 3, toolbar.top + 8, fill)) << what << " fill";
    EXPECT_EQ(screen_pixel(toolbar.left + b.left, toolbar.top + 20), opaque(frame)) << what;
    EXPECT_EQ(screen_pixel(toolbar.right - TOOLBAR_WIDTH + b.right - 1, toolbar.top + 34), opaque(frame)) << what;
    EXPECT_EQ(screen_pixel(toolbar.left + b.left + 3, toolbar.top + 5), opaque(frame)) << what;
    EXPECT_EQ(screen_pixel(toolbar.left + b.left + 3, toolbar.top + 4), opaque(RGB(18, 20, 24))) << what;
}

TEST(OverlayPainting, FrameToolbarAndButtonsShowTheirColours)
{
    // The backdrop is placed at the virtual screen's real origin, while screen_shows takes desktop
    // points, so 5,5 lies inside the backdrop's top-left corner.
    const LONG left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    ColourWindow backdrop({ left, top, left + desktop().width, top + desktop().height }, RGB(90, 120, 150));
    ASSERT_TRUE(screen_shows(5, 5, RGB(90, 120, 150)));
    // Away from the rectangle and its toolbar, wherever the screen ends.
    const std::string away_x = std::to_string(desktop().width - 100), away_y = std::to_string(desktop().height - 100);
    OverlayThread overlay;
    const Selected r { 300, 200, 200, 150 };
    STEP(overlay.open(CaptureMode::Ask));
    STEP(select_with_toolbar(overlay, r));

    // One black pixel outside, then two cyan and one black inside, on all four sides.
    const COLORREF across[] = { black, cyan, cyan, black };
    // Probing at the middle of each side keeps away from the frame's corners; for this rectangle
    // that is x 400 and y 275.
    const int32_t mid_x = r.x + r.width / 2, mid_y = r.y + r.height / 2;
    for (int i = 0; i < 4; ++i) {
        // Pixel i walks inwards from one outside each edge: on the left x runs 299 to 302, on the
        // right 500 down to 497, since r.x + r.width is the first column past the rectangle.
        EXPECT_EQ(screen_pixel(r.x - 1 + i, mid_y), opaque(across[i])) << "left " << i;
        EXPECT_EQ(screen_pixel(r.x + r.width - i, mid_y), opaque(across[i])) << "right " << i;
        EXPECT_EQ(screen_pixel(mid_x, r.y - 1 + i), opaque(across[i])) << "top " << i;
        EXPECT_EQ(screen_pixel(mid_x, r.y + r.height - i), opaque(across[i])) << "bottom " << i;
    }
    EXPECT_EQ(screen_pixel(mid_x, mid_y), opaque(black)) << "the selection is veiled like the rest";

    const Box toolbar = toolbar_box(r, desktop());
    // The toolbar's outermost pixels are its grey border, and two pixels in it shows its dark
    // background.
    EXPECT_EQ(screen_pixel(toolbar.left, toolbar.top), opaque(RGB(58, 58, 58)));
    EXPECT_EQ(screen_pixel(toolbar.right - 1, toolbar.bottom - 1), opaque(RGB(58, 58, 58)));
    EXPECT_EQ(screen_pixel(toolbar.left + 2, toolbar.bottom - 3), opaque(RGB(18, 20, 24)));

    STEP(xdotool({ "mousemove", away_x, away_y }));
    for (const Button& b : buttons)
        expect_button(toolbar, b, false);
    // The pointer goes 40 pixels into each button at row 20 in turn, and only that button may show
    // its hovered colours.
    for (const Button& hovered : buttons) {
        STEP(xdotool(
            { "mousemove", std::to_string(toolbar.left + hovered.left + 40), std::to_string(toolbar.top + 20) }));
        for (const Button& b : buttons)
            expect_button(toolbar, b, &b == &hovered);
    }
    // Moving away again must bring every button back to its resting colours.
    STEP(xdotool({ "mousemove", away_x, away_y }));
    for (const Button& b : buttons)
        expect_button(toolbar, b, false);

    STEP(xdotool({ "key", "Escape" }));
    const OverlayThread::Outcome outcome = overlay.finish();
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->kind, SelectionKind::Cancelled);
}

} // namespace
} // namespace frameloft
