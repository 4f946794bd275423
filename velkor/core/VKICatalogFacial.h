#pragma once
// The facial catalog kinds: an expression with its base texture and its groups of eye and mouth parts,
// an expression part (eye or mouth, told by its kind name) with its texture, and a feature point.
#include <memory>

#include "velkor/core/VKCCatalogGroupT.h"
#include "velkor/core/VKDCatalogInfoExpression.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogExpressionPart : public VKICatalogItem {
public:
    virtual std::shared_ptr<VKITexture> GetTexture() const = 0;
    virtual void SetTexture(const std::shared_ptr<VKITexture>& texture) = 0;
};

class VKICatalogExpression : public VKICatalogItem {
public:
    virtual std::shared_ptr<VKITexture> GetBaseTexture() const = 0;
    virtual void SetBaseTexture(const std::shared_ptr<VKITexture>& texture) = 0;
    // The same groups every time.
    virtual VKDCatalogGroupPtr<VKICatalogExpressionPart> GetEyeGroup() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogExpressionPart> GetMouthGroup() const = 0;
};

class VKICatalogFeaturePoint : public VKICatalogItem {
public:
    virtual VKDName GetReferBoneName() const = 0;
    virtual void SetReferBoneName(const VKDName& name) = 0;
    virtual V3d GetTranslation() const = 0;
    virtual void SetTranslation(const V3d& translation) = 0;
};

} // namespace Velkor
