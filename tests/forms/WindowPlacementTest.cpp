/*
 * Checks the arithmetic that places a window: the default position for a screen and window size,
 * and the correction of a stored position that would put the window partly off the screen. The
 * cases sit on exact borders and at the limits of int, where a sum could overflow.
 */
#include "forms/WindowPlacement.h"

#include <climits>
#include <gtest/gtest.h>
#include <ostream>

void PrintTo(const WindowPosition& position, std::ostream* out) {
    *out << "{" << position.Left << ", " << position.Top << "}";
}

namespace {

TEST(WindowPlacement, DefaultIsCentredAThirdOfTheWayDown) {
    // Left is 1024/2 - 378/2 = 512 - 189 = 323, and top is 768/3 - 161/2 = 256 - 80 = 176.
    EXPECT_EQ(DefaultWindowPosition({1024, 768}, {378, 161}), (WindowPosition{323, 176}));
    // Odd sizes: every division truncates.
    EXPECT_EQ(DefaultWindowPosition({1023, 767}, {377, 161}),
              (WindowPosition{511 - 188, 255 - 80}));
}

TEST(WindowPlacement, OffScreenPositionsGoToTheEdgeAndExactFitsStay) {
    const QSize screen(1024, 768);
    const QSize window(378, 161);
    const struct {
        // Each coordinate is judged alone, and one that does not fit becomes 0 rather than the
        // nearest fitting value: left 646 (1024 - 378) stays, 647 goes to 0.
        WindowPosition stored;
        WindowPosition placed;
    } cases[] = {
        {{-5, 100}, {0, 100}},
        {{-40, -40}, {0, 0}},
        {{1024 - 378 + 1, 100}, {0, 100}},
        {{1024 - 378, 100}, {1024 - 378, 100}},
        {{100, 768 - 161 + 1}, {100, 0}},
        {{100, 768 - 161}, {100, 768 - 161}},
        {{0, 0}, {0, 0}},
        // Whatever int data.ini holds: the sums must not wrap round into the screen.
        {{INT_MAX, INT_MAX}, {0, 0}},
        {{INT_MAX - 100, 100}, {0, 100}},
        {{100, INT_MAX - 100}, {100, 0}},
        {{INT_MIN, INT_MIN}, {0, 0}},
        {{INT_MIN, 100}, {0, 100}},
        {{100, INT_MIN}, {100, 0}},
        {{2147483600, 2147483600}, {0, 0}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ClampWindowPosition(each.stored, screen, window), each.placed)
            << each.stored.Left << "," << each.stored.Top;
}

// A window larger than the screen fits nowhere: it goes to the edge, overflowing nothing.
TEST(WindowPlacement, ExtremeSizesDoNotOverflow) {
    EXPECT_EQ(ClampWindowPosition({INT_MAX, INT_MIN}, {1024, 768}, {INT_MAX, INT_MAX}),
              (WindowPosition{0, 0}));
    // 1 + (INT_MAX - 1) is exactly INT_MAX, so the window just fits; starting at 2 it is one pixel
    // too far.
    EXPECT_EQ(ClampWindowPosition({1, 1}, {INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX - 1}),
              (WindowPosition{1, 1}));
    EXPECT_EQ(ClampWindowPosition({2, 2}, {INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX - 1}),
              (WindowPosition{0, 0}));
}

} // namespace
