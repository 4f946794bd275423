#include "framework/document/animation/ZTTimeLineLabel.h"

#include <set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"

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
    if (!FindElementRow(table, row, scheme, mainId, owner)) return nullptr;
    auto label = Create(owner, mainId);
    row.GetValue(kNext, &next);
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

void ReadTimeLineLabels(ZTTimeLineLabelList& labels, ZTDB& db, const std::shared_ptr<ZTElement>& owner, uint32_t first) {
    labels.clear();
    ZTDBTable table;
    if (first == 0 || !db.OpenExistingTable(table, kLabelTable)) return;
    ZTElementRowIndexScope index;
    // A damaged file's chain may come back to a row already read: reading stops there.
    std::set<uint32_t> read;
    for (uint32_t id = first; id != 0 && read.insert(id).second;) {
        uint32_t next = 0;
        if (auto label = ZTTimeLineLabel::Load(db, table, owner, id, next)) labels.push_back(label);
        id = next;
    }
}

void WriteTimeLineLabels(const ZTTimeLineLabelList& labels, ZTDB& db, bool keep) {
    if (labels.empty()) return;
    ZTDBTable table;
    db.OpenTable(table, kLabelTable);
    std::shared_ptr<ZTTimeLineLabel> previous;
    for (const auto& label : labels) {
        if (!label) continue;
        if (!previous) {
            if (auto scheme = label->GetScheme()) EnsureDeclaredColumns(db, *scheme);
        } else {
            previous->WriteRecord(db, table, keep, label->GetMainId());
        }
        previous = label;
    }
    if (previous) previous->WriteRecord(db, table, keep, 0);
}

} // namespace Zantor
