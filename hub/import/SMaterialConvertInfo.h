#pragma once
// What identifying one source file of an earlier product tells a converter: its kind, the value beside the kind in
// a material information file, the material's name and comment, and where its data and picture lie.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// Kind codes: single bits, -1 for nothing recognised.
enum EMaterialConvertKind : int32_t {
    kConvertKindNone = -1,
    kConvertKindTemplate = 2,
    kConvertKindComicLayer = 4,
    kConvertKindImage = 8,
    kConvertKind3DModel = 16,
    kConvertKind3DScene = 64,
    kConvertKindLayerTemplate = 512,
    kConvertKindComicMaterial = 4096,
    kConvertKindPageTemplate = 0x4000,
    kConvertKindTone = 0x10000,
    kConvertKindToneSecondLayout = 0x20000,
    kConvertKindPage = 0x40000,
    kConvertKindPicture = 0x80000,
    kConvertKindModelFile = 0x100000,
};

struct SMaterialConvertInfo {
    int32_t kind = kConvertKindNone;
    uint32_t infoValue = 0;
    ZTString name;
    ZTString comment;
    ZTString dataPath;
    ZTString thumbnailPath;
};

} // namespace Zantor::Rhodane
