#pragma once
// The document's 3D model bank over a catalog of the models its 3D items use: one "Canvas3DModelBank" row
// and a chain of loader rows, one per model. Items add and remove models through the catalog operations;
// each success counts as a change, and a changed bank rewrites its row and walks all its loaders on save.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/items/ZTCanvas3DModelBank.h"
#include "velkor/items/ZTCanvas3DModelLoader.h"
#include "velkor/serialize/VKSerializeBank.h"

namespace Velkor {

class VKCCatalogBank;
class VKCCatalogItemBank;

class VKCCanvas3DModelBank : public Zantor::ZTCanvas3DModelBank {
public:
    using LoaderList = std::vector<std::shared_ptr<Zantor::ZTCanvas3DModelLoader>>;

    explicit VKCCanvas3DModelBank(const Zantor::ZTElementConstruction& construction)
        : Zantor::ZTCanvas3DModelBank(construction) {}

    std::shared_ptr<Zantor::ZTElement> GetSelf() override { return m_self.lock(); }

    bool Write(Zantor::ZTDB& db, bool copy, const std::shared_ptr<Zantor::ZTProgress>& progress) override;
    // Characters, then 3D objects, then stages, each in the catalog's order: kept models keep their
    // loaders, new ones get new loaders, loaders of removed models are queued for deletion.
    void SyncLoaders() override;
    bool HasUnreadLoaders() const override { return m_unreadLoader != 0; }

    // None, or false, without a catalog bank.
    VKDCatalogCharacterPtr FindCharacter(const VKDUuid& uuid) const;
    VKDCatalog3DObjectPtr FindSmallObject(const VKDUuid& uuid) const;
    VKDCatalogStagePtr FindRoom(const VKDUuid& uuid) const;
    bool AddCharacter(const VKDCatalogCharacterPtr& item);
    bool AddSmallObject(const VKDCatalog3DObjectPtr& item);
    bool AddRoom(const VKDCatalogStagePtr& item);
    bool RemoveCharacter(const VKDUuid& uuid);
    bool RemoveSmallObject(const VKDUuid& uuid);
    bool RemoveRoom(const VKDUuid& uuid);

    const std::shared_ptr<VKCCatalogItemBank>& GetCatalogItemBank() const noexcept { return m_catalog; }
    // Empty without a catalog item bank.
    std::shared_ptr<VKCCatalogBank> GetCatalogBank() const;
    const LoaderList& GetLoaders() const noexcept { return m_loaders; }
    int32_t GetChangeCount() const noexcept { return m_changeCount; }

private:
    friend std::shared_ptr<VKCCanvas3DModelBank> CreateCanvas3DModelBank(const std::shared_ptr<Zantor::ZTCanvasItemBank>&);
    friend std::shared_ptr<VKCCanvas3DModelBank> LoadCanvas3DModelBank(Zantor::ZTDB&,
                                                                       const std::shared_ptr<Zantor::ZTCanvasItemBank>&,
                                                                       uint32_t,
                                                                       const std::shared_ptr<Zantor::ZTProgress>&);
    static std::shared_ptr<VKCCanvas3DModelBank> Make(const std::shared_ptr<Zantor::ZTCanvasItemBank>& bank,
                                                      uint32_t mainId);
    bool Counted(bool done);

    std::shared_ptr<VKCCatalogItemBank> m_catalog;
    LoaderList m_loaders;
    // The stored loader link where the open stopped: written back after the last loader while unread.
    uint32_t m_unreadLoader = 0;
    std::weak_ptr<VKCCanvas3DModelBank> m_self;
    int32_t m_changeCount = 0;
};

// A new, empty bank of MainId 0 (a new id from the scheme; 0 when the file declares no bank table).
std::shared_ptr<VKCCanvas3DModelBank> CreateCanvas3DModelBank(const std::shared_ptr<Zantor::ZTCanvasItemBank>& bank);
// Empty when the table or the row is missing. The loader chain ends at a next index of 0, a missing row
// or an index already read; either link is kept and told (HasUnreadLoaders).
std::shared_ptr<VKCCanvas3DModelBank> LoadCanvas3DModelBank(Zantor::ZTDB& db,
                                                            const std::shared_ptr<Zantor::ZTCanvasItemBank>& bank,
                                                            uint32_t mainId,
                                                            const std::shared_ptr<Zantor::ZTProgress>& progress);

// The model bank's maker and reader for every item bank of the process.
void InstallCanvas3DModelBank();

} // namespace Velkor
