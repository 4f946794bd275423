/*
 * Stores, reads back, copies and moves a perspective ruler together with its vanishing points. The
 * ruler's own values go into one table row, while the points form a chain of rows in a second
 * table, entered through the row's FirstVanishIndex. Reading takes two steps: QueueReads hands
 * member addresses to the row, then FinishRead uses the fetched link to load the chain and settle
 * the perspective type. If the chain breaks off, m_unreadVanish keeps the id it stopped at, and
 * the write methods put that id back so the link is not lost.
 */
#include "framework/document/vector/ZTRulerPerspective.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/vector/ZTElementChain.h"

namespace Zantor {

namespace {
const ZTString kFirstVanishIndex("FirstVanishIndex");
const ZTString kPerspectiveFlag("Flag");
const ZTString kPerspectiveType("PerspectiveType");
const ZTString kEyeLevelHandleX("EyeLevelHandleX");
const ZTString kEyeLevelHandleY("EyeLevelHandleY");
const ZTString kMoveHandleX("MoveHandleX");
const ZTString kMoveHandleY("MoveHandleY");
const ZTString kGridOriginX("GridOriginX");
const ZTString kGridOriginY("GridOriginY");
const ZTString kGridFlag("GridFlag");
const ZTString kGridSize("GridSize");
const ZTString kCameraNear("CameraNear");

// Zero points also give 3, since only 1 and 2 are matched. FinishRead falls back on this when the
// row yields no type.
int32_t TypeForVanishPoints(size_t count) { return count == 1 ? 1 : count == 2 ? 2 : 3; }
} // namespace

const char* const ZTRulerPerspective::kTable = "RulerPerspective";

// The point table has to be found or declared first, because the FirstVanishIndex column is linked
// to its scheme.
std::shared_ptr<ZTElementScheme> ZTRulerPerspective::DeclareTable(ZTElementSchemeArray& schemes) {
    auto points = schemes.Find(ZTString(ZTRulerVanishPoint::kTable));
    if (!points) points = ZTRulerVanishPoint::DeclareTable(schemes);
    auto scheme = schemes.FindOrAdd(ZTString(kTable), 0);
    // A scheme that already has parameters is returned as it stands, so a second call does not add
    // the columns twice.
    if (!scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(kRulerOwnerKeys);
    scheme->AddParameter(kRulerNextIndex, 1, 6, 1, 0);
    scheme->AddLinkedParameter(kFirstVanishIndex, points, 4, 1, 0);
    scheme->AddParameter(kPerspectiveFlag, 1, 0, 1, 0);
    scheme->AddParameter(kPerspectiveType, 1, 0, 0, 0);
    for (const ZTString* label : {&kEyeLevelHandleX, &kEyeLevelHandleY, &kMoveHandleX, &kMoveHandleY, &kGridOriginX,
                                  &kGridOriginY})
        scheme->AddParameter(*label, 2, 0, 1, 0);
    scheme->AddParameter(kGridFlag, 1, 0, 1, 0);
    scheme->AddParameter(kGridSize, 2, 0, 1, 0);
    scheme->AddParameter(kCameraNear, 2, 0, 1, 0);
    return scheme;
}

// The points are cloned in the source's order, under the same owner and with the same keepIndex as
// the ruler, so ruler and points treat their ids alike.
std::shared_ptr<ZTRulerPerspective> ZTRulerPerspective::Clone(const std::shared_ptr<ZTElement>& owner,
                                                              const ZTRulerPerspective& source, bool keepIndex) {
    auto ruler = CloneAs<ZTRulerPerspective>(kTable, owner, source, keepIndex);
    for (const auto& point : source.vanishPoints)
        ruler->vanishPoints.push_back(ZTRulerVanishPoint::Clone(owner, *point, keepIndex));
    return ruler;
}

// Leaves out the vanishing points, which Clone adds, and also the selection and the unread link;
// the target keeps its own.
void ZTRulerPerspective::CopyValuesFrom(const ZTRulerPerspective& source) {
    flag = source.flag;
    perspectiveType = source.perspectiveType;
    eyeLevelHandleX = source.eyeLevelHandleX;
    eyeLevelHandleY = source.eyeLevelHandleY;
    moveHandleX = source.moveHandleX;
    moveHandleY = source.moveHandleY;
    gridOriginX = source.gridOriginX;
    gridOriginY = source.gridOriginY;
    gridFlag = source.gridFlag;
    gridSize = source.gridSize;
    cameraNear = source.cameraNear;
}

// Only positions shift; gridSize, cameraNear and the type stay as they are.
void ZTRulerPerspective::Translate(int32_t dx, int32_t dy) {
    for (double* v : {&eyeLevelHandleX, &moveHandleX, &gridOriginX}) *v += double(dx);
    for (double* v : {&eyeLevelHandleY, &moveHandleY, &gridOriginY}) *v += double(dy);
    for (const auto& point : vanishPoints) point->Translate(double(dx), double(dy));
}

// The points are marked along with the ruler so that their rows share its fate. UnmarkRemoved
// walks the same list, so it reverses this only for points still in vanishPoints.
void ZTRulerPerspective::MarkRemoved() {
    for (const auto& point : vanishPoints) point->MarkRemoved();
    ZTSpecialRuler::MarkRemoved();
}

void ZTRulerPerspective::UnmarkRemoved() {
    for (const auto& point : vanishPoints) point->UnmarkRemoved();
    ZTSpecialRuler::UnmarkRemoved();
}

void ZTRulerPerspective::QueueValues(ZTDBTableRow& row) {
    row.SetValue(kPerspectiveFlag, ZTDBVariant(flag));
    row.SetValue(kPerspectiveType, ZTDBVariant(perspectiveType));
    row.SetValue(kEyeLevelHandleX, ZTDBVariant(eyeLevelHandleX));
    row.SetValue(kEyeLevelHandleY, ZTDBVariant(eyeLevelHandleY));
    row.SetValue(kMoveHandleX, ZTDBVariant(moveHandleX));
    row.SetValue(kMoveHandleY, ZTDBVariant(moveHandleY));
    row.SetValue(kGridOriginX, ZTDBVariant(gridOriginX));
    row.SetValue(kGridOriginY, ZTDBVariant(gridOriginY));
    row.SetValue(kGridFlag, ZTDBVariant(gridFlag));
    row.SetValue(kGridSize, ZTDBVariant(gridSize));
    row.SetValue(kCameraNear, ZTDBVariant(cameraNear));
    // The head of the chain is the first point in the vector, so vector order is chain order. With
    // no points the unread id is stored instead: a link to row 7 that could not be read goes back
    // as 7, and 0 means there is no chain.
    row.SetValue(kFirstVanishIndex, ZTDBVariant(vanishPoints.empty() ? m_unreadVanish : vanishPoints.front()->GetMainId()));
}

// With no points there is no chain to write, and the ruler's own row carries the unread id by
// itself.
void ZTRulerPerspective::WriteSubElements(ZTDB& db, bool keep) {
    if (vanishPoints.empty()) return;
    ZTDBTable table;
    db.OpenTable(table, ZTString(ZTRulerVanishPoint::kTable));
    if (auto scheme = vanishPoints.front()->GetScheme()) EnsureDeclaredColumns(db, *scheme);
    // Each record is given the id that follows it, and the unread id closes the chain. With points
    // 5 and 8 and unread id 9, row 5 links to 8 and row 8 to 9.
    WriteElementChain(
        vanishPoints,
        [&](const std::shared_ptr<ZTRulerVanishPoint>& point, uint32_t next) { point->WriteRecord(db, table, keep, next); },
        m_unreadVanish);
}

void ZTRulerPerspective::CollectNamedVanishPoints(std::set<uint32_t>& ids) const {
    for (const auto& point : vanishPoints)
        if (point) ids.insert(point->GetMainId());
    // This is 0 when the chain was read to its end, so the set can hold 0 beside the real ids.
    ids.insert(m_unreadVanish);
}

// The row receives addresses to fill later, so the targets must be members and not locals. The
// type goes into m_readType because FinishRead first checks whether the column was read at all.
void ZTRulerPerspective::QueueReads(ZTDBTableRow& row) {
    m_readType = 0;
    m_readFirstVanish = 0;
    row.GetValue(kPerspectiveFlag, &flag);
    row.GetValue(kPerspectiveType, &m_readType);
    row.GetValue(kEyeLevelHandleX, &eyeLevelHandleX);
    row.GetValue(kEyeLevelHandleY, &eyeLevelHandleY);
    row.GetValue(kMoveHandleX, &moveHandleX);
    row.GetValue(kMoveHandleY, &moveHandleY);
    row.GetValue(kGridOriginX, &gridOriginX);
    row.GetValue(kGridOriginY, &gridOriginY);
    row.GetValue(kGridFlag, &gridFlag);
    row.GetValue(kGridSize, &gridSize);
    row.GetValue(kCameraNear, &cameraNear);
    row.GetValue(kFirstVanishIndex, ZTDBRecvVariant::Link(&m_readFirstVanish));
}

void ZTRulerPerspective::FinishRead(ZTDB& db, ZTDBTableRow& row) {
    // Cleared first, so reading into an object again does not append to its old points.
    vanishPoints.clear();
    m_unreadVanish = 0;
    ZTDBTable table;
    if (m_readFirstVanish != 0 && db.OpenExistingTable(table, ZTString(ZTRulerVanishPoint::kTable))) {
        auto owner = GetParent();
        auto scheme = SchemeInFile(owner, ZTString(ZTRulerVanishPoint::kTable));
        // ReadRecord reports the following id through next, and the second callback appends points
        // in chain order.
        m_unreadVanish = ReadElementChain(
            m_readFirstVanish,
            [&](uint32_t index, uint32_t& next) {
                return ZTRulerVanishPoint::ReadRecord(db, table, scheme, owner, index, next);
            },
            [&](const std::shared_ptr<ZTRulerVanishPoint>& point) { vanishPoints.push_back(point); });
    }
    // Comes after the chain because the fallback counts the points: no stored type and two points
    // read gives 2.
    perspectiveType = row.GetReadResult(kPerspectiveType) == 1 ? m_readType : TypeForVanishPoints(vanishPoints.size());
}

} // namespace Zantor
