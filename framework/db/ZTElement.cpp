#include "framework/db/ZTElement.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {

const ZTString kMainId("MainId");

void OwnerKeysOf(const std::shared_ptr<ZTElement>& owner, ZTElementOwnerIds& keys) {
    keys = ZTElementOwnerIds{};
    if (owner) owner->ComputeKeys(keys);
}

// The linked rows being loaded on this thread: a link back to one of them is a cycle.
thread_local std::set<std::pair<const ZTElementScheme*, uint32_t>> t_loading;

// The rows of one table indexed by MainId and owner keys once the running scope has looked that table up
// often enough: without it every lookup of a long chain or tree scans the whole table again.
struct SRowKey {
    uint32_t mainId = 0;
    ZTElementOwnerIds keys;
    bool operator<(const SRowKey& other) const {
        if (mainId != other.mainId) return mainId < other.mainId;
        return std::lexicographical_compare(std::begin(keys.ids), std::end(keys.ids), std::begin(other.keys.ids),
                                            std::end(other.keys.ids));
    }
};
struct SIndexEntry {
    int64_t rowId = -1;
    // Taken from the pass's integer cells: while that pass is current the row holds its key as indexed.
    bool fromPass = false;
};
struct SRowIndex {
    size_t lookups = 0;
    bool built = false;
    uint64_t pass = 0;  // the one-pass read the index was made from, 0 for none
    std::map<SRowKey, SIndexEntry> rows;
    // The keys more than one row of the pass held.
    std::set<SRowKey> repeated;
};

// Short runs look rows up one by one; a table is indexed once a scope has come back to it this often.
constexpr size_t kLookupsBeforeIndex = 32;

// Only the owner keys the scheme's rows carry take part in a lookup.
ZTElementOwnerIds MaskedKeys(const ZTElementOwnerIds& keys, uint32_t bits) {
    ZTElementOwnerIds out;
    for (uint32_t bit : kOwnerKeyBits)
        if (bits & bit) out.At(bit) = keys.Get(bit);
    return out;
}

int64_t ParseRowInteger(std::u16string_view text) {
    if (text.empty()) return -1;
    int64_t v = 0;
    bool negative = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (i == 0 && c == u'-') negative = true;
        else if (c >= u'0' && c <= u'9') v = v * 10 + (c - u'0');
        else return -1;
    }
    return negative ? -v : v;
}

int64_t ParseRowInteger(const std::shared_ptr<ZTString>& value) {
    return value ? ParseRowInteger(value->GetView()) : -1;
}

// The columns of one row as the pass reads them: the row id comes first in every row.
struct SIndexedRow {
    int64_t rowId = -1;
    int64_t mainId = -1;
    int64_t keys[6] = {-1, -1, -1, -1, -1, -1};
    bool integers = true;  // every key cell was an integer of the pass
};
struct SIndexPass {
    std::vector<SIndexedRow> rows;
    int32_t slot = 0;
};
struct SIndexColumn {
    SIndexPass* pass;
    int32_t slot;  // -2 row id, -1 MainId, else the owner key's slot
};

// A column's value delivered as its text gives, parsed.
void RememberValue(const SIndexColumn& column, int64_t value) {
    auto& rows = column.pass->rows;
    if (column.slot == -2) {
        rows.emplace_back();
        rows.back().rowId = value;
        return;
    }
    if (rows.empty()) return;
    if (column.slot == -1) rows.back().mainId = value;
    else rows.back().keys[column.slot] = value;
}

void RememberColumn(const ZTString&, const ZTString&, const std::shared_ptr<ZTString>& value, void* data) {
    RememberValue(*static_cast<SIndexColumn*>(data), ParseRowInteger(value));
}

// The pass from the table's one-pass read of the open scope, each cell taken as its text would be: a NULL
// or a column not known delivers nothing, an integer itself, a real no number. False: no such read.
bool ReadIndexFromSnapshot(ZTDBTable& table, const ZTElementScheme& scheme,
                           const std::vector<std::pair<const ZTString*, SIndexColumn*>>& columns,
                           std::vector<SIndexedRow>& rows, uint64_t* pass) {
    ZTDBTableCursor* cursor = table.GetCursor();
    ZTDBSource* source = cursor ? cursor->GetSource() : nullptr;
    if (!source || !source->IsSnapshotTable(cursor->GetTable())) return false;
    std::vector<const ZTString*> names;
    for (const auto& [column, into] : columns)
        names.push_back(source->IsKnownColumn(scheme.GetTableName(), *column) ? column : nullptr);
    return source->ReadSnapshotColumns(cursor->GetTable(), names, [&](int64_t rowId, const ZTDBSnapshotCell* cells) {
        for (size_t k = 0; k < columns.size(); ++k) {
            const ZTDBSnapshotCell& cell = cells[k];
            if (cell.type == kDBTypeInteger) {
                RememberValue(*columns[k].second, cell.integer);
                // A key column that is not the row id itself names another row.
                if (columns[k].second->slot == -2 && cell.integer != rowId) rows.back().integers = false;
                continue;
            }
            if (cell.type == kDBTypeText) RememberValue(*columns[k].second, ParseRowInteger(cell.text));
            else if (cell.type == kDBTypeReal) RememberValue(*columns[k].second, -1);
            if (!rows.empty()) rows.back().integers = false;
        }
    }, pass);
}

// One pass over the table's row ids, MainIds and owner keys.
void BuildRowIndex(ZTDBTable& table, const ZTElementScheme& scheme, SRowIndex& index) {
    static const ZTString kRowId("_ZT_ID");
    index.built = true;
    const uint32_t bits = scheme.GetOwnerKeyBits();
    SIndexPass pass;
    std::vector<SIndexColumn> columns;
    std::vector<std::pair<const ZTString*, SIndexColumn*>> named;
    columns.reserve(8);
    columns.push_back({&pass, -2});
    named.emplace_back(&kRowId, &columns.back());
    columns.push_back({&pass, -1});
    named.emplace_back(&kMainId, &columns.back());
    for (int32_t slot = 0; slot < 6; ++slot) {
        if (!(bits & kOwnerKeyBits[slot])) continue;
        columns.push_back({&pass, slot});
        named.emplace_back(&OwnerKeyColumn(kOwnerKeyBits[slot]), &columns.back());
    }
    table.ClearConditions();
    // A table the open scope reads in one pass is indexed from that pass.
    const bool fromPass = ReadIndexFromSnapshot(table, scheme, named, pass.rows, &index.pass);
    if (!fromPass) {
        index.pass = 0;
        pass.rows.clear();
        for (const auto& [column, into] : named) table.AddReadCallback(scheme.GetTableName(), *column, RememberColumn, into);
        table.ReadValues();
    }
    table.ClearConditions();
    if (auto* cursor = table.GetCursor()) cursor->ClearRequests();
    for (const SIndexedRow& row : pass.rows) {
        if (row.rowId < 0 || row.mainId <= 0 || row.mainId > int64_t(UINT32_MAX)) continue;
        SRowKey key;
        key.mainId = uint32_t(row.mainId);
        bool usable = true;
        for (int32_t slot = 0; slot < 6 && usable; ++slot) {
            if (!(bits & kOwnerKeyBits[slot])) continue;
            // A missing or odd key never equals a lookup's condition.
            usable = row.keys[slot] >= 0 && row.keys[slot] <= int64_t(UINT32_MAX);
            key.keys.At(kOwnerKeyBits[slot]) = uint32_t(row.keys[slot]);
        }
        // The first row of a MainId wins, as a search finds it.
        if (usable && !index.rows.emplace(key, SIndexEntry{row.rowId, fromPass && row.integers}).second)
            index.repeated.insert(key);
    }
}

// The row still holds that MainId and those owner keys: rows removed or rewritten since the pass are not
// trusted.
bool RowHolds(ZTDBTable& table, int64_t rowId, const SRowKey& key, uint32_t bits) {
    ZTDBTableRow probe;
    table.AttachRow(probe, rowId);
    int64_t held[7] = {};
    probe.GetValue(kMainId, &held[6]);
    for (int32_t slot = 0; slot < 6; ++slot)
        if (bits & kOwnerKeyBits[slot]) probe.GetValue(OwnerKeyColumn(kOwnerKeyBits[slot]), &held[slot]);
    if (!probe.ReadValues() || held[6] != int64_t(key.mainId)) return false;
    for (int32_t slot = 0; slot < 6; ++slot)
        if ((bits & kOwnerKeyBits[slot]) && held[slot] != int64_t(key.keys.Get(kOwnerKeyBits[slot]))) return false;
    return true;
}

// The entry came from the table's pass and nothing has been written since: the row holds its key.
bool Unchanged(ZTDBTable& table, const SRowIndex& index, const SIndexEntry& entry) {
    if (!entry.fromPass || index.pass == 0) return false;
    ZTDBTableCursor* cursor = table.GetCursor();
    ZTDBSource* source = cursor ? cursor->GetSource() : nullptr;
    return source && source->IsSnapshotPassCurrent(cursor->GetTable(), index.pass);
}

void SetElementRowConditions(ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId,
                             const std::shared_ptr<ZTElement>& owner) {
    table.SetCondition(ZTDBConditional(kMainId, 0, ZTDBVariant(mainId)));
    if (scheme && scheme->GetOwnerKeyBits()) {
        ZTElementOwnerIds keys;
        OwnerKeysOf(owner, keys);
        AddOwnerKeyConditions(table, scheme->GetOwnerKeyBits(), keys);
    }
}

bool SearchElementRow(ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElementScheme>& scheme,
                      uint32_t mainId, const std::shared_ptr<ZTElement>& owner) {
    SetElementRowConditions(table, scheme, mainId, owner);
    const bool found = table.FindFirstRow(row);
    table.ClearConditions();
    return found;
}

// Every cell of a row but its row id, as bytes, integer and real, each with the read's answer: two rows equal
// in these are copies of one record.
using SRowCells = std::vector<std::tuple<std::string, int32_t, int64_t, int32_t, double, int32_t>>;
SRowCells RowCells(ZTDBTable& table, const std::vector<ZTDBColumnInfo>& columns, int64_t rowId) {
    static const ZTString kRowId("_ZT_ID");
    const size_t n = columns.size();
    std::vector<ZTData> bytes(n);
    std::vector<int64_t> integers(n, 0);
    std::vector<double> reals(n, 0);
    ZTDBTableRow asBytes, asIntegers, asReals;
    table.AttachRow(asBytes, rowId);
    table.AttachRow(asIntegers, rowId);
    table.AttachRow(asReals, rowId);
    for (size_t k = 0; k < n; ++k) {
        if (!columns[k].name || columns[k].name->GetView() == kRowId.GetView()) continue;
        asBytes.GetValue(*columns[k].name, &bytes[k]);
        asIntegers.GetValue(*columns[k].name, &integers[k]);
        asReals.GetValue(*columns[k].name, &reals[k]);
    }
    asBytes.ReadValues();
    asIntegers.ReadValues();
    asReals.ReadValues();
    SRowCells cells;
    for (size_t k = 0; k < n; ++k) {
        if (!columns[k].name || columns[k].name->GetView() == kRowId.GetView()) continue;
        const ZTString& c = *columns[k].name;
        const auto* b = reinterpret_cast<const char*>(bytes[k].GetBytes());
        cells.emplace_back(b ? std::string(b, size_t(bytes[k].GetSize())) : std::string(), asBytes.GetReadResult(c),
                           integers[k], asIntegers.GetReadResult(c), reals[k], asReals.GetReadResult(c));
    }
    return cells;
}

// More than one row holds the key and they are not all copies of one record.
bool KeyHeldByDifferingRows(ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId,
                            const std::shared_ptr<ZTElement>& owner) {
    SetElementRowConditions(table, scheme, mainId, owner);
    // One count in the usual case of one row; the rows' ids only where there are more.
    std::vector<int64_t> ids;
    if (table.CountRows() > 1) table.GetRowIds(ids);
    table.ClearConditions();
    if (ids.size() < 2) return false;
    std::vector<ZTDBColumnInfo> columns;
    table.GetColumns(columns);
    const auto first = RowCells(table, columns, ids[0]);
    for (size_t k = 1; k < ids.size(); ++k)
        if (RowCells(table, columns, ids[k]) != first) return true;
    return false;
}

} // namespace

struct ZTElementRowIndexScope::SIndexes {
    std::map<const ZTElementScheme*, SRowIndex> tables;
};

namespace {
// The indexes of the outermost scope open on this thread.
thread_local ZTElementRowIndexScope::SIndexes* t_rowIndexes = nullptr;
} // namespace

ZTElementRowIndexScope::ZTElementRowIndexScope() {
    if (t_rowIndexes) return;
    m_indexes = std::make_unique<SIndexes>();
    t_rowIndexes = m_indexes.get();
}

ZTElementRowIndexScope::~ZTElementRowIndexScope() {
    if (m_indexes) t_rowIndexes = nullptr;
}

namespace {

// One element of a walk along linked rows. Walks keep their own stack: a chain of links as long as a
// file makes never deepens the thread's.
struct SLinkStep {
    std::shared_ptr<ZTElement> element;
    ZTDBTable* table = nullptr;
    std::unique_ptr<ZTDBTable> own;
    std::unique_ptr<ZTDBTableRow> row;
    std::vector<std::shared_ptr<ZTUnknownData>> links;
    size_t next = 0;
    uint32_t mask = 0;
    bool finish = false;
    bool added = false;
    std::pair<const ZTElementScheme*, uint32_t> key{nullptr, 0};
};

// Takes the walk's rows off the loading set however the walk ends.
struct SLoadingSteps {
    std::vector<SLinkStep> steps;
    ~SLoadingSteps() {
        for (const auto& s : steps)
            if (s.key.first) t_loading.erase(s.key);
    }
};

} // namespace

ZTElement::ZTElement() = default;

ZTElement::ZTElement(const ZTElementConstruction& c)
    : m_mainId(c.mainId), m_parent(c.parent), m_scheme(c.scheme) {
    if (m_mainId == 0 && c.scheme) m_mainId = c.scheme->NextIndex();
}

ZTElement::~ZTElement() = default;

void ZTElement::Reassign(const std::shared_ptr<ZTElementScheme>& scheme, const std::shared_ptr<ZTElement>& parent) {
    m_scheme = scheme;
    m_parent = parent;
    if (scheme) m_mainId = scheme->NextIndex();
}

void ZTElement::ComputeKeys(ZTElementOwnerIds& out) const {
    for (const ZTElement* e = this; e;) {
        if (auto scheme = e->m_scheme.lock()) {
            const uint32_t t = scheme->GetElementType();
            if (t & kOwnerLayerObject) out.At(kOwnerLayerObject) = e->m_mainId;
            else if (t & kOwnerLayer) out.At(kOwnerLayer) = e->m_mainId;
            else if (t & kOwnerCanvas) out.At(kOwnerCanvas) = e->m_mainId;
            if (t & kOwnerTrack) out.At(kOwnerTrack) = e->m_mainId;
            else if (t & kOwnerItem) out.At(kOwnerItem) = e->m_mainId;
            else if (t & kOwnerBank) out.At(kOwnerBank) = e->m_mainId;
        }
        auto parent = e->m_parent.lock();
        e = parent.get();
    }
}

bool ZTElement::AnySearchFlag() const {
    std::shared_ptr<const ZTElement> hold;
    for (const ZTElement* e = this; e;) {
        if (e->m_searchFlag) return true;
        auto parent = e->m_parent.lock();
        hold = parent;
        e = parent.get();
    }
    return false;
}

void ZTElement::QueueKeys(ZTDBTableRow& row) const {
    auto scheme = m_scheme.lock();
    ZTElementOwnerIds keys;
    OwnerKeysOf(m_parent.lock(), keys);
    row.SetValue(kMainId, ZTDBVariant(m_mainId));
    if (!scheme) return;
    for (uint32_t bit : kOwnerKeyBits)
        if (scheme->GetOwnerKeyBits() & bit) row.SetValue(OwnerKeyColumn(bit), ZTDBVariant(keys.Get(bit)));
}

bool ZTElement::GetRow(ZTDBTable& table, bool keep, ZTDBTableRow& row, bool& added) {
    table.ClearConditions();
    if (!AnySearchFlag()) {
        if (m_rowId >= 0) {
            table.AttachRow(row, m_rowId);
            added = false;
            return true;
        }
        if (!table.AddRow(row)) return false;
        QueueKeys(row);
        added = true;
        if (!keep) m_rowId = row.GetRowId();
        return true;
    }
    FindOrAddRow(table, row, added);
    if (!keep) m_rowId = row.GetRowId();
    return true;
}

void ZTElement::FindOrAddRow(ZTDBTable& table, ZTDBTableRow& row, bool& added) {
    table.SetCondition(ZTDBConditional(kMainId, 0, ZTDBVariant(m_mainId)));
    auto scheme = m_scheme.lock();
    auto parent = m_parent.lock();
    if (scheme && scheme->GetOwnerKeyBits() && parent) {
        ZTElementOwnerIds keys;
        parent->ComputeKeys(keys);
        for (uint32_t bit : kOwnerKeyBits)
            if (scheme->GetOwnerKeyBits() & bit)
                table.AddCondition(ZTDBConditional(OwnerKeyColumn(bit), 0, ZTDBVariant(keys.Get(bit))));
    }
    added = !table.FindFirstRow(row);
    table.ClearConditions();
    if (added) {
        table.AddRow(row);
        QueueKeys(row);
    }
}

bool ZTElement::IsRowCurrent() const { return m_rowId >= 0 && !AnySearchFlag(); }

void ZTElement::ResetDirty(bool keep) {
    if (!keep) m_searchFlag = false;
}

void ZTElement::DeleteRow(ZTDBTable& table) {
    if (m_rowId >= 0) {
        table.DeleteRowById(m_rowId);
        m_rowId = -1;
    }
    m_searchFlag = false;
}

void ZTElement::MarkRemoved() {
    m_searchFlag = true;
    if (auto scheme = m_scheme.lock()) {
        ZTElementOwnerIds keys;
        ComputeKeys(keys);
        scheme->AddRemoval(m_mainId, keys);
    }
}

void ZTElement::UnmarkRemoved() {
    m_searchFlag = true;
    if (auto scheme = m_scheme.lock()) {
        ZTElementOwnerIds keys;
        ComputeKeys(keys);
        scheme->CancelRemoval(m_mainId, keys);
    }
}

int32_t ZTElement::IsLocked() {
    auto parent = m_parent.lock();
    return parent ? parent->IsLocked() : 0;
}

int32_t ZTElement::GetInheritedValue(int32_t value) {
    auto parent = m_parent.lock();
    return parent ? parent->GetInheritedValue(value) : 0;
}

bool ZTElement::IsModified() {
    auto parent = m_parent.lock();
    return parent ? parent->IsModified() : false;
}

int32_t ZTElement::GetDocumentPath(ZTString& out) {
    auto parent = m_parent.lock();
    if (parent) return parent->GetDocumentPath(out);
    out.Clear();
    return 0;
}

void ZTElement::LockKinds(uint32_t bits) {
    Lock();
    for (auto e = m_parent.lock(); e; e = e->m_parent.lock()) {
        auto scheme = e->m_scheme.lock();
        if (scheme && (scheme->GetElementType() & bits)) e->Lock();
    }
}

bool ZTElement::ReadOwnParameters(ZTDBTableRow& row, bool withDeclared, bool& result,
                                  std::vector<std::shared_ptr<ZTUnknownData>>& links, uint32_t& mask) {
    m_rowId = row.GetRowId();
    mask = 0;
    auto scheme = m_scheme.lock();
    if (!scheme) {
        result = row.ReadValues();
        return false;
    }
    std::vector<std::shared_ptr<ZTParameterScheme>> parameters = scheme->GetUnknownParameters();
    if (withDeclared)
        parameters.insert(parameters.end(), scheme->GetParameters().begin(), scheme->GetParameters().end());
    std::vector<std::shared_ptr<ZTUnknownData>> fresh;
    if (!m_unknownRead) {
        for (const auto& p : parameters) {
            auto datum = std::make_shared<ZTUnknownData>();
            datum->QueueRead(row, p);
            fresh.push_back(datum);
        }
    }
    result = row.ReadValues();
    if (m_unknownRead) return false;
    uint32_t base = scheme->GetElementType();
    if (base == 0) {
        auto parent = m_parent.lock();
        auto parentScheme = parent ? parent->m_scheme.lock() : nullptr;
        base = parentScheme ? parentScheme->GetElementType() : 0;
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (row.GetReadResult(parameters[i]->GetLabel()) != 1) continue;
        mask |= parameters[i]->GetLockMask(base);
        m_unknown.push_back(fresh[i]);
        links.push_back(fresh[i]);
    }
    return true;
}

bool ZTElement::ReadUnknownParameters(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool withDeclared) {
    ZTElementRowIndexScope indexes;
    SLoadingSteps walk;
    SLinkStep first;
    first.element = GetSelf();
    first.table = &table;
    bool result = false;
    first.finish = ReadOwnParameters(row, withDeclared, result, first.links, first.mask);
    ZTElement* const top = this;
    walk.steps.push_back(std::move(first));
    while (!walk.steps.empty()) {
        SLinkStep& step = walk.steps.back();
        ZTElement* const element = walk.steps.size() == 1 ? top : step.element.get();
        if (step.next < step.links.size()) {
            const std::shared_ptr<ZTUnknownData> datum = step.links[step.next++];
            SLinkStep child;
            ZTDBTableRow childRow;
            if (!datum->FindLinkedRow(db, *step.table, step.element, child.own, childRow)) continue;
            child.element = datum->m_linked;
            child.table = child.own ? child.own.get() : step.table;
            child.key = {child.element->GetScheme().get(), child.element->GetMainId()};
            t_loading.insert(child.key);
            walk.steps.push_back(std::move(child));
            SLinkStep& pushed = walk.steps.back();
            bool ignored = false;
            pushed.finish = pushed.element->ReadOwnParameters(childRow, true, ignored, pushed.links, pushed.mask);
            continue;
        }
        if (step.finish) {
            if (step.mask) element->LockKinds(step.mask);
            element->m_unknownRead = true;
        }
        if (step.key.first) t_loading.erase(step.key);
        walk.steps.pop_back();
    }
    return result;
}

bool ZTElement::WriteUnknownParameters(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added) {
    if (!added) return row.WriteValues();
    // Each element's row is written after the rows it links to, as the walk leaves it.
    std::vector<SLinkStep> steps(1);
    steps[0].table = &table;
    steps[0].links = m_unknown;
    bool result = true;
    while (!steps.empty()) {
        SLinkStep& step = steps.back();
        ZTDBTableRow& stepRow = steps.size() == 1 ? row : *step.row;
        if (step.next < step.links.size()) {
            const std::shared_ptr<ZTUnknownData> datum = step.links[step.next++];
            datum->QueueWrite(stepRow);
            SLinkStep child;
            child.row = std::make_unique<ZTDBTableRow>();
            if (!datum->FindLinkedRowToWrite(db, *step.table, child.own, *child.row, child.added)) continue;
            child.table = child.own ? child.own.get() : step.table;
            if (child.added) child.links = datum->m_linked->m_unknown;
            steps.push_back(std::move(child));
            continue;
        }
        const bool written = stepRow.WriteValues();
        if (steps.size() == 1) result = written;
        steps.pop_back();
    }
    return result;
}

void ZTElement::CopyUnknownData(const ZTElement& source) {
    for (const auto& d : source.m_unknown) {
        auto copy = std::make_shared<ZTUnknownData>();
        copy->m_parameter = d->m_parameter;
        copy->m_value = d->m_value;
        copy->m_linked = d->m_linked;
        m_unknown.push_back(copy);
    }
}

// ---- Unknown data -------------------------------------------------------------------------------------

ZTUnknownData::~ZTUnknownData() {
    std::vector<std::shared_ptr<ZTUnknownElement>> pending;
    if (m_linked) pending.push_back(std::move(m_linked));
    while (!pending.empty()) {
        std::shared_ptr<ZTUnknownElement> element = std::move(pending.back());
        pending.pop_back();
        // Only an element this is the last holder of goes now; its links are taken out first.
        if (element.use_count() != 1) continue;
        for (auto& data : element->m_unknown)
            if (data && data.use_count() == 1 && data->m_linked) pending.push_back(std::move(data->m_linked));
    }
}

void ZTUnknownData::QueueRead(ZTDBTableRow& row, const std::shared_ptr<ZTParameterScheme>& parameter) {
    m_parameter = parameter;
    switch (parameter->GetDataType()) {
    case 1: row.GetValue(parameter->GetLabel(), &m_value.emplace<uint64_t>(0)); break;
    case 2: row.GetValue(parameter->GetLabel(), &m_value.emplace<double>(0)); break;
    case 3: row.GetValue(parameter->GetLabel(), &m_value.emplace<ZTString>()); break;
    case 4: row.GetValue(parameter->GetLabel(), &m_value.emplace<ZTData>()); break;
    default: throw ZTException(1, "", 0, "");
    }
}

void ZTUnknownData::QueueWrite(ZTDBTableRow& row) {
    auto parameter = m_parameter.lock();
    if (!parameter || (parameter->GetOwnerType() & 0x1F07) || parameter->TestFlag(ZTParameterScheme::kFlagNotWritten))
        return;
    switch (parameter->GetDataType()) {
    case 1: row.SetValue(parameter->GetLabel(), ZTDBVariant(std::get<uint64_t>(m_value))); break;
    case 2: row.SetValue(parameter->GetLabel(), ZTDBVariant(std::get<double>(m_value))); break;
    case 3: row.SetValue(parameter->GetLabel(), ZTDBVariant(std::get<ZTString>(m_value))); break;
    case 4: row.SetValue(parameter->GetLabel(), ZTDBVariant(std::get<ZTData>(m_value))); break;
    default: throw ZTException(1, "", 0, "");
    }
}

bool ZTUnknownData::FindLinkedRow(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>& element,
                                  std::unique_ptr<ZTDBTable>& own, ZTDBTableRow& row) {
    auto parameter = m_parameter.lock();
    if (!parameter || !parameter->TestFlag(ZTParameterScheme::kFlagLinkMainId) || parameter->GetDataType() != 1)
        return false;
    if (!element) return false;
    const uint32_t mainId = uint32_t(std::get<uint64_t>(m_value));
    std::shared_ptr<ZTElementScheme> linkedScheme;
    ZTDBTable* linkedTable = &table;
    if (parameter->TestFlag(ZTParameterScheme::kFlagSelfLink)) {
        linkedScheme = element->GetScheme();
    } else {
        auto scheme = element->GetScheme();
        auto array = scheme ? scheme->GetArray() : nullptr;
        linkedScheme = array ? array->Find(parameter->GetLinkTable()) : nullptr;
        if (!linkedScheme) throw ZTException(1, "", 0, "");
        own = std::make_unique<ZTDBTable>();
        db.OpenTable(*own, linkedScheme->GetTableName());
        linkedTable = own.get();
    }
    if (!linkedScheme) return false;
    // A file whose links lead back to a row being loaded would load for ever: the link stays unloaded.
    if (t_loading.count({linkedScheme.get(), mainId})) return false;
    if (!FindElementRow(*linkedTable, row, linkedScheme, mainId, element)) return false;
    auto elementScheme = element->GetScheme();
    auto parent = elementScheme && elementScheme->GetElementType() != 0 ? element : element->GetParent();
    m_linked = ZTUnknownElement::Create(linkedScheme, parent, mainId);
    return true;
}

void ZTUnknownData::LoadLinkedElement(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>& element) {
    std::unique_ptr<ZTDBTable> own;
    ZTDBTableRow row;
    if (!FindLinkedRow(db, table, element, own, row)) return;
    const std::pair<const ZTElementScheme*, uint32_t> key{m_linked->GetScheme().get(), m_linked->GetMainId()};
    t_loading.insert(key);
    struct Erase {
        std::pair<const ZTElementScheme*, uint32_t> key;
        ~Erase() { t_loading.erase(key); }
    } erase{key};
    m_linked->ReadUnknownParameters(db, own ? *own : table, row, true);
}

bool ZTUnknownData::FindLinkedRowToWrite(ZTDB& db, ZTDBTable& table, std::unique_ptr<ZTDBTable>& own,
                                         ZTDBTableRow& row, bool& added) {
    if (!m_linked) return false;
    auto parameter = m_parameter.lock();
    ZTDBTable* linkedTable = &table;
    if (!parameter || !parameter->TestFlag(ZTParameterScheme::kFlagSelfLink)) {
        auto scheme = m_linked->GetScheme();
        if (!scheme) return false;
        own = std::make_unique<ZTDBTable>();
        db.OpenTable(*own, scheme->GetTableName());
        linkedTable = own.get();
    }
    added = false;
    m_linked->FindOrAddRow(*linkedTable, row, added);
    return true;
}

void ZTUnknownData::WriteLinkedElement(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>&) {
    std::unique_ptr<ZTDBTable> own;
    ZTDBTableRow row;
    bool added = false;
    if (!FindLinkedRowToWrite(db, table, own, row, added)) return;
    m_linked->WriteUnknownParameters(db, own ? *own : table, row, added);
}

std::shared_ptr<ZTUnknownElement> ZTUnknownElement::Create(const std::shared_ptr<ZTElementScheme>& scheme,
                                                           const std::shared_ptr<ZTElement>& parent, uint32_t mainId) {
    std::shared_ptr<ZTUnknownElement> e(new ZTUnknownElement(ZTElementConstruction{scheme, parent, mainId}));
    e->m_self = e;
    return e;
}

bool FindElementRow(ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElementScheme>& scheme,
                    uint32_t mainId, const std::shared_ptr<ZTElement>& owner) {
    if (mainId == 0) return false;
    if (!t_rowIndexes || !scheme) return SearchElementRow(table, row, scheme, mainId, owner);
    SRowIndex& index = t_rowIndexes->tables[scheme.get()];
    if (!index.built && ++index.lookups <= kLookupsBeforeIndex) return SearchElementRow(table, row, scheme, mainId, owner);
    if (!index.built) BuildRowIndex(table, *scheme, index);
    const uint32_t bits = scheme->GetOwnerKeyBits();
    SRowKey key;
    key.mainId = mainId;
    if (bits) {
        ZTElementOwnerIds keys;
        OwnerKeysOf(owner, keys);
        key.keys = MaskedKeys(keys, bits);
    }
    const auto it = index.rows.find(key);
    if (it != index.rows.end() && (Unchanged(table, index, it->second) || RowHolds(table, it->second.rowId, key, bits))) {
        table.AttachRow(row, it->second.rowId);
        return true;
    }
    // Rows added or removed since the pass: a search, whose answer the index then keeps.
    if (!SearchElementRow(table, row, scheme, mainId, owner)) {
        index.rows.erase(key);
        return false;
    }
    index.rows[key] = SIndexEntry{row.GetRowId(), false};
    return true;
}

bool FindLinkedElementRow(ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElementScheme>& scheme,
                          uint32_t mainId, const std::shared_ptr<ZTElement>& owner) {
    if (!FindElementRow(table, row, scheme, mainId, owner)) return false;
    bool repeated = true;
    if (t_rowIndexes && scheme) {
        const auto found = t_rowIndexes->tables.find(scheme.get());
        if (found != t_rowIndexes->tables.end() && found->second.built) {
            SRowKey key;
            key.mainId = mainId;
            if (const uint32_t bits = scheme->GetOwnerKeyBits()) {
                ZTElementOwnerIds keys;
                OwnerKeysOf(owner, keys);
                key.keys = MaskedKeys(keys, bits);
            }
            repeated = found->second.repeated.count(key) != 0;
        }
    }
    const int64_t rowId = row.GetRowId();
    if (!repeated || !KeyHeldByDifferingRows(table, scheme, mainId, owner)) {
        table.AttachRow(row, rowId);
        return true;
    }
    table.AttachRow(row, kDBNoRow);
    return false;
}

void ZTDBStoredValues::Expect(int32_t slot, uint64_t value) {
    m_pending |= 1u << slot;
    m_pendingValues[slot] = value;
}

void ZTDBStoredValues::Put(ZTDBTableRow& row, int32_t slot, const ZTString& column, uint64_t value, bool trusted) {
    if (trusted && Holds(slot, value)) return;
    row.SetValue(column, ZTDBVariant(value));
    Expect(slot, value);
}

void ZTDBStoredValues::Commit() {
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (m_pending & (1u << slot)) m_values[slot] = m_pendingValues[slot];
    m_known |= m_pending;
    m_pending = 0;
}

void ZTDBStoredValues::Learn(int32_t slot, uint64_t value) {
    m_known |= 1u << slot;
    m_values[slot] = value;
}

} // namespace Zantor
