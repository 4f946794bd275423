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
    void WriteRecord(ZTDB& db, bool keep);

    int32_t GetCount() const { return int32_t(m_items.size()); }
    std::shared_ptr<ZTData> GetItem(int32_t index) const;
    void AddItem(const std::shared_ptr<ZTData>& item) { m_items.push_back(item); }
    void Clear() { m_items.clear(); }

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

private:
    using ZTElement::ZTElement;
    std::weak_ptr<ZT3DModelDataLoader> m_self;
    std::vector<std::shared_ptr<ZTData>> m_items;
};

} // namespace Zantor
