#include "forms/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, DefaultIsCentredAThirdOfTheWayDown) {
    EXPECT_EQ(DefaultWindowPosition({1024, 768}, {378, 161}), (WindowPosition{323, 176}));
    // Odd sizes: every division truncates.
    EXPECT_EQ(DefaultWindowPosition({1023, 767}, {377, 161}),
              (WindowPosition{511 - 188, 255 - 80}));
}

TEST(WindowPlacement, OffScreenPositionsGoToTheEdgeAndExactFitsStay) {
    const QSize screen(1024, 768);
    const QSize window(378, 161);
    const struct {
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
    };
    for (const auto& each : cases)
        EXPECT_EQ(ClampWindowPosition(each.stored, screen, window), each.placed)
            << each.stored.Left << "," << each.stored.Top;
}

} // namespace
