#pragma once
// The stored pose of one skeleton node of a model in a 3D layer, and the chains of such rows that a model
// info links to.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;

// The pose of one node; the second transform is a working copy that is never stored.
struct S3DNodeTransform {
    float rotation[4] = {1.0f, 0.0f, 0.0f, 0.0f};  // r, x, y, z
    float translation[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float second[10] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    uint32_t treeOpened = 1;
    uint32_t treeVisible = 1;
};

// Node names compared unit by unit, case-sensitively.
struct ZTNodeNameLess {
    bool operator()(const ZTString& a, const ZTString& b) const noexcept { return a.GetView() < b.GetView(); }
};

class ZT3DModelNodeInfo : public ZTElement {
public:
    // owner: the element whose file the node info belongs to (may be empty: no scheme, MainId 0).
    static std::shared_ptr<ZT3DModelNodeInfo> Create(const std::shared_ptr<ZTElement>& owner, int32_t kind);
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes, uint32_t ownerKeys,
                                                         int32_t kind);
    static std::shared_ptr<ZT3DModelNodeInfo> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                         const std::shared_ptr<ZTElement>& owner,
                                                         const std::shared_ptr<ZTElementScheme>& scheme,
                                                         uint32_t mainId, uint32_t& next);
    void WriteRecord(ZTDB& db, ZTDBTable& table, uint32_t next);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    ZTString NodeName;
    S3DNodeTransform transform;

private:
    using ZTElement::ZTElement;
    std::weak_ptr<ZT3DModelNodeInfo> m_self;
};

// The node-info tables of a table kind: 0 plain, 1 the sibling application's variant.
const ZTString& NodeInfoTableName(int32_t kind);
const ZTString& NnbNodeInfoTableName(int32_t kind);

void WriteNodeInfoChain(ZTDB& db, const std::vector<std::shared_ptr<ZT3DModelNodeInfo>>& infos, int32_t count,
                        const ZTString& tableName);
// Stops at a link of 0 or at a MainId already read, so a damaged count or a cycle ends at once. A link to a row
// that is not there throws ZTException code 1 (a damaged record): its model is left unread, not cut short.
void ReadNodeInfoChain(const ZTString& tableName, int32_t count, ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                       const std::shared_ptr<ZTElementSchemeArray>& schemes, uint32_t first,
                       std::vector<std::shared_ptr<ZT3DModelNodeInfo>>& out);

} // namespace Zantor
