// The list thumbnails a package's picture file gives: a picture of a thumbnail's size is fitted to each
// list size, one whose header announces far more than the stored 300 x 300 gives no thumbnail (the list
// shows its default picture) without being decoded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/graphics/ZTImageFile.h"
#include "framework/library/document/ZTCatalogDocument.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

namespace {

using namespace Zantor;

ZTString PictureFile(const std::string& name, int32_t width, int32_t height) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, 1);
    const uint32_t alpha = 0xFFFFFFFFu;
    ZTVOffscreen::FillRect(image.get(), SRect{0, 0, width, height / 2}, SVColorValue{0x80000000u, 0, 0}, &alpha);
    const ZTString path(std::u16string_view(w32c::ToWindowsPath(testkit::CurrentPrefix() + "/" + name)));
    EXPECT_TRUE(WriteImageFile(path, image, 33, 1, 72.0, true)) << name;
    return path;
}

TEST(ThumbnailFileSize, APictureFarAboveTheStoredSizeGivesNoListThumbnail) {
    const ZTString small = PictureFile("small.png", 300, 200), huge = PictureFile("huge.png", 4096, 3000);
    const SCatalogToneSettings plain{};
    for (const int32_t size : {64, 128}) {
        auto fitted = MakeTonedPreview(small, plain, size, size, false, 0);
        ASSERT_TRUE(fitted) << size;
        EXPECT_EQ(fitted->GetWidth(), size);
        auto document = ZTCatalogDocument::LoadThumbnailFile(small, size, size);
        ASSERT_TRUE(document) << size;
        EXPECT_EQ(document->GetHeight(), size);
        EXPECT_FALSE(MakeTonedPreview(huge, plain, size, size, false, 0)) << size;
        EXPECT_FALSE(ZTCatalogDocument::LoadThumbnailFile(huge, size, size)) << size;
    }
}

} // namespace
