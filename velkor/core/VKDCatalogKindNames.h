#pragma once
// The kind names of catalog items and groups: fixed identifiers, so that a kind is recognised across
// files and processes. A file of a catalog kind carries its kind name's identifier.
#include <cstdint>

#include "velkor/core/VKDName.h"

namespace Velkor {

enum VKDCatalogKind : uint32_t {
    kCatalogKindStage,
    kCatalogKind3DObject,
    kCatalogKindCharacter,
    kCatalogKindBank,
    kCatalogKindForm,
    kCatalogKindAngle,
    kCatalogKindLayout,
    kCatalogKindMovable,
    kCatalogKindSituation,
    kCatalogKindAlignment,
    kCatalogKindMotion,
    kCatalogKindBodyPart,
    kCatalogKindFacePart,
    kCatalogKindHairPart,
    kCatalogKindAccessory,
    kCatalogKindPose,
    kCatalogKindExpression,
    kCatalogKindExpressionEye,
    kCatalogKindExpressionMouth,
    kCatalogKindFeaturePoint,
    kCatalogKindCount
};

// Built once on first use; callable from any thread.
const VKDName& GetCatalogKindName(VKDCatalogKind kind);
// The kind whose name has that identifier; kCatalogKindCount for none.
VKDCatalogKind FindCatalogKind(const VKDName& name);

} // namespace Velkor
