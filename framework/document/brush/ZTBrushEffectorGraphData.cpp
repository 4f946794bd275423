/*
 * Holds one curve as a fixed array of control points and moves it between memory and a chained
 * table row. Create, ReadRecord and CloneInto all build the object through Make, which gives it
 * its link to itself. SetPoints raises a change counter, and WriteRecord passes on whether it is
 * non-zero. DeclareTable, WriteRecord and ReadRecord must agree on the columns.
 */
#include "framework/document/brush/ZTBrushEffectorGraphData.h"

#include <algorithm>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushBlob.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/vector/ZTCurveMath.h"

namespace Zantor {

namespace {
// These are the names stored in the file; renaming one would leave existing rows or values
// unfound.
const ZTString kTable("BrushEffectorGraphData");
const ZTString kControlNumber("ControlNumber");
const ZTString kControlDataSize("ControlDataSize");
const ZTString kControlPoints("ControlPoints");
} // namespace

// An exception leaving a noexcept destructor would end the program, hence the catch of everything.
// Without a scheme the element has no table to be removed from.
ZTBrushEffectorGraphData::~ZTBrushEffectorGraphData() noexcept {
    if (m_detached) return;
    try {
        if (GetScheme()) ZTElement::MarkRemoved();
    } catch (...) {
        // The file is being torn down: there is nothing left to tell.
    }
}

std::shared_ptr<ZTBrushEffectorGraphData> ZTBrushEffectorGraphData::Create(const std::shared_ptr<ZTElement>& owner) {
    return Make(SchemeInFile(owner, kTable), owner, 0);
}

std::shared_ptr<ZTElementScheme> ZTBrushEffectorGraphData::DeclareTable(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kTable, 0);
    // An empty parameter list means the scheme is new, so repeated calls do not add the columns
    // twice.
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(3);
        scheme->AddParameter(kBrushNextIndex, 1, 6, 1, 0);
        scheme->AddParameter(kControlNumber, 1, 0, 1, 0);
        scheme->AddParameter(kControlDataSize, 1, 0, 1, 0);
        scheme->AddParameter(kControlPoints, 4, 0, 1, 0);
    }
    return scheme;
}

void ZTBrushEffectorGraphData::WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    // Declared outside the lambda so that the bytes live until WriteChainedRow has returned.
    ZTData blob;
    WriteChainedRow(*this, db, table, keep, next, m_changes != 0, [&](ZTDBTableRow& row) {
        blob = WritePointRecords(m_points, size_t(m_count));
        row.SetValue(kControlNumber, ZTDBVariant(m_count));
        // The record size is stored beside the count so that ParsePoints can check both against
        // the blob: 3 points of 16 bytes need 48.
        row.SetValue(kControlDataSize, ZTDBVariant(int32_t(16)));
        row.SetValue(kControlPoints, ZTDBVariant(blob));
    });
}

std::shared_ptr<ZTBrushEffectorGraphData> ZTBrushEffectorGraphData::ReadRecord(
    ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme, const std::shared_ptr<ZTElement>& owner,
    uint32_t mainId, uint32_t& next) {
    ZTDBTableRow row;
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    auto graph = Make(scheme, owner, mainId);
    int64_t count = 0, size = 0;
    ZTData blob;
    row.GetValue(kBrushNextIndex, ZTDBRecvVariant::Link(&next));
    row.GetValue(kControlNumber, &count);
    row.GetValue(kControlDataSize, &size);
    row.GetValue(kControlPoints, &blob);
    graph->ReadUnknownParameters(db, table, row, false);
    // Parsing does not touch m_changes, so a curve just read does not count as changed.
    graph->ParsePoints(count, size, blob);
    return graph;
}

// With a count of 20 and records of 16 bytes, only 16 * 16 = 256 bytes must be present. A negative
// count passes through the minimum unchanged and is then rejected. The members are assigned after
// the read, so a throw leaves the old curve in place.
void ZTBrushEffectorGraphData::ParsePoints(int64_t count, int64_t recordSize, const ZTData& blob) {
    // Only the first kMaxPoints are kept, so only they need to be in the blob.
    const auto points = ReadPointRecords(std::min<int64_t>(count, kMaxPoints), recordSize, blob);
    m_count = int32_t(points.size());
    std::copy(points.begin(), points.end(), m_points);
}

// The change counter and the detached flag are not copied; the clone starts with both at 0.
std::shared_ptr<ZTBrushEffectorGraphData> ZTBrushEffectorGraphData::CloneInto(const std::shared_ptr<ZTElement>& owner,
                                                                              const ZTBrushEffectorGraphData& source,
                                                                              bool keepId) {
    auto graph = Make(SchemeInFile(owner, kTable), owner, keepId ? source.GetMainId() : 0);
    graph->m_count = source.m_count;
    std::copy(source.m_points, source.m_points + kMaxPoints, graph->m_points);
    return graph;
}

// Slots past m_count are ignored, because they may still hold points of an earlier, longer curve.
bool ZTBrushEffectorGraphData::Equals(const ZTBrushEffectorGraphData& other) const {
    if (m_count != other.m_count) return false;
    for (int32_t i = 0; i < m_count; ++i)
        if (!SPointD::IsNear(m_points[i], other.m_points[i])) return false;
    return true;
}

void ZTBrushEffectorGraphData::SetDefaultCurve1() {
    const SPointD points[] = {{0, 0}, {1, 1}};
    SetPoints(points, 2);
}

// Rises to 1, stays flat, then drops to 0.5, so IsNonDecreasing is false for it.
void ZTBrushEffectorGraphData::SetDefaultCurve2() {
    const SPointD points[] = {{0, 0}, {0.5, 1}, {0.8, 1}, {1, 0.5}};
    SetPoints(points, 4);
}

// Does not sort, so the caller must pass the points in increasing x. A count of 20 keeps the first
// 16 and a negative one empties the curve. The counter goes up even if the points are the same as
// before.
void ZTBrushEffectorGraphData::SetPoints(const SPointD* points, int32_t count) {
    m_count = std::clamp(count, 0, kMaxPoints);
    std::copy(points, points + m_count, m_points);
    ++m_changes;
}

double ZTBrushEffectorGraphData::Evaluate(double x) const { return EvaluateGraphCurve(m_count, m_points, x); }

// Equal neighbours are allowed, and a curve with fewer than two points counts as non-decreasing.
bool ZTBrushEffectorGraphData::IsNonDecreasing() const {
    for (int32_t i = 1; i < m_count; ++i)
        if (m_points[i].y < m_points[i - 1].y) return false;
    return true;
}

std::shared_ptr<ZTBrushEffectorGraphData> ZTBrushEffectorGraphData::Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                                         const std::shared_ptr<ZTElement>& owner,
                                                                         uint32_t mainId) {
    std::shared_ptr<ZTBrushEffectorGraphData> graph(
        new ZTBrushEffectorGraphData(ZTElementConstruction{scheme, owner, mainId}));
    // A weak pointer, so the element does not keep itself alive. GetSelf returns null until this
    // is set, so new elements must be built here.
    graph->m_self = graph;
    return graph;
}

} // namespace Zantor
