#pragma once
// What every catalog item answers: its identifier, kind, name, comment and thumbnail, and a one-way lock
// under which its setters change nothing (the identifier excepted).
#include <memory>

#include "velkor/core/VKDCatalogKindNames.h"
#include "velkor/core/VKDPreset3DItem.h"
#include "velkor/core/VKIBoneMappingInfo.h"
#include "velkor/core/VKICatalogNode.h"

namespace Zantor {
class ZTVOffscreen;
}

namespace Velkor {

class VKICatalogItem : public VKICatalogNode {
public:
    virtual VKDUuid GetUuid() const = 0;
    // Also while locked.
    virtual void SetUuid(const VKDUuid& uuid) = 0;
    virtual const VKDName& GetKindName() const = 0;
    virtual VKDName GetName() const = 0;
    virtual void SetName(const VKDName& name) = 0;
    virtual Zantor::ZTString GetComment() const = 0;
    virtual void SetComment(const Zantor::ZTString& comment) = 0;
    virtual std::shared_ptr<Zantor::ZTVOffscreen> GetThumbnail() const = 0;
    virtual void SetThumbnail(const std::shared_ptr<Zantor::ZTVOffscreen>& thumbnail) = 0;
    virtual bool IsLocked() const = 0;
    virtual void Lock() = 0;
    // What a model made from the item starts from, and how its skeleton maps onto the humanoid one; an
    // empty preset and no mapping for items that carry no model.
    virtual VKDPreset3DItem GetPresetItem() const { return VKDPreset3DItem(); }
    virtual std::shared_ptr<VKIBoneMappingInfo> GetBoneMappingInfo() const { return nullptr; }
};

} // namespace Velkor
