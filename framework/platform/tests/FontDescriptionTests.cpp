#include <gtest/gtest.h>

#include "framework/platform/FontDescriptionWin.h"

namespace {

using namespace Zantor;

TEST(FontDescriptionTest, FontsAndDescriptionsConvertBothWaysKeepingEveryField) {
    const SFontDescription cases[] = {
        {},
        {ZTString("Gothic"), 10.5, ZTFont::kStyleBold | ZTFont::kStyleVertical, 0, 72.0},
        {ZTString("Serif"), 12.0, ZTFont::kStyleItalic, 1, 144.0},
    };
    for (const SFontDescription& d : cases) {
        const ZTFont font = Legacy::FontFromDescription(d);
        EXPECT_TRUE(ZTString::IsEqual(font.GetFaceName(), d.faceName));
        EXPECT_EQ(font.HasResolution(), d.resolutionGiven != 0);
        EXPECT_EQ(font.GetSize(), d.size);
        EXPECT_EQ(font.GetStyle(), d.style);
        EXPECT_TRUE(Legacy::DescribeFont(font) == d);
    }
    EXPECT_TRUE(Legacy::DescribeFont(ZTFont()) == SFontDescription{});
}

} // namespace
