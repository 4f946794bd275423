/*
 * Makes, crops, resamples and shades the images of the book's pages, and finds the files they come
 * from. The functions keep no state between calls; a null image, an empty path or an empty
 * rectangle tells the caller that there is nothing to use. Shading changes an image in place,
 * while resampling may hand back the very image it was given, so shading such a result also
 * changes the source.
 */
#include "bookview/ZTBookViewerPageImages.h"

#include <algorithm>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {
// The strongest shade, as an alpha out of 255: about half the brightness is left at the edge.
constexpr int32_t kGutterDarkest = 127;
constexpr int32_t kColourChannelBytes = 1;
constexpr int32_t kStretchByArea = 0;
} // namespace

void ShadeGutter(const std::shared_ptr<ZTVOffscreen>& image, bool leftEdge, double ratio) {
    if (image) ShadeGutterIn(image, image->GetBounds(), leftEdge, ratio);
}

// Darkens a band along one edge of the area, strongest at that edge and fading inward. For a 400
// wide area and ratio 0.1 the band has 40 columns; at the right edge it starts at column 360, and
// its last column gets alpha 127 * 39 / 40 = 123. A band of less than one pixel changes nothing.
void ShadeGutterIn(const std::shared_ptr<ZTVOffscreen>& image, const SRect& area, bool leftEdge, double ratio) {
    if (!image) return;
    const int32_t width = area.right - area.left, height = area.bottom - area.top;
    const auto band = int32_t(double(width) * ratio);
    if (band <= 0 || height <= 0) return;
    const int32_t first = area.left + (leftEdge ? 0 : width - band);
    const double a = leftEdge ? kGutterDarkest : 0, b = leftEdge ? 0 : kGutterDarkest;
    ZTVOffscreenAccessor access(image.get());
    // Only the band is locked, and a failed lock returns without an Unlock.
    if (!access.Lock(1, SRect{first, area.top, first + band, area.bottom})) return;
    for (int32_t i = 0; i < band; ++i) {
        const double t = 1.0 - double(i) / double(band);
        const auto alpha = uint32_t(a * t + b * (1.0 - t));
        const uint32_t keep = 255 - alpha;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            if (!access.PixelAddress(first + i, y)) continue;
            uint8_t* c = access.ColorAddress();
            // Adding 127 rounds to the nearest value: 200 with keep 128 becomes 25727 / 255 = 100.
            // Only the three colour bytes change.
            for (int k = 0; k < 3; ++k) c[k] = uint8_t((uint32_t(c[k]) * keep + 127) / 255);
        }
    }
    access.Unlock();
}

std::shared_ptr<ZTVOffscreen> ResampleToSize(const std::shared_ptr<ZTVOffscreen>& image, int32_t width,
                                             int32_t height) {
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return {};
    // The same object, not a copy.
    if (image->GetWidth() == width && image->GetHeight() == height) return image;
    auto out = ZTVOffscreen::Create();
    if (!out) return {};
    out->InitColor(width, height, kColourChannelBytes);
    if (!StretchOffscreen(out, SRect{0, 0, width, height}, image, image->GetBounds(), kStretchByArea)) return {};
    return out;
}

// Takes the cheapest way: the whole image goes to ResampleToSize, an area already of the right
// size is cropped, and only the rest is stretched. Only the first way can return the input itself.
std::shared_ptr<ZTVOffscreen> ResampleRectToSize(const std::shared_ptr<ZTVOffscreen>& image, const SRect& area,
                                                 int32_t width, int32_t height) {
    if (!image || area.right <= area.left || area.bottom <= area.top) return {};
    const bool whole = area.left == 0 && area.top == 0 && area.right == image->GetWidth() &&
                       area.bottom == image->GetHeight();
    if (whole) return ResampleToSize(image, width, height);
    if (area.right - area.left == width && area.bottom - area.top == height) return CropImage(image, area);
    auto out = ZTVOffscreen::Create();
    if (!out) return {};
    out->InitColor(width, height, kColourChannelBytes);
    if (!StretchOffscreen(out, SRect{0, 0, width, height}, image, area, kStretchByArea)) return {};
    return out;
}

// Doubles from 2 until n is reached: 2 stays 2, 3 gives 4 and 1000 gives 1024, if the limit
// allows. Doubling stops at kLargestTextureEdge, so for a larger n the result can be below n and
// the image has to be shrunk to it.
int32_t NextPowerOfTwoTexture(int32_t n) {
    if (n < 3) return 2;
    int32_t a = 2;
    while (a < n && a < kLargestTextureEdge) a *= 2;
    return a;
}

std::shared_ptr<ZTResource> GetBookViewerResourceID() {
    try {
        return ZTResourceManager::FindResource(ZTString(kBookViewerResourceGuid));
    } catch (const ZTException&) {
        // No resource manager (a process without the framework's start-up): no package either.
        return {};
    }
}

std::shared_ptr<ZTVOffscreen> MakeWhiteImage(int32_t width, int32_t height) {
    auto image = ZTVOffscreen::Create();
    if (!image) return {};
    image->InitColor(width, height, kColourChannelBytes);
    ZTVOffscreenAccessor access(image.get());
    // With an empty size or a failed lock the image is still returned, just not filled.
    if (width > 0 && height > 0 && access.Lock(1, image->GetBounds())) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (access.PixelAddress(x, y)) access.SetPixel(255, 255, 255, 255);
        access.Unlock();
    }
    return image;
}

std::shared_ptr<ZTVOffscreen> RenderResourcePicture(uint32_t pictureId) {
    auto package = GetBookViewerResourceID();
    if (!package) return {};
    ZTPiece piece;
    // An exception from this call passes on to the caller; only a missing package or a picture
    // without size gives null.
    GetResourcePiece(piece, pictureId, package);
    if (piece.GetWidth() <= 0 || piece.GetHeight() <= 0) return {};
    // The white ground shows wherever the picture does not cover it.
    auto image = MakeWhiteImage(piece.GetWidth(), piece.GetHeight());
    if (image) piece.DrawPart(*image, 0, 0, 0, 0, piece.GetWidth(), piece.GetHeight());
    return image;
}

// Relative paths are resolved against the binding file, and a bare file name is looked for in that
// file's folder. Other paths, and an empty one, come back unchanged.
ZTString ResolveBookImagePath(const ZTString& path, const ZTString& bindingFilePath) {
    if (path.GetLength() == 0) return path;
    try {
        if (IsRelativePath(path)) {
            ZTString out;
            ResolveRelativePath(out, path, bindingFilePath);
            return out;
        }
        ZTString name;
        GetFileName(name, path);
        // Equal when the path has no folder part: "1.png" is its own file name, so it is appended
        // to the binding file's folder.
        if (ZTString::IsEqual(name, path)) {
            ZTString folder;
            GetParentPath(folder, bindingFilePath);
            AppendPath(folder, path);
            return folder;
        }
    } catch (const ZTException&) {
        // A ".." above the root or a binding path without a folder: the page has no file.
        return ZTString();
    }
    return path;
}

// Gives the part of the crop inside the image: -10, 20, 500, 300 on a 400 x 200 image becomes 0,
// 20, 400, 200. An empty, inverted or fully outside crop gives all zeros, which callers must test
// before cropping.
SRect ClipCropRect(const SRect& crop, int32_t width, int32_t height) {
    if (crop.left >= crop.right || crop.top >= crop.bottom) return SRect{0, 0, 0, 0};
    SRect r = crop;
    if (!r.Intersect(SRect{0, 0, width, height})) return SRect{0, 0, 0, 0};
    return r;
}

// Always makes a new image, so later shading leaves the source as it was. The rectangle is used as
// given and must already lie within the image, as after ClipCropRect.
std::shared_ptr<ZTVOffscreen> CropImage(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect) {
    auto out = ZTVOffscreen::Create();
    if (!out) return {};
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    out->InitColor(w, h, kColourChannelBytes);
    ZTVOffscreen::CopyRect(out.get(), 0, 0, w, h, image.get(), rect.left, rect.top, 0);
    return out;
}

} // namespace Zantor
