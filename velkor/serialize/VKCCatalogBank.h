#pragma once
// A catalog bank: characters, 3D objects and stages, each collection keyed by the items' identifiers.
// An item added to a bank joins the process-wide item pool. Saving writes a 3D data file of the bank
// kind whose "catalog_bank" row lists the three collections; loading adds what the file holds.
#include <map>
#include <vector>

#include "velkor/serialize/VKSerializeBank.h"

namespace Velkor {

class VKCCatalogBank {
public:
    // False, adding nothing, for an empty pointer or an identifier the collection already holds.
    bool AddCharacter(const VKDCatalogCharacterPtr& character);
    bool Add3DObject(const VKDCatalog3DObjectPtr& object);
    bool AddStage(const VKDCatalogStagePtr& stage);

    // Empty when the collection holds no item of that identifier.
    VKDCatalogCharacterPtr FindCharacter(const VKDUuid& uuid) const { return FindIn(m_characters, uuid); }
    VKDCatalog3DObjectPtr Find3DObject(const VKDUuid& uuid) const { return FindIn(m_objects, uuid); }
    VKDCatalogStagePtr FindStage(const VKDUuid& uuid) const { return FindIn(m_stages, uuid); }
    // False when the collection held no item of that identifier.
    bool RemoveCharacter(const VKDUuid& uuid) { return m_characters.erase(uuid) > 0; }
    bool Remove3DObject(const VKDUuid& uuid) { return m_objects.erase(uuid) > 0; }
    bool RemoveStage(const VKDUuid& uuid) { return m_stages.erase(uuid) > 0; }

    // In ascending identifier order.
    std::vector<VKDCatalogCharacterPtr> GetCharacters() const { return ListOf(m_characters); }
    std::vector<VKDCatalog3DObjectPtr> Get3DObjects() const { return ListOf(m_objects); }
    std::vector<VKDCatalogStagePtr> GetStages() const { return ListOf(m_stages); }

    bool Save(VKIExportStream& stream) const;
    // Adds the file's items to those the bank holds. A file of another kind, a damaged file or a row
    // outside its table throws ZTException with the bank unchanged.
    bool Load(VKIImportStream& stream);

private:
    template <class Ptr>
    static bool AddTo(std::map<VKDUuid, Ptr>& collection, const Ptr& item);
    template <class Ptr>
    static Ptr FindIn(const std::map<VKDUuid, Ptr>& collection, const VKDUuid& uuid) {
        auto it = collection.find(uuid);
        return it == collection.end() ? Ptr() : it->second;
    }
    template <class Ptr>
    static std::vector<Ptr> ListOf(const std::map<VKDUuid, Ptr>& collection) {
        std::vector<Ptr> items;
        items.reserve(collection.size());
        for (const auto& [uuid, item] : collection) items.push_back(item);
        return items;
    }

    std::map<VKDUuid, VKDCatalogCharacterPtr> m_characters;
    std::map<VKDUuid, VKDCatalog3DObjectPtr> m_objects;
    std::map<VKDUuid, VKDCatalogStagePtr> m_stages;
};

} // namespace Velkor
