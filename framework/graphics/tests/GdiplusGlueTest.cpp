// The thin GDI+ glue: a pen's handle and status before and after the start, and the offscreen draw record.
#include <gtest/gtest.h>

#include "framework/graphics/context/ZTVOffscreenDrawRecord.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "win32compat/Windows.h"

using namespace Zantor;

// GDI+ runs process-wide, so this test relies on nobody having started it earlier and shuts it
// down again at the end.
TEST(GdiplusGlueTest, APenKeepsItsHandleAndStatusBeforeAndAfterTheStart) {
    ASSERT_FALSE(IsGdiplusStarted());
    {
        // The inner scope destroys this pen while GDI+ is still down, so its null handle is
        // deleted before the first start.
        ZTGdiplusPen early(0xFF000000u, 2.0f);
        EXPECT_EQ(early.GetHandle(), nullptr);
        EXPECT_EQ(early.GetStatus(), GdiplusNotInitialized);
    }  // its null handle goes to the delete call without harm
    EXPECT_EQ(StartGdiplus(), Ok);
    EXPECT_EQ(StartGdiplus(), 0) << "a second start does nothing";
    {
        // GDI+ objects must be gone before the shutdown, so these pens live in a scope that closes
        // ahead of it.
        ZTGdiplusPen pen(0x80FF0000u, 1.5f);
        EXPECT_NE(pen.GetHandle(), nullptr);
        EXPECT_EQ(pen.GetStatus(), Ok);
        // A negative width fails differently from a missing start: the handle is null in both
        // cases, but the status is InvalidParameter here.
        ZTGdiplusPen negative(0xFF000000u, -1.0f);
        EXPECT_EQ(negative.GetHandle(), nullptr);
        EXPECT_EQ(negative.GetStatus(), InvalidParameter);
    }
    // One shutdown is enough after two start calls, so starts are not counted.
    ShutdownGdiplus();
    EXPECT_FALSE(IsGdiplusStarted());
}

TEST(GdiplusGlueTest, TheDrawRecordKeepsItsTargetAndTakesTheFormatFromTheAlphaFlag) {
    auto target = imagetest::Make(33, 1, 8, 8);
    // The count is compared with this baseline rather than with a fixed number, so it does not
    // matter how many owners Make leaves.
    const long before = target.use_count();
    ZTVOffscreenDrawRecord* record = NewOffscreenDrawRecord(target);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, target);
    EXPECT_EQ(target.use_count(), before + 1);
    EXPECT_EQ(record->pixelFormat, ZTVOffscreenDrawRecord::kFormatRgb);
    FreeOffscreenDrawRecord(record);
    EXPECT_EQ(target.use_count(), before);
    // The flag is set before the second record is made, because the format is read from the target
    // at that point.
    target->SetKeepsAlpha(true);
    record = NewOffscreenDrawRecord(target);
    EXPECT_EQ(record->pixelFormat, ZTVOffscreenDrawRecord::kFormatArgb);
    FreeOffscreenDrawRecord(record);
    // Freeing a null record must be accepted.
    FreeOffscreenDrawRecord(nullptr);
}
