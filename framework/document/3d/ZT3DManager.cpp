/*
 * Stores the scene of a 3D layer as one manager row whose models form a linked chain of rows in a
 * second table, and reads it back. DeclareTable sets up the schemes, Create makes a manager
 * without a stored row, and Load finds the row and hands it to ReadRecord, which fills the fields
 * and walks the chain. Model rows that cannot be read are remembered by id and place, and
 * WriteRecord links them in again so that saving does not cut them off. Reading and writing share
 * the column arrays and kFrustumSlot, so a change of order there affects both.
 */
#include "framework/document/3d/ZT3DManager.h"

#include <algorithm>
#include <set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
// The order must match the vectors arrays in ReadRecord and WriteRecord, which pair a column with
// a field by index.
const char* const kFloatColumns[] = {"CameraPositionX", "CameraPositionY", "CameraPositionZ", "CameraTargetX",
                                     "CameraTargetY", "CameraTargetZ", "CameraUpX", "CameraUpY", "CameraUpZ"};
// Stored left, right, top, bottom, near, far; held near, far, left, right, top, bottom.
const char* const kFrustumColumns[] = {"FrustumLeft", "FrustumRight", "FrustumTop", "FrustumBottom", "FrustumNear",
                                       "FrustumFar"};
const char* const kTempColumns[] = {"FrustumTempLeft", "FrustumTempRight", "FrustumTempTop", "FrustumTempBottom",
                                    "FrustumTempNear", "FrustumTempFar"};
// Maps a column's index to its slot in the held array: FrustumLeft, index 0, goes to slot 2, and
// FrustumNear, index 4, to slot 0.
constexpr int kFrustumSlot[6] = {2, 3, 4, 5, 0, 1};
const char* const kCanvasColumns[] = {"CanvasRectLeft", "CanvasRectTop", "CanvasRectRight", "CanvasRectBottom"};
// Same order as the flags array in ReadRecord; WriteRecord names these columns one by one instead.
const char* const kFlagColumns[] = {"IsDispGrid", "IsLighting", "IsUseManipulator", "IsAngleLimit", "IsDrawShadow"};
const char* const kLightColumns[] = {"Light0VectorX", "Light0VectorY", "Light0VectorZ", "Light0VectorW"};
const ZTString kCount("ModelInfoCount"), kFirst("ModelInfoFirstIndex"), kAxisX("LayerFrustumAxisPtX"),
    kAxisY("LayerFrustumAxisPtY"), kPersFloat("CameraPersFloat"), kRollFloat("CameraRollFloat"),
    kPers("CameraPers"), kRoll("CameraRoll"), kFastDraw("IsFastDrawMode"), kViewportW("ViewportWidth"),
    kViewportH("ViewportHeight");

// The read results for which ReadRecord derives a value from older fields instead of using the
// column.
bool Missing(int32_t result) { return result == -1 || result == -10 || result == -11; }
} // namespace

// Returns a reference to a function static, so it stays valid after the call. Any kind other than
// 1 gets the plain table.
const ZTString& ManagerTableName(int32_t kind) {
    static const ZTString plain("Manager3D"), sibling("Manager3DForBrisel");
    return kind == 1 ? sibling : plain;
}

std::shared_ptr<ZTElementScheme> ZT3DManager::DeclareTable(ZTElementSchemeArray& schemes, int32_t kind,
                                                           uint32_t ownerKeys) {
    auto scheme = schemes.FindOrAdd(ManagerTableName(kind), 0);
    // A scheme that already has parameters is returned as it is, so a second call neither adds the
    // columns twice nor changes the owner keys.
    if (!scheme || !scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(ownerKeys);
    auto real = [&](const char* label) { scheme->AddParameter(ZTString(label), 2, 0, 0, 0); };
    auto integer = [&](const char* label) { scheme->AddParameter(ZTString(label), 1, 0, 0, 0); };
    for (const char* c : kFloatColumns) real(c);
    for (const char* c : kFrustumColumns) real(c);
    for (const char* c : kTempColumns) real(c);
    integer("ViewportWidth");
    integer("ViewportHeight");
    for (const char* c : kCanvasColumns) real(c);
    real("CameraPers");
    real("CameraRoll");
    for (const char* c : kFlagColumns) integer(c);
    scheme->AddParameter(kCount, 1, 0, 1, 0);
    // The link column needs the model scheme itself, so that scheme is declared first if it is not
    // there yet.
    auto models = schemes.Find(ModelInfoTableName(kind));
    if (!models) models = ZT3DModelInfo::DeclareTable(schemes, kind, ownerKeys);
    scheme->AddLinkedParameter(kFirst, models, 4, 1, 0);
    real("LayerFrustumAxisPtX");
    real("LayerFrustumAxisPtY");
    real("CameraPersFloat");
    real("CameraRollFloat");
    for (const char* c : kLightColumns) real(c);
    return scheme;
}

std::shared_ptr<ZT3DManager> ZT3DManager::Create(const std::shared_ptr<ZTElement>& owner, int32_t kind) {
    // Without an owner the scheme is null; the manager is still built, with a main id of 0.
    auto scheme = owner ? SchemeInFile(owner, ManagerTableName(kind)) : nullptr;
    std::shared_ptr<ZT3DManager> manager(new ZT3DManager(ZTElementConstruction{scheme, owner, 0}));
    // GetSelf locks this weak pointer, so it must be set once the shared pointer exists; a strong
    // one would keep the manager alive forever.
    manager->m_self = manager;
    manager->m_kind = kind;
    manager->m_viewImage = ZTVOffscreen::Create();
    manager->m_viewImage->InitColor(512, 512, 1);
    return manager;
}

std::shared_ptr<ZT3DManager> ZT3DManager::Load(ZTDB& db, const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                               int32_t kind) {
    ZTDBTable table;
    if (!db.OpenExistingTable(table, ManagerTableName(kind))) return nullptr;
    auto scheme = SchemeInFile(owner, ManagerTableName(kind));
    ZTDBTableRow row;
    // No manager is built until the row is found, so a null result leaves nothing half read.
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    std::shared_ptr<ZT3DManager> manager(new ZT3DManager(ZTElementConstruction{scheme, owner, mainId}));
    manager->m_self = manager;
    manager->m_kind = kind;
    manager->m_viewImage = ZTVOffscreen::Create();
    manager->m_viewImage->InitColor(512, 512, 1);
    manager->ReadRecord(db, table, row, owner, kind);
    return manager;
}

void ZT3DManager::ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElement>& owner,
                             int32_t kind) {
    const ZTString floats[9] = {kFloatColumns[0], kFloatColumns[1], kFloatColumns[2], kFloatColumns[3],
                                kFloatColumns[4], kFloatColumns[5], kFloatColumns[6], kFloatColumns[7],
                                kFloatColumns[8]};
    float* const vectors[9] = {&cameraPosition[0], &cameraPosition[1], &cameraPosition[2], &cameraTarget[0],
                               &cameraTarget[1], &cameraTarget[2], &cameraUp[0], &cameraUp[1], &cameraUp[2]};
    std::vector<ZTString> names;
    // name() returns references into this vector, and a reallocation would invalidate the earlier
    // ones. The calls below add 25 labels (6 + 6 + 4 + 5 + 4), so 40 is enough; raise it before
    // adding more than 15.
    names.reserve(40);
    auto name = [&names](const char* label) -> const ZTString& { return names.emplace_back(label); };
    // These calls only say where each column is to go; the fields, count and first must not be
    // relied on until the read further down.
    for (int i = 0; i < 9; ++i) row.GetValue(floats[i], vectors[i]);
    for (int i = 0; i < 6; ++i) row.GetValue(name(kFrustumColumns[i]), &frustum[kFrustumSlot[i]]);
    for (int i = 0; i < 6; ++i) row.GetValue(name(kTempColumns[i]), &temporaryFrustum[kFrustumSlot[i]]);
    row.GetValue(kViewportW, &viewportWidth);
    row.GetValue(kViewportH, &viewportHeight);
    for (int i = 0; i < 4; ++i) row.GetValue(name(kCanvasColumns[i]), &canvasRect[i]);
    row.GetValue(kPers, &cameraPers);
    row.GetValue(kRoll, &cameraRoll);
    uint32_t* const flags[5] = {&IsDispGrid, &IsLighting, &IsUseManipulator, &IsAngleLimit, &IsDrawShadow};
    for (int i = 0; i < 5; ++i) row.GetValue(name(kFlagColumns[i]), flags[i]);
    row.GetValue(kFastDraw, &IsFastDrawMode);
    for (int i = 0; i < 4; ++i) row.GetValue(name(kLightColumns[i]), &light0[i]);
    int32_t count = 0;
    uint32_t first = 0;
    row.GetValue(kCount, &count);
    row.GetValue(kFirst, ZTDBRecvVariant::Link(&first));
    m_kind = kind;
    ReadUnknownParameters(db, table, row, false);
    // Fetched before ClearRequests drops the first batch. A result of 1 makes the count usable,
    // and -10 alone keeps it from being marked as damaged.
    const int32_t countResult = row.GetReadResult(kCount);

    // The axis point is read as a batch of its own, so that its results can be judged after the
    // canvas rectangle is known.
    row.ClearRequests();
    row.GetValue(kAxisX, &axisPoint[0]);
    row.GetValue(kAxisY, &axisPoint[1]);
    row.ReadValues();
    // If either coordinate is missing both are replaced, by half the canvas rectangle's size. With
    // left 100, right 500, top 50 and bottom 350 the point becomes 200, 150, measured from the
    // rectangle's corner.
    if (Missing(row.GetReadResult(kAxisX)) || Missing(row.GetReadResult(kAxisY))) {
        axisPoint[0] = (canvasRect[2] - canvasRect[0]) * 0.5;
        axisPoint[1] = (canvasRect[3] - canvasRect[1]) * 0.5;
    }
    row.ClearRequests();
    row.GetValue(kPersFloat, &cameraPersFloat);
    row.GetValue(kRollFloat, &cameraRollFloat);
    row.ReadValues();
    // One missing float replaces both with the integer columns read in the first batch, so the
    // pair comes from a single source.
    if (Missing(row.GetReadResult(kPersFloat)) || Missing(row.GetReadResult(kRollFloat))) {
        cameraPersFloat = float(cameraPers);
        cameraRollFloat = float(cameraRoll);
    }

    // Reading again into the same manager must not add to the models and chain of the earlier
    // read.
    models.clear();
    m_unreadModels.clear();
    m_readChain.clear();
    m_storedCount = countResult == 1 ? count : 0;
    ZTDBTable modelTable;
    if (first != 0 && db.OpenExistingTable(modelTable, ModelInfoTableName(kind))) {
        auto scheme = SchemeInFile(owner, ModelInfoTableName(kind));
        // The chain is walked by its links, never further than the table has rows: a chain that comes back
        // on itself ends at its first repeat, and at the first row not there. A link past the table's rows
        // is one to a row not read, kept as stored like a row not found; so is the link back, at the end.
        std::set<uint32_t> seen;
        // With 5 linked to 8 and 8 back to 5, the models are 5 and 8, the read chain is 5, 8, 5,
        // and the second 5 is kept as unread at position 2. Writing then gives 8 its link back to
        // 5.
        uint32_t current = first;
        const int32_t rows = modelTable.CountRows();
        for (int32_t i = 0; current != 0; ++i) {
            m_readChain.push_back(current);
            if (!seen.insert(current).second) {
                m_unreadModels.push_back({models.size(), current});
                break;
            }
            // Starts at 0 so that the walk ends here unless ReadRecord supplies a next id.
            uint32_t next = 0;
            auto model = i < rows ? ZT3DModelInfo::ReadRecord(db, modelTable, owner, scheme, current, next, kind)
                                  : nullptr;
            if (model) {
                // The index counts only models that were read, so it matches the place in models
                // and not the place in the stored chain.
                model->index = int32_t(models.size());
                models.push_back(model);
            } else {
                // Its row stays as stored and in the chain; a row not found ends the walk, and what follows
                // it stays linked behind it.
                m_unreadModels.push_back({models.size(), current});
            }
            current = next;
        }
    }
    // A count that is not the chain's length is damage: the chain is kept as linked, the count as stored.
    m_countDamaged = countResult != -10 && (countResult != 1 || count != int32_t(m_readChain.size()));
    currentModel = 0;
}

// Writes the manager's row first, then the rows of the models that were read. The chain is worked
// out in between, because both the first link and the count depend on it.
void ZT3DManager::WriteRecord(ZTDB& db) {
    ZTDBTable table;
    db.OpenTable(table, ManagerTableName(m_kind));
    ZTDBTableRow row;
    bool added = false;
    // Sets added when the row is new, which matters below: a new row has no stored count that
    // could be left alone.
    FindOrAddRow(table, row, added);
    auto put = [&row](const char* label, const ZTDBVariant& value) { row.SetValue(ZTString(label), value); };
    const float* const vectors[9] = {&cameraPosition[0], &cameraPosition[1], &cameraPosition[2],
                                     &cameraTarget[0],   &cameraTarget[1],   &cameraTarget[2],
                                     &cameraUp[0],       &cameraUp[1],       &cameraUp[2]};
    for (int i = 0; i < 9; ++i) put(kFloatColumns[i], ZTDBVariant(*vectors[i]));
    for (int i = 0; i < 6; ++i) put(kFrustumColumns[i], ZTDBVariant(frustum[kFrustumSlot[i]]));
    for (int i = 0; i < 6; ++i) put(kTempColumns[i], ZTDBVariant(temporaryFrustum[kFrustumSlot[i]]));
    row.SetValue(kViewportW, ZTDBVariant(viewportWidth));
    row.SetValue(kViewportH, ZTDBVariant(viewportHeight));
    for (int i = 0; i < 4; ++i) put(kCanvasColumns[i], ZTDBVariant(canvasRect[i]));
    row.SetValue(kPers, ZTDBVariant(cameraPers));
    row.SetValue(kRoll, ZTDBVariant(cameraRoll));
    put("IsDispGrid", ZTDBVariant(IsDispGrid));
    put("IsLighting", ZTDBVariant(IsLighting));
    row.SetValue(kFastDraw, ZTDBVariant(IsFastDrawMode));
    put("IsUseManipulator", ZTDBVariant(IsUseManipulator));
    put("IsAngleLimit", ZTDBVariant(IsAngleLimit));
    put("IsDrawShadow", ZTDBVariant(IsDrawShadow));
    row.SetValue(kAxisX, ZTDBVariant(axisPoint[0]));
    row.SetValue(kAxisY, ZTDBVariant(axisPoint[1]));
    row.SetValue(kPersFloat, ZTDBVariant(cameraPersFloat));
    row.SetValue(kRollFloat, ZTDBVariant(cameraRollFloat));
    for (int i = 0; i < 4; ++i) put(kLightColumns[i], ZTDBVariant(light0[i]));
    // The models in order, each unread one at its place among them (null model, its stored id).
    std::vector<std::pair<std::shared_ptr<ZT3DModelInfo>, uint32_t>> chain;
    // Counts the models passed, null ones included, to compare with the positions noted on
    // reading. With A and B read and id 9 unread at position 1, A goes first, then 9, then B.
    size_t read = 0;
    auto unread = m_unreadModels.begin();
    for (const auto& model : models) {
        for (; unread != m_unreadModels.end() && unread->position <= read; ++unread) chain.push_back({nullptr, unread->id});
        if (model) chain.push_back({model, model->GetMainId()});
        ++read;
    }
    // Unread rows that stood after the last model, or whose position lies beyond a list that has
    // become shorter, go to the end and are not lost.
    for (; unread != m_unreadModels.end(); ++unread) chain.push_back({nullptr, unread->id});
    std::vector<uint32_t> ids;
    for (const auto& link : chain) ids.push_back(link.second);
    // A damaged count stays as stored while the chain is the one read.
    if (!m_countDamaged || added || ids != m_readChain) {
        // With unread rows the stored count may cover rows behind them that were not reached, so
        // it is never lowered: stored 5 with a chain of 3 writes 5. Without unread rows the
        // chain's length is exact.
        const int32_t count =
            m_unreadModels.empty() ? int32_t(chain.size()) : std::max(m_storedCount, int32_t(chain.size()));
        row.SetValue(kCount, ZTDBVariant(count));
    }
    // An empty chain writes 0, the value that ReadRecord takes as no models.
    row.SetValue(kFirst, ZTDBVariant(chain.empty() ? 0u : chain.front().second));
    WriteUnknownParameters(db, table, row, added);
    if (chain.empty()) return;
    ZTDBTable modelTable;
    db.OpenTable(modelTable, ModelInfoTableName(m_kind));
    // Each model that was read is written with the id of its successor, which may be an unread
    // one, and the last gets 0. For A, 9, B, A links to 9 and B to 0, while row 9 is not written
    // and keeps its own stored link.
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i].first) chain[i].first->WriteRecord(db, modelTable, i + 1 < chain.size() ? chain[i + 1].second : 0u);
}

// Takes over the scene but not everything: the view image, drawMode, redrawFlags and the record of
// the stored chain stay this manager's own.
void ZT3DManager::CopyFrom(const ZT3DManager& o) {
    // Copying onto itself would otherwise empty the very list it is about to read.
    if (&o == this) return;
    models.clear();
    for (const auto& other : o.models) {
        if (!other) continue;
        // New model objects are made under this manager's parent and table kind and then filled,
        // so the two managers share no models and later edits to one leave the other alone.
        auto model = ZT3DModelInfo::Create(GetParent(), m_kind);
        model->CopyFrom(*other);
        models.push_back(model);
    }
    std::copy(o.cameraPosition, o.cameraPosition + 3, cameraPosition);
    std::copy(o.cameraTarget, o.cameraTarget + 3, cameraTarget);
    std::copy(o.cameraUp, o.cameraUp + 3, cameraUp);
    std::copy(o.frustum, o.frustum + 6, frustum);
    std::copy(o.temporaryFrustum, o.temporaryFrustum + 6, temporaryFrustum);
    viewportWidth = o.viewportWidth;
    viewportHeight = o.viewportHeight;
    std::copy(o.canvasRect, o.canvasRect + 4, canvasRect);
    std::copy(o.axisPoint, o.axisPoint + 2, axisPoint);
    cameraPers = o.cameraPers;
    cameraPersFloat = o.cameraPersFloat;
    cameraRoll = o.cameraRoll;
    cameraRollFloat = o.cameraRollFloat;
    std::copy(o.light0, o.light0 + 4, light0);
    IsDispGrid = o.IsDispGrid;
    IsLighting = o.IsLighting;
    IsFastDrawMode = o.IsFastDrawMode;
    // Copied here but absent from ReadRecord and WriteRecord, so these switches pass between
    // managers in memory and are not saved with the row.
    std::copy(o.drawSwitches, o.drawSwitches + 8, drawSwitches);
    IsUseManipulator = o.IsUseManipulator;
    IsAngleLimit = o.IsAngleLimit;
    IsDrawShadow = o.IsDrawShadow;
    currentModel = o.currentModel;
    copiedWord = o.copiedWord;
    copiedWordB = o.copiedWordB;
}

} // namespace Zantor
