#pragma once
// The information records of the facial kinds: an expression (its base texture), an expression part, an
// eye or a mouth variant an expression is assembled from (its texture), and a feature point (a bone it
// refers to and a translation).
#include <memory>

#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKITexture.h"

namespace Velkor {

struct VKDCatalogInfoExpression {
    VKDCatalogInfoBase base;
    std::shared_ptr<VKITexture> baseTexture;
};

struct VKDCatalogInfoExpressionPart {
    VKDCatalogInfoBase base;
    std::shared_ptr<VKITexture> texture;
};

struct VKDCatalogInfoFeaturePoint {
    VKDCatalogInfoBase base;
    VKDName referBoneName;
    V3d translate{0.0, 0.0, 0.0};

    void SetReferBoneName(const VKDName& name) { referBoneName = name; }
    void SetTranslate(const V3d& value) { translate = value; }
};

} // namespace Velkor
