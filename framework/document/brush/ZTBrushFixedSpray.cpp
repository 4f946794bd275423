/*
 * Keeps a list of points as one database row: a count, a record size and a blob, plus the index of
 * the next record in the chain. SetPoints counts changes, and WriteRecord uses that count to
 * choose between rewriting the whole record and updating only the link. ReadRecord rebuilds the
 * object from its row and rejects a blob that does not match the count. New objects and clones
 * take their scheme from the file of their owner.
 */
#include "framework/document/brush/ZTBrushFixedSpray.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushBlob.h"
#include "framework/document/brush/ZTBrushElementFile.h"

namespace Zantor {

namespace {
const ZTString kTable("BrushFixedSpray");
const ZTString kPlotNumber("PlotNumber");
const ZTString kPlotDataSize("PlotDataSize");
const ZTString kPlotPoints("PlotPoints");
} // namespace

ZTBrushFixedSpray::~ZTBrushFixedSpray() = default;

std::shared_ptr<ZTBrushFixedSpray> ZTBrushFixedSpray::Create(const std::shared_ptr<ZTElement>& owner) {
    std::shared_ptr<ZTBrushFixedSpray> spray(
        new ZTBrushFixedSpray(ZTElementConstruction{SchemeInFile(owner, kTable), owner, 0}));
    // The object holds itself only weakly, since a shared pointer here would keep it alive
    // forever. GetSelf returns null until this is set.
    spray->m_self = spray;
    return spray;
}

std::shared_ptr<ZTElementScheme> ZTBrushFixedSpray::DeclareTable(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kTable, 0);
    // Parameters are added only to a scheme that has none, so repeated calls do not add them twice
    // and a scheme already filled keeps its layout.
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(3);
        scheme->AddParameter(kBrushNextIndex, 1, 6, 1, 0);
        scheme->AddParameter(kPlotNumber, 1, 0, 1, 0);
        scheme->AddParameter(kPlotDataSize, 1, 0, 1, 0);
        scheme->AddParameter(kPlotPoints, 4, 0, 1, 0);
    }
    return scheme;
}

void ZTBrushFixedSpray::WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    // Lives outside the callback because WriteChainedRow performs the write after the callback has
    // returned.
    ZTData blob;
    WriteChainedRow(*this, db, table, keep, next, m_changes != 0, [&](ZTDBTableRow& row) {
        blob = WritePointRecords(m_points.data(), m_points.size());
        row.SetValue(kPlotNumber, ZTDBVariant(int32_t(m_points.size())));
        // Bytes per point. Three points need a blob of 48 bytes, which is what ReadRecord checks.
        row.SetValue(kPlotDataSize, ZTDBVariant(int32_t(16)));
        row.SetValue(kPlotPoints, ZTDBVariant(blob));
    });
}

std::shared_ptr<ZTBrushFixedSpray> ZTBrushFixedSpray::ReadRecord(ZTDB& db, ZTDBTable& table,
                                                                 const std::shared_ptr<ZTElementScheme>& scheme,
                                                                 const std::shared_ptr<ZTElement>& owner,
                                                                 uint32_t mainId, uint32_t& next) {
    ZTDBTableRow row;
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    std::shared_ptr<ZTBrushFixedSpray> spray(new ZTBrushFixedSpray(ZTElementConstruction{scheme, owner, mainId}));
    spray->m_self = spray;
    int64_t count = 0, size = 0;
    ZTData blob;
    row.GetValue(kBrushNextIndex, ZTDBRecvVariant::Link(&next));
    row.GetValue(kPlotNumber, &count);
    row.GetValue(kPlotDataSize, &size);
    row.GetValue(kPlotPoints, &blob);
    spray->ReadUnknownParameters(db, table, row, false);
    // Assigned directly rather than through SetPoints, so the change count stays 0 and the next
    // WriteRecord to this row updates only its link. If 5 points of 16 bytes are stored but the
    // count says 4, 64 differs from 80 and the read throws.
    spray->m_points = ReadPointRecords(count, size, blob);
    // The writer stores every plot of the spray: a count short of the blob is a damaged record, not fewer plots.
    if (int64_t(spray->m_points.size()) * size != blob.GetSize()) throw ZTException(1, __FILE__, __LINE__, "");
    return spray;
}

std::shared_ptr<ZTBrushFixedSpray> ZTBrushFixedSpray::CloneInto(const std::shared_ptr<ZTElement>& owner,
                                                                const ZTBrushFixedSpray& source, bool keepId) {
    std::shared_ptr<ZTBrushFixedSpray> spray(new ZTBrushFixedSpray(
        ZTElementConstruction{SchemeInFile(owner, kTable), owner, keepId ? source.GetMainId() : 0}));
    spray->m_self = spray;
    // SetPoints leaves the change count at 1, so a clone is written whole even when it keeps the
    // source's id and finds an existing row.
    spray->SetPoints(source.m_points);
    return spray;
}

// Points are compared pairwise, so the same points in another order are not equal. Ids and change
// counts play no part.
bool ZTBrushFixedSpray::Equals(const ZTBrushFixedSpray& other) const {
    if (m_points.size() != other.m_points.size()) return false;
    for (size_t i = 0; i < m_points.size(); ++i)
        if (!SPointD::IsNear(m_points[i], other.m_points[i])) return false;
    return true;
}

void ZTBrushFixedSpray::SetPoints(const std::vector<SPointD>& points) {
    m_points = points;
    ++m_changes;
}

} // namespace Zantor
