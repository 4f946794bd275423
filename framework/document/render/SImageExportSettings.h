#pragma once
// What an image export of a canvas renders: the output size, resolution, area and page of a spread, the
// rotation and scale rules, the colour mode and the per-format options; and the small pieces the export
// decides with (format identifiers, length equality at a resolution, the output image).
#include <cstdint>
#include <map>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCanvas;
class ZTColorManagement;
class ZTFilterLayerInfo;
class ZTProgress;
class ZTVOffscreen;

struct SImageFormatOptions {
    uint32_t keepTransparency = 0;
    uint32_t second = 0;
    std::shared_ptr<void> options;
};

struct ZTStringLess {
    bool operator()(const ZTString& a, const ZTString& b) const { return ZTString::Compare(a, b) < 0; }
};

struct SImageExportSettings {
    // Area codes and colour modes.
    static constexpr int32_t kWholeCanvas = 0, kCustomArea = 4;
    static constexpr int32_t kMonochrome = 0, kGrey = 1, kColor = 2, kCmyk = 3;

    uint32_t optionFlags = 0;
    int32_t area = 0;
    int32_t pageSide = 0;
    uint32_t splitSpread = 0;
    uint32_t renderOutsideArea = 0;
    uint32_t useCustomArea = 0;
    SRectD customArea{0, 0, 0, 0};
    double resolution = 0;
    SLength width;
    SLength height;
    double scale = 0;
    // With placement kind 0, scale is used instead of fitting into the box.
    int32_t useExplicitScale = 0;
    int32_t placementKind = 0;
    uint32_t rotateQuarter = 0;
    // Makes the export count as resized whatever its sizes.
    int32_t forceResized = 0;
    double extraScale = 0;
    uint32_t renderFlags = 0;
    uint32_t distinguishResize = 0;
    int32_t colorMode = 0;
    int32_t reserved3 = 0;
    int32_t markColorKind = 0;
    // Not read by the export itself: a flattening of the canvas draws the layers' effects only while
    // layerEffects is nonzero, and the current layer only while showCurrentLayer is.
    int32_t layerEffects = 1;
    int32_t showCurrentLayer = 1;
    int32_t reserved6 = 0;
    std::shared_ptr<ZTFilterLayerInfo> colorFilter;
    std::map<ZTString, SImageFormatOptions, ZTStringLess> formatOptions;
    int32_t reserved7 = 0;

    // The colour record: the six words from colorMode on, and the filter shared.
    void CopyColorRecord(const SImageExportSettings& other);
};

// The settings of a canvas (the defaults above without one): its size, resolution, and the colour mode of
// its layers' images.
void InitImageExportSettings(SImageExportSettings& settings, const std::shared_ptr<ZTCanvas>& canvas,
                             uint32_t splitSpread);
// The format identifier text of a file format name (letter case ignored); empty for other names.
ZTString FormatIdentifierOf(const ZTString& formatName);
// Same unit and values within 1e-8, or the same pixels at the resolution rounded half away from zero.
bool LengthsEqualAt(const SLength& a, const SLength& b, double resolution);
// Channel order 33; with opaque every never-written block reads white and opaque.
std::shared_ptr<ZTVOffscreen> CreateExportImage(int32_t width, int32_t height, bool opaque);

// The colour mode of an exported image: monochrome by a threshold at 128 (grey instead when extraScale is
// neither 0 nor 1), grey, or the settings' colour filter; a copy of the image, block by block. A block the
// filter refuses stays as rendered. Mode 3 then translates the filtered image block by block into a CMYK
// image (channel order 65) through the colour translation's RGB to CMYK transform; without a translation
// that pairs RGB and CMYK, or when it fails, mode 3 gives the filtered colour image.
std::shared_ptr<ZTVOffscreen> ConvertExportColorMode(const std::shared_ptr<ZTVOffscreen>& image,
                                                     const SImageExportSettings& settings,
                                                     const std::shared_ptr<ZTColorManagement>& colorTranslation,
                                                     const std::shared_ptr<ZTProgress>& progress);

} // namespace Zantor
