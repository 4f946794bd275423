// The colours a window's chrome takes while the window is inactive.
#include <gtest/gtest.h>

#include "framework/graphics/context/ZTShadeColors.h"

using namespace Zantor;

// Black's own grey is black, so its row shows the second step alone: a quarter of the way from 0
// to 192 is 48. White falls by a quarter of 63, from 255 to 239.
TEST(InactiveColor, HalfWayToItsGreyThenAQuarterToLightGrey) {
    struct Row {
        uint8_t r, g, b;
        uint32_t er, eg, eb;
    } rows[] = {
        {40, 80, 160, 91, 106, 136},
        {255, 255, 255, 239, 239, 239},
        {0, 0, 0, 48, 48, 48},
        {255, 0, 0, 171, 76, 76},
    };
    for (const Row& row : rows) {
        ZTRGBColor out;
        GetInactiveColor(out, ZTRGBColor(row.r, row.g, row.b));
        EXPECT_EQ(out.GetRed8(), row.er) << int(row.r);
        EXPECT_EQ(out.GetGreen8(), row.eg) << int(row.g);
        EXPECT_EQ(out.GetBlue8(), row.eb) << int(row.b);
    }
    // In place.
    ZTRGBColor color(uint8_t(40), uint8_t(80), uint8_t(160));
    // Source and result are one object, so the input must be read before it is overwritten.
    GetInactiveColor(color, color);
    EXPECT_EQ(color.GetRed8(), 91u);
}
