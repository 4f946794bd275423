/*
 * Fills the settings of an image export from a canvas and converts a rendered image to the chosen
 * colour mode. The settings are reset, sized from the canvas and given a mode from the layers'
 * channel orders. ConvertExportColorMode later reads that mode, picks a filter, runs it block by
 * block over a copy of the image, and for CMYK translates the filtered copy. Both block passes
 * advance the same progress object from the position they find, so a CMYK export with a filter
 * counts its blocks twice.
 */
#include "framework/document/render/SImageExportSettings.h"

#include <cmath>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/render/ZTAdjustmentSettings.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/color/ZTColorManagedPixels.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr uint32_t kAllLayerKinds = 0xFFFF;
constexpr int32_t kThresholdKind = 8, kGrayscaleKind = 11;
constexpr int32_t kMonochromeThreshold = 128;
// The tolerance for lengths in one unit and for the extraScale tests.
constexpr double kNear = 1e-8;

// A format with a single name has a null second entry, which SameLetters treats as no match.
struct SFormatIdentifier {
    const char* names[2];
    const char* identifier;
};
// Tested in this order.
constexpr SFormatIdentifier kFormats[] = {
    {{"bmp", "dib"}, "56E91E63-0B6E-4367-B799-E21514EFB1BF"},
    {{"jpg", "jpeg"}, "B386C7E5-C44F-4303-B57F-80F556B56A8F"},
    {{"png", nullptr}, "4B038DEC-1BC2-405B-8BF9-B4E8E643B529"},
    {{"tif", "tiff"}, "CD9B799B-4BEE-4063-A9DE-3AB63ECCAF71"},
    {{"tga", nullptr}, "866A6983-216B-42F4-904C-80BB270AB12F"},
    {{"print", nullptr}, "ECC5EEA0-915A-47BB-9D8B-0F4D44847FFF"},
};

// Letters of the text alone are lowered, so the names in the table must be lower case. "JPG"
// matches "jpg"; "jp" fails when the text runs out, and "jpgx" fails the length test at the end.
bool SameLetters(std::u16string_view text, const char* name) {
    if (!name) return false;
    size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != char16_t(name[i])) return false;
    }
    return i == text.size();
}

// Joins the channel orders of the layers' render images with a bitwise or and tests the bits from
// CMYK down to grey, so one richer layer decides for the canvas. Orders 33 and 17 join to 0x31,
// which has bit 0x20 and gives kColor. Without a usable image the result is kColor too.
int32_t ColorModeOfLayers(const std::shared_ptr<ZTCanvas>& canvas) {
    const auto manager = canvas->GetLayerManager();
    int32_t orders = 0;
    if (manager && manager->GetRoot()) {
        ZTLayerIterator it(manager->GetRoot());
        std::shared_ptr<ZTLayer> layer;
        while (it.Next(layer))
            if (!layer->TestTypeFlags(LayerBits::kTypeCanvasOwned))
                if (const auto image = layer->GetRenderOffscreen()) orders |= image->GetChannelOrder();
    }
    if (orders & 0x40) return SImageExportSettings::kCmyk;
    if (orders & 0x20) return SImageExportSettings::kColor;
    if (orders & 0x10) return SImageExportSettings::kGrey;
    return SImageExportSettings::kColor;
}

} // namespace

void InitImageExportSettings(SImageExportSettings& settings, const std::shared_ptr<ZTCanvas>& canvas,
                             uint32_t splitSpread) {
    // The reset comes before the canvas test, so nothing of an earlier export survives even when
    // the canvas is null.
    settings = SImageExportSettings{};
    if (!canvas) return;
    settings.optionFlags = kAllLayerKinds;
    settings.splitSpread = splitSpread;
    settings.width = canvas->GetWidth();
    settings.height = canvas->GetHeight();
    settings.resolution = canvas->GetResolution();
    settings.scale = 1.0;
    settings.colorMode = ColorModeOfLayers(canvas);
}

ZTString FormatIdentifierOf(const ZTString& formatName) {
    const std::u16string_view name = formatName.GetView();
    for (const auto& format : kFormats)
        if (SameLetters(name, format.names[0]) || SameLetters(name, format.names[1])) return ZTString(format.identifier);
    return ZTString();
}

// Lengths in one unit are compared by value, without the resolution, so 10.2 and 10.4 differ. With
// two different units, lengths that round to the same whole number are equal.
bool LengthsEqualAt(const SLength& a, const SLength& b, double resolution) {
    if (a.unit == b.unit) return std::fabs(a.value - b.value) <= kNear;
    return RoundToNearest(ConvertLength(a, 0, resolution)) == RoundToNearest(ConvertLength(b, 0, resolution));
}

namespace {

void FilterExportImage(ZTVOffscreen& image, const std::shared_ptr<ZTFilterLayerInfo>& filter,
                       const std::shared_ptr<ZTProgress>& progress) {
    // The filter writes to a scratch image of the same size because it reads from the image at the
    // same time.
    auto scratch = CreateExportImage(image.GetWidth(), image.GetHeight(), true);
    ZTVBlockGetter blocks(&image, image.GetBounds(), 1);
    SRect block;
    int64_t position = progress ? progress->GetPosition() : 0;
    while (blocks.NextBlock(block)) {
        // The inner scope below ends both accessors before CopyRect works on the same two images.
        // A failed lock leaves applied false, just like a refusal by the filter.
        bool applied = false;
        {
            ZTVOffscreenAccessor read(&image), write(scratch.get());
            if (read.Lock(0, block) == 1 && write.Lock(1, block) == 1)
                applied = ApplyFilterLayerInfo(filter, write, block, read);
        }
        // A refused block keeps what was rendered rather than the scratch image's white.
        if (applied)
            ZTVOffscreen::CopyRect(&image, block.left, block.top, block.right - block.left, block.bottom - block.top,
                                   scratch.get(), block.left, block.top, 0);
        if (progress) ProgressSetPosition(progress, ++position);
    }
}

// Returns the input itself whenever the translation cannot be done. A block that fails halfway
// drops the partly filled CMYK image, so the result is not a mix of both orders.
std::shared_ptr<ZTVOffscreen> TranslateExportToCMYK(const std::shared_ptr<ZTVOffscreen>& colour,
                                                    const std::shared_ptr<ZTColorManagement>& colorManagement,
                                                    const std::shared_ptr<ZTProgress>& progress) {
    // The byte conversions beneath do not prepare the transforms themselves.
    if (!colorManagement || !colorManagement->Prepare() || !colorManagement->IsRGBCMYKPair()) return colour;
    auto cmyk = ZTVOffscreen::Create();
    cmyk->InitKind(colour->GetWidth(), colour->GetHeight(), colour->GetChannelDepth(), 65);
    ZTVBlockGetter blocks(colour.get(), colour->GetBounds(), 1);
    SRect block;
    int64_t position = progress ? progress->GetPosition() : 0;
    while (blocks.NextBlock(block)) {
        if (!ConvertRGBToCMYKManaged(cmyk.get(), colour.get(), colorManagement, block)) return colour;
        if (progress) ProgressSetPosition(progress, ++position);
    }
    return cmyk;
}

} // namespace

std::shared_ptr<ZTVOffscreen> ConvertExportColorMode(const std::shared_ptr<ZTVOffscreen>& image,
                                                     const SImageExportSettings& settings,
                                                     const std::shared_ptr<ZTColorManagement>& colorTranslation,
                                                     const std::shared_ptr<ZTProgress>& progress) {
    if (!image) return nullptr;
    int32_t mode = settings.colorMode;
    // An extraScale of 0, the default, counts as neutral just like 1. With 0.5 a monochrome export
    // becomes grey; the change is made to the local mode and the settings stay as they were.
    const bool neutral = std::fabs(settings.extraScale) <= kNear || std::fabs(settings.extraScale - 1.0) <= kNear;
    if (mode == SImageExportSettings::kMonochrome && !neutral) mode = SImageExportSettings::kGrey;
    std::shared_ptr<ZTFilterLayerInfo> filter;
    if (mode == SImageExportSettings::kMonochrome) {
        filter = CreatePreparedFilterLayerInfo(kThresholdKind);
        if (filter && filter->settingsVault) {
            filter->SetSettings(SAdjustmentThreshold{kMonochromeThreshold});
            // The filter was prepared before the threshold was set, so it is prepared again with
            // the new settings.
            PrepareFilterLayerInfo(filter);
        }
    } else if (mode == SImageExportSettings::kGrey) {
        filter = CreatePreparedFilterLayerInfo(kGrayscaleKind);
        if (filter) ZTFilterLayerInfo::StoreEmptyGrayscale(*filter, nullptr);
    } else {
        filter = settings.colorFilter;
    }
    // The copy is made even without a filter, so the caller's image is not written and the result
    // can be changed freely.
    auto copy = ZTVOffscreen::Clone(image);
    if (filter) FilterExportImage(*copy, filter, progress);
    if (mode == SImageExportSettings::kCmyk) return TranslateExportToCMYK(copy, colorTranslation, progress);
    return copy;
}

std::shared_ptr<ZTVOffscreen> CreateExportImage(int32_t width, int32_t height, bool opaque) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(width, height, 1, 33);
    if (opaque) {
        // White is set as the initial colour rather than painted into the pixels.
        ZTVInitColorData white;
        white.DoInitialize = 1;
        white.AlphaValue = 0xFFFFFFFFu;
        white.ImageValues = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
        image->SetInitColor(white);
    }
    return image;
}

// Sizes, resolution, scales and format options keep their values. The filter is a shared pointer,
// so changing the filter object through one record shows in the other.
void SImageExportSettings::CopyColorRecord(const SImageExportSettings& other) {
    colorMode = other.colorMode;
    reserved3 = other.reserved3;
    markColorKind = other.markColorKind;
    layerEffects = other.layerEffects;
    showCurrentLayer = other.showCurrentLayer;
    reserved6 = other.reserved6;
    colorFilter = other.colorFilter;
}

} // namespace Zantor
