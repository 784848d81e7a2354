#include "overlay/selection.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace frameloft {

// A failure shows a box by its edges.
void PrintTo(const Box& box, std::ostream* out)
{
    *out << "{ " << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom << " }";
}

namespace {

TEST(ToolbarPlacement, FollowsTheRectangleAndStaysInsideTheScreen)
{
    const VirtualScreen primary { 0, 0, 1280, 800 };
    const VirtualScreen left_monitor { -1024, 0, 2304, 800 };
    const VirtualScreen narrow { 0, 0, 200, 800 };
    struct Case {
        const char* what;
        VirtualScreen screen;
        Selected rectangle;
        int32_t tx, ty;
    };
    const Case cases[] = {
        { "centred below", primary, { 500, 300, 100, 100 }, 420, 410 },
        { "last room below", primary, { 500, 690, 100, 50 }, 420, 750 },
        { "one pixel short: above", primary, { 500, 691, 100, 50 }, 420, 641 },
        { "above would leave the top", primary, { 500, 20, 100, 760 }, 420, 10 },
        { "5 wide, centred", primary, { 600, 100, 5, 5 }, 473, 115 },
        { "left edge", primary, { 0, 100, 50, 50 }, 10, 160 },
        { "right edge", primary, { 1250, 100, 30, 50 }, 1010, 160 },
        { "monitor left of the primary", left_monitor, { -600, 100, 100, 50 }, -680, 160 },
        { "left edge of that monitor", left_monitor, { -1024, 100, 50, 50 }, -1014, 160 },
        { "narrow screen: left margin wins", narrow, { 150, 100, 10, 10 }, 10, 120 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toolbar_box(c.rectangle, c.screen), (Box { c.tx, c.ty, c.tx + 260, c.ty + 40 })) << c.what;
    }
}

TEST(ToolbarHit, PartsGoByOffsetWithBothFarEdgesIncluded)
{
    const Box toolbar { 100, 200, 360, 240 };
    struct Case {
        int32_t x, y;
        ToolbarHover part;
    };
    const Case cases[] = {
        { 100, 220, ToolbarHover::Snap },
        { 187, 220, ToolbarHover::Snap },
        { 189, 220, ToolbarHover::Snap },
        { 190, 220, ToolbarHover::Video },
        { 277, 220, ToolbarHover::Video },
        { 279, 220, ToolbarHover::Video },
        { 280, 220, ToolbarHover::Cancel },
        { 360, 220, ToolbarHover::Cancel },
        { 361, 220, ToolbarHover::None },
        { 99, 220, ToolbarHover::None },
        { 150, 240, ToolbarHover::Snap },
        { 150, 241, ToolbarHover::None },
        { 150, 200, ToolbarHover::Snap },
        { 150, 199, ToolbarHover::None },
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolbar_hit(toolbar, c.x, c.y), c.part) << c.x << "," << c.y;
}

TEST(FinishDrag, AcceptsFiveByFiveInEitherDirectionAndFinishesByMode)
{
    struct Case {
        CaptureMode mode;
        Dragging drag;
        bool finished;
        SelectionState state_after;
        SelectionKind kind;
    };
    const Selected rect { 10, 20, 5, 5 };
    const Case cases[] = {
        { CaptureMode::Ask, { 10, 20, 15, 25 }, false, rect, SelectionKind::Cancelled },
        { CaptureMode::Ask, { 15, 25, 10, 20 }, false, rect, SelectionKind::Cancelled },
        { CaptureMode::Screenshot, { 15, 20, 10, 25 }, true, Dragging { 15, 20, 10, 25 }, SelectionKind::Snap },
        { CaptureMode::Video, { 10, 25, 15, 20 }, true, Dragging { 10, 25, 15, 20 }, SelectionKind::Video },
        { static_cast<CaptureMode>(7), { 10, 20, 15, 25 }, true, Dragging { 10, 20, 15, 25 }, SelectionKind::Video },
        { CaptureMode::Screenshot, { 10, 20, 14, 40 }, false, Idle {}, SelectionKind::Cancelled },
        { CaptureMode::Video, { 10, 20, 40, 16 }, false, Idle {}, SelectionKind::Cancelled },
        { CaptureMode::Ask, { 10, 20, 10, 20 }, false, Idle {}, SelectionKind::Cancelled },
    };
    for (const Case& c : cases) {
        OverlayState state { .mode = c.mode, .selection = c.drag, .hover = ToolbarHover::None, .result = {} };
        EXPECT_EQ(finish_drag(state, c.mode), c.finished);
        EXPECT_EQ(state.selection, c.state_after);
        EXPECT_EQ(state.result.kind, c.kind);
        if (c.finished) {
            EXPECT_EQ(state.result, (SelectionResult { c.kind, 10, 20, 5, 5 }));
        }
    }
}

TEST(FinishDrag, LeavesOtherStatesAlone)
{
    const SelectionState states[] = { Idle {}, Selected { 1, 2, 30, 40 } };
    for (const SelectionState& before : states) {
        OverlayState state {
            .mode = CaptureMode::Screenshot, .selection = before, .hover = ToolbarHover::None, .result = {}
        };
        EXPECT_FALSE(finish_drag(state, CaptureMode::Screenshot));
        EXPECT_EQ(state.selection, before);
        EXPECT_EQ(state.result.kind, SelectionKind::Cancelled);
    }
}

TEST(FrameBox, SpansBothDragPointsWhateverTheirOrder)
{
    EXPECT_EQ(frame_box(Dragging { 50, 10, 20, 40 }), (Box { 20, 10, 50, 40 }));
    EXPECT_EQ(frame_box(Selected { -30, 5, 10, 20 }), (Box { -30, 5, -20, 25 }));
    EXPECT_EQ(frame_box(Idle {}), std::nullopt);
}

// The window's client area starts at the virtual screen's top-left corner, so a
// point on a monitor left of or above the primary one lies at a positive offset in it.
TEST(ClientBox, MovesByTheVirtualScreensOrigin)
{
    // A 1920 x 1080 monitor left of a 1280 x 1024 primary, 200 pixels higher.
    const VirtualScreen left_and_higher { -1920, -200, 3200, 1224 };
    const VirtualScreen primary { 0, 0, 1280, 800 };
    struct Case {
        const char* what;
        VirtualScreen screen;
        Box in_screen;
        Box in_window;
    };
    const Case cases[] = {
        { "top-left corner of the left monitor", left_and_higher, { -1920, -200, -1900, -180 }, { 0, 0, 20, 20 } },
        { "across both monitors", left_and_higher, { -10, -10, 10, 10 }, { 1910, 190, 1930, 210 } },
        { "on the primary", left_and_higher, { 100, 50, 300, 250 }, { 2020, 250, 2220, 450 } },
        { "toolbar kept inside the left monitor's edge", left_and_higher,
            toolbar_box(Selected { -1920, 100, 50, 50 }, left_and_higher), { 10, 360, 270, 400 } },
        { "primary alone: unchanged", primary, { 100, 50, 300, 250 }, { 100, 50, 300, 250 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(client_box(c.in_screen, c.screen), c.in_window) << c.what;
}

} // namespace
} // namespace frameloft
