/*
 * Runs select_region end to end with real pointer and key input. Each case covers the whole
 * virtual screen with a backdrop of one colour, opens the overlay on the fixture's worker thread,
 * drives presses, drags, releases and keys through xdotool, and checks the returned kind and
 * rectangle. expect_outcome also requires that the overlay window was gone once select_region
 * returned and that no WM_QUIT was left behind. Rectangles are written in desktop points and
 * turned into virtual-screen pixels with on_screen before comparing. Most cases loop over all
 * three capture modes, reopening the overlay on the same thread.
 */
#include "overlay/overlay.hpp"

#include "capture/colour_window.hpp"
#include "capture/screen_capture.hpp"
#include "overlay/overlay_driver.hpp"
#include "overlay/xdotool.hpp"
#include "support/step.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <string>

namespace frameloft {
namespace {

using namespace testing;

constexpr COLORREF backdrop_colour = RGB(90, 120, 150);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF cyan = RGB(0, 255, 255);

// Any mode other than Ask and Screenshot is named Video.
const char* mode_name(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::Ask:
        return "Ask";
    case CaptureMode::Screenshot:
        return "Screenshot";
    default:
        return "Video";
    }
}

std::string key(const char* name)
{
    return xdotool({ "key", name });
}

VirtualScreen screen()
{
    return desktop();
}

// The virtual screen as a window rectangle.
RECT screen_rect()
{
    // Unlike desktop(), this keeps the virtual screen's real origin, which a window covering every
    // monitor needs.
    const LONG left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return { left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN) };
}

// Each pixel is compared with the colour made opaque; an image with no pixels passes.
bool all_pixels_are(const RgbaImage& image, COLORREF colour)
{
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (rgba_at(image, x, y) != opaque(colour))
                return false;
    return true;
}

// The cases place their rectangles and clicks within this much of the desktop.
constexpr int32_t needed_width = 1000;
constexpr int32_t needed_height = 720;

// A desktop of one known colour under the overlay, and the overlay's thread.
struct OverlayOnDesktop : ::testing::Test {
    void SetUp() override
    {
        // Checked before any input, so a small display fails with its size rather than with clicks
        // that miss.
        ASSERT_TRUE(screen().width >= needed_width && screen().height >= needed_height)
            << "the screen is " << screen().width << " x " << screen().height << ", smaller than the " << needed_width
            << " x " << needed_height << " these tests need (scripts/test.sh starts a display of 1280 x 800)";
        ASSERT_TRUE(backdrop.handle());
        ASSERT_TRUE(screen_shows(5, 5, backdrop_colour)) << "the backdrop was never painted";
    }
    // Lets go of the button in case a failed step left it held, so it is not still down for the
    // next test.
    void TearDown() override { (void)xdotool({ "mouseup", "1" }); }

    // Waits for select_region to return and checks that the overlay was gone by then.
    void expect_outcome(SelectionResult expected, const std::string& what)
    {
        const OverlayThread::Outcome outcome = overlay.finish();
        ASSERT_TRUE(outcome.result) << what << ": select_region never returned";
        // A window still alive when select_region returned, or a quit left queued, fails the case
        // even when the result is right.
        EXPECT_TRUE(outcome.window_was_gone) << what << ": the overlay outlived select_region";
        EXPECT_FALSE(outcome.quit_left) << what << ": a quit message was left for the caller's loop";
        // A cancel is compared by kind alone; its coordinates are not checked.
        if (expected.kind == SelectionKind::Cancelled) {
            EXPECT_EQ(outcome.result->kind, SelectionKind::Cancelled) << what;
        } else {
            EXPECT_EQ(*outcome.result, on_screen(expected)) << what;
        }
    }

    ColourWindow backdrop { screen_rect(), backdrop_colour };
    OverlayThread overlay;
};

constexpr CaptureMode all_modes[] = { CaptureMode::Ask, CaptureMode::Screenshot, CaptureMode::Video };

// The kind a finished drag gives; Ask gets it from Enter on the toolbar.
SelectionKind kind_of(CaptureMode mode)
{
    // Ask is mapped to Snap because the cases finish it with Enter on the toolbar.
    return mode == CaptureMode::Video ? SelectionKind::Video : SelectionKind::Snap;
}

TEST_F(OverlayOnDesktop, ADragInEveryModeAndDirectionGivesTheSameRectangle)
{
    struct Drag {
        int32_t from_x, from_y, to_x, to_y;
    };
    // The four drags span the same rectangle from each of its corners; e.g. 330,260 to 200,150
    // gives the minimum 200,150 and size 330-200 by 260-150, that is 130 by 110.
    const Drag drags[]
        = { { 200, 150, 330, 260 }, { 330, 260, 200, 150 }, { 330, 150, 200, 260 }, { 200, 260, 330, 150 } };
    for (CaptureMode mode : all_modes) {
        for (const Drag& d : drags) {
            const std::string what = std::string(mode_name(mode)) + " drag from " + std::to_string(d.from_x) + ","
                + std::to_string(d.from_y);
            STEP(overlay.open(mode));
            STEP(press_at(overlay, d.from_x, d.from_y));
            STEP(drag_to(d.from_x, d.from_y, d.to_x, d.to_y));
            STEP(release(overlay));
            if (mode == CaptureMode::Ask) {
                // In Ask the toolbar must show before Return accepts the rectangle.
                const Box toolbar = toolbar_box({ 200, 150, 130, 110 }, screen());
                ASSERT_TRUE(screen_shows(toolbar.left + 2, toolbar.top + 2, RGB(18, 20, 24))) << what;
                STEP(key("Return"));
            }
            expect_outcome({ kind_of(mode), 200, 150, 130, 110 }, what);
        }
    }
}

TEST_F(OverlayOnDesktop, ClicksAndFourPixelDragsKeepItOpenAndFiveByFiveIsAccepted)
{
    for (CaptureMode mode : all_modes) {
        const std::string what = mode_name(mode);
        STEP(overlay.open(mode));
        // A click with no movement must leave the overlay open and take no rectangle.
        STEP(press_at(overlay, 400, 300));
        STEP(release(overlay));

        STEP(press_at(overlay, 400, 300));
        // 404 minus 400 gives a width of 4, which is dropped: the spot where the frame's corner
        // would be stays black.
        STEP(drag_to(400, 300, 404, 340));
        STEP(release(overlay));
        ASSERT_TRUE(screen_shows(400, 300, black)) << what << ": the 4-pixel-wide frame stayed";

        STEP(press_at(overlay, 500, 300));
        STEP(drag_to(500, 300, 540, 304));
        STEP(release(overlay));
        ASSERT_TRUE(screen_shows(500, 300, black)) << what << ": the 4-pixel-high frame stayed";
        ASSERT_TRUE(IsWindow(overlay.window())) << what;

        if (mode == CaptureMode::Ask) {
            // 5 by 5 is the smallest rectangle these cases expect to be accepted.
            STEP(select_with_toolbar(overlay, { 600, 300, 5, 5 }));
            STEP(key("Return"));
        } else {
            STEP(press_at(overlay, 600, 300));
            STEP(drag_to(600, 300, 605, 305));
            STEP(release(overlay));
        }
        expect_outcome({ kind_of(mode), 600, 300, 5, 5 }, what);
    }
}

TEST_F(OverlayOnDesktop, EnterOnlyTakesAFinishedRectangleAndOtherInputIsIgnored)
{
    for (CaptureMode mode : all_modes) {
        const std::string what = mode_name(mode);
        STEP(overlay.open(mode));
        // Enter with no rectangle, a right click, and Enter and space in mid-drag must all be
        // ignored, so the drag still ends in the rectangle below.
        STEP(key("Return"));
        STEP(xdotool({ "mousemove", "350", "250", "click", "3" }));
        STEP(press_at(overlay, 250, 200));
        STEP(drag_to(250, 200, 350, 260));
        STEP(key("Return"));
        STEP(key("space"));
        STEP(release(overlay));
        if (mode == CaptureMode::Ask) {
            const Box toolbar = toolbar_box({ 250, 200, 100, 60 }, screen());
            ASSERT_TRUE(screen_shows(toolbar.left + 2, toolbar.top + 2, RGB(18, 20, 24))) << what;
            STEP(key("a"));
            // The right click lands low and right on the screen, clear of the rectangle and its
            // toolbar; the rectangle's cyan corner must survive it.
            STEP(xdotool({ "mousemove", std::to_string(screen().width - 380), std::to_string(screen().height - 200),
                "click", "3" }));
            ASSERT_TRUE(screen_shows(250, 200, cyan)) << "a right click dropped the rectangle";
            STEP(key("Return"));
        }
        expect_outcome({ kind_of(mode), 250, 200, 100, 60 }, what);
    }
}

TEST_F(OverlayOnDesktop, EscapeCancelsInEveryState)
{
    for (CaptureMode mode : all_modes) {
        const std::string what = mode_name(mode);
        STEP(overlay.open(mode));
        STEP(key("Escape"));
        expect_outcome({}, what + " idle");

        STEP(overlay.open(mode));
        STEP(press_at(overlay, 250, 200));
        STEP(drag_to(250, 200, 350, 260));
        STEP(key("Escape"));
        expect_outcome({}, what + " dragging");
        // Escape in mid-drag leaves the button down, so it is released before the next open.
        STEP(xdotool({ "mouseup", "1" }));
    }
    STEP(overlay.open(CaptureMode::Ask));
    STEP(select_with_toolbar(overlay, { 250, 200, 100, 60 }));
    STEP(key("Escape"));
    expect_outcome({}, "Ask with a rectangle");
    // After the last cancel the backdrop's colour must be back, so no veil stayed drawn.
    ASSERT_TRUE(screen_shows(5, 5, backdrop_colour)) << "the veil stayed on the screen";
}

TEST_F(OverlayOnDesktop, ToolbarPressesChooseByTheirOffsetAlone)
{
    const Selected rectangle { 300, 200, 200, 150 };
    const Box toolbar = toolbar_box(rectangle, screen());
    struct Press {
        int32_t offset_x, y;
        SelectionKind kind;
    };
    // 87 and 177 lie in the gaps after Snap and Video; the bottom edge row still counts.
    const Press presses[] = {
        { 87, toolbar.top + 20, SelectionKind::Snap },
        { 177, toolbar.top + 20, SelectionKind::Video },
        { 180, toolbar.top + 20, SelectionKind::Cancelled },
        { 40, toolbar.bottom, SelectionKind::Snap },
        { 100, toolbar.bottom, SelectionKind::Video },
        { TOOLBAR_WIDTH, toolbar.top, SelectionKind::Cancelled },
    };
    // Each press reopens the overlay and redraws the same rectangle, so every offset starts from
    // one toolbar position.
    for (const Press& p : presses) {
        const std::string what = "offset " + std::to_string(p.offset_x) + " row " + std::to_string(p.y);
        STEP(overlay.open(CaptureMode::Ask));
        STEP(select_with_toolbar(overlay, rectangle));
        STEP(xdotool({ "mousemove", std::to_string(toolbar.left + p.offset_x), std::to_string(p.y), "click", "1" }));
        expect_outcome({ p.kind, 300, 200, 200, 150 }, what);
    }
}

TEST_F(OverlayOnDesktop, APressBesideTheToolbarStartsANewRectangle)
{
    STEP(overlay.open(CaptureMode::Ask));
    STEP(select_with_toolbar(overlay, { 300, 200, 200, 150 }));
    // A press outside both rectangle and toolbar drops the old rectangle at once: its corner is
    // black before any drag.
    STEP(press_at(overlay, 700, 500));
    ASSERT_TRUE(screen_shows(300, 200, black)) << "the old rectangle stayed";
    STEP(drag_to(700, 500, 780, 560));
    STEP(release(overlay));
    const Box toolbar = toolbar_box({ 700, 500, 80, 60 }, screen());
    ASSERT_TRUE(screen_shows(toolbar.left + 2, toolbar.top + 2, RGB(18, 20, 24)));
    STEP(key("Return"));
    expect_outcome({ SelectionKind::Snap, 700, 500, 80, 60 }, "second rectangle");
}

TEST_F(OverlayOnDesktop, AToolbarWithoutRoomBelowSitsAboveTheRectangle)
{
    // 40 pixels left below it: less than the toolbar and its margins need.
    const int32_t top = screen().height - 100;
    const Selected rectangle { 500, top, 100, 60 };
    const Box toolbar = toolbar_box(rectangle, screen());
    // With screen height h, the rectangle ends at h-40; the 40-high toolbar goes 10 above it at
    // top-50 to top-10, and 260 wide centred on x 550 gives 420 to 680.
    ASSERT_EQ(toolbar, (Box { 420, top - 50, 680, top - 10 }));
    STEP(overlay.open(CaptureMode::Ask));
    STEP(select_with_toolbar(overlay, rectangle));
    EXPECT_EQ(screen_pixel(toolbar.left, toolbar.top), opaque(RGB(58, 58, 58)));
    EXPECT_EQ(screen_pixel(toolbar.right - 1, toolbar.bottom - 1), opaque(RGB(58, 58, 58)));
    // Row toolbar.bottom is the 10-pixel gap above the rectangle, which stays veiled black.
    EXPECT_EQ(screen_pixel(toolbar.left, toolbar.bottom), opaque(black));
    STEP(key("Escape"));
    expect_outcome({}, "above");
}

// The desktop's thread is kept busy while the overlay goes, so the screen
// shows the veil where the overlay was until that thread repaints, as a
// compositor's screen shows it until its next present. The test's compositor
// lets the desktop repaint (presents) only when it is asked after the overlay
// is gone.
TEST_F(OverlayOnDesktop, AGrabRightAfterTheSelectionWaitsForTheScreenWithoutTheOverlay)
{
    const Selected area { 200, 150, 130, 110 };
    const SelectionResult snap = on_screen({ SelectionKind::Snap, area.x, area.y, area.width, area.height });
    const auto shows_desktop = [&] {
        auto grab = capture_region(snap.x, snap.y, snap.width, snap.height);
        return grab && all_pixels_are(*grab, backdrop_colour);
    };
    // wait_for_present only lets the desktop repaint once the overlay window is gone, and then
    // blocks until the selected area shows the backdrop again.
    const Compositor late_compositor {
        .composing = [] { return true; },
        .wait_for_present =
            [&] {
                if (IsWindow(overlay.window()))
                    return; // a present made now still shows the overlay
                // Releasing the backdrop's thread lets it repaint the area the overlay left.
                backdrop.release();
                (void)wait_until(shows_desktop);
            },
    };
    STEP(overlay.open(CaptureMode::Screenshot, late_compositor));
    // From here on the backdrop's thread cannot repaint, so the veil stays on the screen after the
    // overlay goes until wait_for_present releases it.
    ASSERT_TRUE(backdrop.keep_busy());
    STEP(press_at(overlay, area.x, area.y));
    STEP(drag_to(area.x, area.y, area.x + area.width, area.y + area.height));
    STEP(release(overlay));
    const OverlayThread::Outcome outcome = overlay.finish();
    ASSERT_TRUE(outcome.result) << "select_region never returned";
    EXPECT_EQ(*outcome.result, snap);
    ASSERT_TRUE(outcome.grab) << "the selection could not be grabbed";
    // The centre pixel is only read to name the colour in the failure message.
    const Rgba centre = rgba_at(*outcome.grab, area.width / 2, area.height / 2);
    EXPECT_TRUE(all_pixels_are(*outcome.grab, backdrop_colour))
        << "the grab shows the overlay; its centre is " << int(centre[0]) << "," << int(centre[1]) << ","
        << int(centre[2]);
}

TEST_F(OverlayOnDesktop, AQuitFromElsewhereTakesTheOverlayDownAndIsHandedOn)
{
    STEP(overlay.open(CaptureMode::Ask));
    STEP(select_with_toolbar(overlay, { 250, 200, 100, 60 }));
    // 7 must come back unchanged in quit_left.
    overlay.post_quit(7);
    const OverlayThread::Outcome outcome = overlay.finish();
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->kind, SelectionKind::Cancelled);
    // Unlike expect_outcome, this case wants the quit handed on to the caller's loop.
    EXPECT_TRUE(outcome.window_was_gone);
    EXPECT_EQ(outcome.quit_left, WPARAM { 7 });
}

} // namespace
} // namespace frameloft
