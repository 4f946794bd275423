/*
 * Keeps node poses as table rows that are chained through their NextIndex column. A writer walks a
 * vector and gives each row the MainId of the element after it. The reader starts from a first
 * MainId and follows those links until the count, a 0 link or a repeat ends the walk. Both
 * directions share one column list and one index-to-field mapping, so a pose value lands in the
 * field it was written from.
 */
#include "framework/document/3d/ZT3DModelNodeInfo.h"

#include <set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
const ZTString kNodeName("NodeName"), kRotR("NodeRotationR"), kRotX("NodeRotationVX"), kRotY("NodeRotationVY"),
    kRotZ("NodeRotationVZ"), kTrX("NodeTranslationX"), kTrY("NodeTranslationY"), kTrZ("NodeTranslationZ"),
    kScX("NodeScaleX"), kScY("NodeScaleY"), kScZ("NodeScaleZ"), kOpened("NodeTreeGUIOpened"),
    kVisible("NodeTreeGUIVisible"), kNext("NextIndex");
// The order has to match FloatField, because the schema, the writer and the reader all pair column
// i with field i.
const ZTString* const kFloatColumns[10] = {&kRotR, &kRotX, &kRotY, &kRotZ, &kTrX, &kTrY, &kTrZ, &kScX, &kScY, &kScZ};

// Maps the flat index 0 to 9 onto the pose: 0 to 3 rotation, 4 to 6 translation, 7 to 9 scale.
// Index 5, for example, gives translation[1], which pairs with NodeTranslationY. The second
// transform has no index here, which keeps it out of storage.
float* FloatField(S3DNodeTransform& t, int i) {
    return i < 4 ? &t.rotation[i] : i < 7 ? &t.translation[i - 4] : &t.scale[i - 7];
}
} // namespace

// Any kind other than 1 falls back to the plain table. The names are function-local statics, so
// the returned reference stays valid after the call.
const ZTString& NodeInfoTableName(int32_t kind) {
    static const ZTString plain("ModelNodeInfo3D"), sibling("ModelNodeInfo3DForBrisel");
    return kind == 1 ? sibling : plain;
}

const ZTString& NnbNodeInfoTableName(int32_t kind) {
    static const ZTString plain("ModelNnbNodeInfo3D"), sibling("ModelNnbNodeInfo3DForBrisel");
    return kind == 1 ? sibling : plain;
}

std::shared_ptr<ZT3DModelNodeInfo> ZT3DModelNodeInfo::Create(const std::shared_ptr<ZTElement>& owner, int32_t kind) {
    auto scheme = owner ? SchemeInFile(owner, NodeInfoTableName(kind)) : nullptr;
    std::shared_ptr<ZT3DModelNodeInfo> info(new ZT3DModelNodeInfo(ZTElementConstruction{scheme, owner, 0}));
    // GetSelf locks this weak pointer, so it must be set before anything asks the new element for
    // itself.
    info->m_self = info;
    return info;
}

std::shared_ptr<ZTElementScheme> ZT3DModelNodeInfo::DeclareTable(ZTElementSchemeArray& schemes, uint32_t ownerKeys,
                                                                 int32_t kind) {
    auto scheme = schemes.FindOrAdd(NodeInfoTableName(kind), 0);
    // A scheme that already has parameters comes back untouched, so a repeated call does not add
    // the columns twice.
    if (!scheme || !scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(ownerKeys);
    scheme->AddParameter(kNodeName, 3, 0, 1, 0);
    for (const ZTString* c : kFloatColumns) scheme->AddParameter(*c, 2, 0, 1, 0);
    scheme->AddParameter(kOpened, 1, 0, 0, 0);
    scheme->AddParameter(kVisible, 1, 0, 0, 0);
    scheme->AddParameter(kNext, 1, 6, 1, 0);
    return scheme;
}

void ZT3DModelNodeInfo::WriteRecord(ZTDB& db, ZTDBTable& table, uint32_t next) {
    ZTDBTableRow row;
    bool added = false;
    FindOrAddRow(table, row, added);
    // The link is the caller's to supply; 0 marks the last row of a chain.
    row.SetValue(kNext, ZTDBVariant(next));
    row.SetValue(kNodeName, ZTDBVariant(NodeName));
    for (int i = 0; i < 10; ++i) row.SetValue(*kFloatColumns[i], ZTDBVariant(*FloatField(transform, i)));
    row.SetValue(kOpened, ZTDBVariant(transform.treeOpened));
    row.SetValue(kVisible, ZTDBVariant(transform.treeVisible));
    WriteUnknownParameters(db, table, row, added);
}

std::shared_ptr<ZT3DModelNodeInfo> ZT3DModelNodeInfo::ReadRecord(ZTDB& db, ZTDBTable& table,
                                                                 const std::shared_ptr<ZTElement>& owner,
                                                                 const std::shared_ptr<ZTElementScheme>& scheme,
                                                                 uint32_t mainId, uint32_t& next) {
    ZTDBTableRow row;
    // On a missing row next keeps the value the caller gave it.
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    std::shared_ptr<ZT3DModelNodeInfo> info(new ZT3DModelNodeInfo(ZTElementConstruction{scheme, owner, mainId}));
    info->m_self = info;
    row.GetValue(kNext, ZTDBRecvVariant::Link(&next));
    row.GetValue(kNodeName, &info->NodeName);
    for (int i = 0; i < 10; ++i) row.GetValue(*kFloatColumns[i], FloatField(info->transform, i));
    row.GetValue(kOpened, &info->transform.treeOpened);
    row.GetValue(kVisible, &info->transform.treeVisible);
    info->ReadUnknownParameters(db, table, row, false);
    return info;
}

void WriteNodeInfoChain(ZTDB& db, const std::vector<std::shared_ptr<ZT3DModelNodeInfo>>& infos, int32_t count,
                        const ZTString& tableName) {
    ZTDBTable table;
    db.OpenTable(table, tableName);
    // The count is capped by the vector's size, and a count of 0 or less writes no rows.
    const int32_t n = std::min<int32_t>(count, int32_t(infos.size()));
    for (int32_t i = 0; i < n; ++i) {
        // With MainIds 11, 12, 13 and a count of 3 the links are 12, 13, 0; with a count of 2 they
        // are 12, 0. Every element's MainId must therefore be final before this loop runs.
        const uint32_t next = i < n - 1 ? infos[size_t(i + 1)]->GetMainId() : 0;
        infos[size_t(i)]->WriteRecord(db, table, next);
    }
}

namespace {
// The code a model's reader takes as its record damaged.
constexpr int32_t kDamagedRecordCode = 1;
} // namespace

void ReadNodeInfoChain(const ZTString& tableName, int32_t count, ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                       const std::shared_ptr<ZTElementSchemeArray>& schemes, uint32_t first,
                       std::vector<std::shared_ptr<ZT3DModelNodeInfo>>& out) {
    if (count <= 0) return;
    ZTDBTable table;
    if (!db.OpenExistingTable(table, tableName)) return;
    auto scheme = schemes ? schemes->Find(tableName) : nullptr;
    std::set<uint32_t> seen;
    uint32_t current = first;
    // The insert is tested last and fails on a repeated id. Links 5, 6, 5 with a count of 10 yield
    // two infos and then stop.
    for (int32_t i = 0; i < count && current != 0 && seen.insert(current).second; ++i) {
        uint32_t next = 0;
        auto info = ZT3DModelNodeInfo::ReadRecord(db, table, owner, scheme, current, next);
        // Infos read before the broken link are already in out when this throws.
        if (!info) throw ZTException(kDamagedRecordCode, __FILE__, __LINE__, "a node info link names no row");
        out.push_back(info);
        current = next;
    }
}

} // namespace Zantor
