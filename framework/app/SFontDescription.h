#pragma once
// A font as plain values: what a payload below the graphics library carries where it means a ZTFont.
// The layers that know ZTFont convert it both ways, keeping every field.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SFontDescription {
    ZTString faceName;
    double size = 0.0;
    // The style bits of ZTFont (1 bold, 2 italic, 4 underline, 8 strike-out, 0x10 vertical, ...).
    int32_t style = 0;
    int32_t resolutionGiven = 0;
    double resolution = 72.0;

    friend bool operator==(const SFontDescription& a, const SFontDescription& b) {
        return ZTString::IsEqual(a.faceName, b.faceName) && a.size == b.size && a.style == b.style &&
               a.resolutionGiven == b.resolutionGiven && a.resolution == b.resolution;
    }
};

} // namespace Zantor
