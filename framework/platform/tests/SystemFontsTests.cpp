#include <gtest/gtest.h>

#include "framework/foundation/ZTException.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "framework/platform/SystemFontsWin.h"

namespace {

using namespace Zantor;

TEST(SystemFontsTest, TheFontEntryPointsAnswerLikeTheFontCode) {
    for (int kind = 1; kind <= 11; ++kind) {
        ZTString a, b;
        double sa = 0, sb = 0;
        int ta = 0, tb = 0;
        Legacy::GetSystemFont(a, sa, ta, kind);
        GetSystemFontDescription(b, sb, tb, kind);
        EXPECT_TRUE(ZTString::IsEqual(a, b)) << kind;
        EXPECT_EQ(sa, sb) << kind;
        EXPECT_EQ(ta, tb) << kind;
        EXPECT_GT(sa, 0) << kind;
    }
    ZTString face;
    double size;
    int style;
    try {
        Legacy::GetSystemFont(face, size, style, 12);
        ADD_FAILURE() << "kind 12 answered";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    std::vector<std::shared_ptr<ZTString>> viaPlatform, direct;
    Legacy::EnumerateFontFamilies(viaPlatform);
    EnumerateFontFamilies(direct);
    ASSERT_EQ(viaPlatform.size(), direct.size());
    ASSERT_FALSE(direct.empty());
    for (size_t i = 0; i < direct.size(); ++i) EXPECT_TRUE(ZTString::IsEqual(*viaPlatform[i], *direct[i]));
    EXPECT_EQ(Legacy::GetFontResourceHandle(), nullptr);
}

} // namespace
