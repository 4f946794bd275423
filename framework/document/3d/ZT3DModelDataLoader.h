#pragma once
// The model data items of a canvas: each one model's main file and companion files as bytes, kept in one
// row of the "ModelData3D" table so that a document opens where none of the model files are on disk.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTDB;

class ZT3DModelDataLoader : public ZTElement {
public:
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    static std::shared_ptr<ZT3DModelDataLoader> Create(const std::shared_ptr<ZTElement>& owner);
    // Always a loader; empty when the table, the row or the column is missing, or the column is damaged.
    static std::shared_ptr<ZT3DModelDataLoader> ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                           const std::shared_ptr<ZTElementScheme>& scheme,
                                                           uint32_t mainId);
    // mainId when a row of the owner has it; else the MainId of the owner's one row whatever it is, so that a
    // link naming no row does not cost the models their data; 0 when there is none or more than one.
    static uint32_t FindRecordId(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                 const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId);
    void WriteRecord(ZTDB& db, bool keep);

    int32_t GetCount() const { return int32_t(m_items.size()); }
    std::shared_ptr<ZTData> GetItem(int32_t index) const;
    void AddItem(const std::shared_ptr<ZTData>& item) { m_items.push_back(item); }
    // Empties the items, and after a load forgets which were loaded from; the kept items stay.
    void Clear();
    // A model's files were taken from the item at index.
    void MarkItemLoaded(int32_t index);
    // Keeps the items read, every one or those no model was loaded from, to be written back as they are
    // at every save: models that could not be read may still name them.
    void KeepStoredItems(bool every);
    // The items begin with the kept ones, so that a model naming a kept id adds nothing of its own.
    void StartWithKeptItems() { m_items = m_kept; }
    int32_t GetKeptCount() const { return int32_t(m_kept.size()); }

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

private:
    using ZTElement::ZTElement;
    std::weak_ptr<ZT3DModelDataLoader> m_self;
    std::vector<std::shared_ptr<ZTData>> m_items;
    std::vector<bool> m_loaded;
    std::vector<std::shared_ptr<ZTData>> m_kept;
};

} // namespace Zantor
