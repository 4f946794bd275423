#pragma once
// The 3D canvas items: characters, small objects and stages. Each holds a counted reference to a catalog
// item of the document's 3D model bank and stores only its identifier in the item's row; the model
// bank stores the 3D data.
#include <memory>

#include "framework/db/ZTDBTable.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/items/ZTCanvasItemBase.h"
#include "velkor/items/VKCCanvas3DModelBank.h"

namespace Zantor {

extern const ZTString kItem3DDataIdColumn;  // "kLabelItem3DDataID"

// T names the kind (kKindName) and its collection of the model bank (Find, Add, Remove).
template <class T, class Ptr>
class ZTCanvasItem3DModelT : public ZTCanvasItemBase {
public:
    explicit ZTCanvasItem3DModelT(const ZTElementConstruction& construction)
        : ZTCanvasItemBase(construction, ZTString(T::kKindName)) {}

    const Ptr& Get3DCatalogItem() const noexcept { return m_catalogItem; }
    void Set3DCatalogItem(const Ptr& item) { m_catalogItem = item; }

    bool GetModelUuid(Velkor::VKDUuid& out) override {
        if (!m_catalogItem) return false;
        out = m_catalogItem->GetUuid();
        return true;
    }

    // True also when the collection holds this very catalog item already (a loaded item, a clone that
    // reuses the target's); another catalog item under the same identifier refuses.
    bool AttachToModelBank(const std::shared_ptr<ZTCanvas3DModelBank>& bank) override {
        auto* model = dynamic_cast<Velkor::VKCCanvas3DModelBank*>(bank.get());
        if (!model || !m_catalogItem) return false;
        if (T::Find(*model, m_catalogItem->GetUuid()) == m_catalogItem) return true;
        return T::Add(*model, m_catalogItem);
    }

    bool DetachFromModelBank(const std::shared_ptr<ZTCanvas3DModelBank>& bank) override {
        auto* model = dynamic_cast<Velkor::VKCCanvas3DModelBank*>(bank.get());
        if (!model || !m_catalogItem) return false;
        return T::Remove(*model, m_catalogItem->GetUuid());
    }

    bool WriteKindData(ZTDB&, ZTDBTableRow& row, bool) override {
        if (!m_catalogItem) return false;
        row.SetValue(kItem3DDataIdColumn, ZTDBVariant(std::make_shared<ZTString>(m_catalogItem->GetUuid().ToString())));
        row.WriteValues();
        return true;
    }

    // Nothing without a catalog item. The clone shares the catalog item the target's model bank holds
    // under the identifier, else the source's; it reaches the target's model bank when added to it.
    std::shared_ptr<ZTCanvasItemBase> Clone(const std::shared_ptr<ZTCanvasItemBank>& target,
                                            const std::shared_ptr<ZTCanvasItemBank>& source) override {
        if (!m_catalogItem) return nullptr;
        auto item = MakeCanvasItem<T>(target, 0, false);
        if (!item) return nullptr;
        CopyTo(item);
        auto to = target ? std::dynamic_pointer_cast<Velkor::VKCCanvas3DModelBank>(target->GetModelBank()) : nullptr;
        auto from = source ? std::dynamic_pointer_cast<Velkor::VKCCanvas3DModelBank>(source->GetModelBank()) : nullptr;
        if (to && from) {
            const auto uuid = m_catalogItem->GetUuid();
            Ptr found = T::Find(*to, uuid);
            if (!found) found = T::Find(*from, uuid);
            if (found) item->Set3DCatalogItem(found);
        }
        return item;
    }

private:
    Ptr m_catalogItem;
};

class ZTCanvasItem3DCharacter : public ZTCanvasItem3DModelT<ZTCanvasItem3DCharacter, Velkor::VKDCatalogCharacterPtr> {
public:
    static constexpr const char* kKindName = "3DCharacter";
    using ZTCanvasItem3DModelT::ZTCanvasItem3DModelT;
    static Velkor::VKDCatalogCharacterPtr Find(Velkor::VKCCanvas3DModelBank& bank, const Velkor::VKDUuid& uuid) {
        return bank.FindCharacter(uuid);
    }
    static bool Add(Velkor::VKCCanvas3DModelBank& bank, const Velkor::VKDCatalogCharacterPtr& item) {
        return bank.AddCharacter(item);
    }
    static bool Remove(Velkor::VKCCanvas3DModelBank& bank, const Velkor::VKDUuid& uuid) {
        return bank.RemoveCharacter(uuid);
    }
};

class ZTCanvasItem3DSmallObject
    : public ZTCanvasItem3DModelT<ZTCanvasItem3DSmallObject, Velkor::VKDCatalog3DObjectPtr> {
public:
    static constexpr const char* kKindName = "3DSmallObject";
    using ZTCanvasItem3DModelT::ZTCanvasItem3DModelT;
    static Velkor::VKDCatalog3DObjectPtr Find(Velkor::VKCCanvas3DModelBank& bank, const Velkor::VKDUuid& uuid) {
        return bank.FindSmallObject(uuid);
    }
    static bool Add(Velkor::VKCCanvas3DModelBank& bank, const Velkor::VKDCatalog3DObjectPtr& item) {
        return bank.AddSmallObject(item);
    }
    static bool Remove(Velkor::VKCCanvas3DModelBank& bank, const Velkor::VKDUuid& uuid) {
        return bank.RemoveSmallObject(uuid);
    }
};

class ZTCanvasItem3DRoom : public ZTCanvasItem3DModelT<ZTCanvasItem3DRoom, Velkor::VKDCatalogStagePtr> {
public:
    static constexpr const char* kKindName = "3DRoom";
    using ZTCanvasItem3DModelT::ZTCanvasItem3DModelT;
    static Velkor::VKDCatalogStagePtr Find(Velkor::VKCCanvas3DModelBank& bank, const Velkor::VKDUuid& uuid) {
        return bank.FindRoom(uuid);
    }
    static bool Add(Velkor::VKCCanvas3DModelBank& bank, const Velkor::VKDCatalogStagePtr& item) {
        return bank.AddRoom(item);
    }
    static bool Remove(Velkor::VKCCanvas3DModelBank& bank, const Velkor::VKDUuid& uuid) { return bank.RemoveRoom(uuid); }
};

// The kinds' loaders: false for another kind name or a file without the "CanvasItem" scheme. An item whose
// identifier the model bank does not hold is still given, without 3D data.
bool Load3DCharacterItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                         uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out);
bool Load3DSmallObjectItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table,
                           ZTDBTableRow& row, uint32_t mainId, const ZTString& kind, const ZTString& holdMethod,
                           ZTCanvasItemList& out);
bool Load3DRoomItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                    uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out);

// The three loaders (in this order) for every item bank of the process.
void InstallCanvasItem3DLoaders();

} // namespace Zantor
