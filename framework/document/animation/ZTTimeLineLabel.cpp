/*
 * Stores the named frames of a time line as linked table rows and reads them back into a list.
 * ReadTimeLineLabels walks the chain from a first index, with Load turning each row into an
 * element and handing back the index of the next; WriteTimeLineLabels goes the other way and has
 * WriteRecord store the link it is given. The links exist only in the rows: a label in memory does
 * not know its successor, so list order decides the chain on each save.
 */
#include "framework/document/animation/ZTTimeLineLabel.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/vector/ZTElementChain.h"

namespace Zantor {

namespace {
const ZTString kLabelTable("TimeLineLabel");
const ZTString kNext("LabelNextIndex"), kName("LabelName"), kFrame("LabelFrame"), kType("LabelType");
} // namespace

std::shared_ptr<ZTElementScheme> ZTTimeLineLabel::DeclareTable(ZTElementSchemeArray& schemes) {
    if (auto scheme = schemes.Find(kLabelTable)) return scheme;
    auto scheme = schemes.FindOrAdd(kLabelTable, 0);
    if (!scheme) return nullptr;
    scheme->SetOwnerKeys(kOwnerRoot | kOwnerBank | kOwnerItem | kOwnerTrack);
    scheme->AddParameter(kNext, 1, 6, 1, 0);
    scheme->AddParameter(kName, 3, 0, 0, 0);
    scheme->AddParameter(kFrame, 2, 0, 0, 0);
    scheme->AddParameter(kType, 1, 0, 0, 0);
    return scheme;
}

std::shared_ptr<ZTTimeLineLabel> ZTTimeLineLabel::Create(const std::shared_ptr<ZTElement>& owner, uint32_t mainId) {
    auto label = std::make_shared<ZTTimeLineLabel>(ZTElementConstruction{SchemeInFile(owner, kLabelTable), owner, mainId});
    // GetSelf locks this weak pointer, so it has to be set here; a label built by the constructor
    // alone would answer null.
    label->m_self = label;
    return label;
}

std::shared_ptr<ZTTimeLineLabel> ZTTimeLineLabel::Load(ZTDB& db, ZTDBTable& table,
                                                       const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                                       uint32_t& next) {
    if (!owner) return nullptr;
    auto scheme = SchemeInFile(owner, kLabelTable);
    if (!scheme) return nullptr;
    ZTDBTableRow row;
    // The lookup comes before Create, so a broken link makes no element and leaves next as the
    // caller set it.
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    auto label = Create(owner, mainId);
    row.GetValue(kNext, ZTDBRecvVariant::Link(&next));
    row.GetValue(kName, &label->m_name);
    row.GetValue(kFrame, &label->m_frame);
    row.GetValue(kType, &label->m_type);
    label->ReadUnknownParameters(db, table, row, false);
    return label;
}

void ZTTimeLineLabel::WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, keep, row, added)) return;
    row.SetValue(kNext, ZTDBVariant(next));
    row.SetValue(kName, ZTDBVariant(m_name));
    row.SetValue(kFrame, ZTDBVariant(m_frame));
    row.SetValue(kType, ZTDBVariant(m_type));
    WriteUnknownParameters(db, table, row, added);
    ResetDirty(keep);
}

uint32_t ReadTimeLineLabels(ZTTimeLineLabelList& labels, ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                            uint32_t first) {
    // Cleared ahead of the early exits, so a chain that cannot be read leaves no labels from an
    // earlier read.
    labels.clear();
    ZTDBTable table;
    if (first == 0 || !db.OpenExistingTable(table, kLabelTable)) return 0;
    ZTElementRowIndexScope index;
    return ReadElementChain(
        first, [&](uint32_t id, uint32_t& next) { return ZTTimeLineLabel::Load(db, table, owner, id, next); },
        [&](const std::shared_ptr<ZTTimeLineLabel>& label) { labels.push_back(label); });
}

void WriteTimeLineLabels(const ZTTimeLineLabelList& labels, ZTDB& db, bool keep, uint32_t unread) {
    ZTTimeLineLabelList live;
    // Empty entries go before the chain is built, because each row names its successor: for A,
    // empty, B the row of A has to name B.
    for (const auto& label : labels)
        if (label) live.push_back(label);
    // Without a live label there is no row that could carry unread, and the table is not opened.
    if (live.empty()) return;
    ZTDBTable table;
    db.OpenTable(table, kLabelTable);
    // The first label's scheme speaks for the whole list; front() is valid because an empty list
    // has already returned.
    if (auto scheme = live.front()->GetScheme()) EnsureDeclaredColumns(db, *scheme);
    WriteElementChain(
        live,
        [&](const std::shared_ptr<ZTTimeLineLabel>& label, uint32_t next) { label->WriteRecord(db, table, keep, next); },
        unread);
}

} // namespace Zantor
