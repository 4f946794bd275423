#include "framework/document/brush/ZTBrushElementFile.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSource.h"
#include "framework/db/ZTDBTable.h"

namespace Zantor {

const ZTString kBrushNextIndex("NextIndex");

std::shared_ptr<ZTElementSchemeArray> FileOfElement(const std::shared_ptr<ZTElement>& element) {
    auto scheme = element ? element->GetScheme() : nullptr;
    return scheme ? scheme->GetArray() : nullptr;
}

std::shared_ptr<ZTElementScheme> SchemeInFile(const std::shared_ptr<ZTElement>& owner, const ZTString& table) {
    auto file = FileOfElement(owner);
    return file ? file->Find(table) : nullptr;
}

bool IsSameFile(const std::shared_ptr<ZTElement>& a, const std::shared_ptr<ZTElement>& b) {
    auto fa = FileOfElement(a);
    return fa && fa == FileOfElement(b);
}

bool WriteChainedRow(ZTElement& element, ZTDB& db, ZTDBTable& table, bool keep, uint32_t next, bool whole,
                     const std::function<void(ZTDBTableRow&)>& queue) {
    ZTDBTableRow row;
    bool added = false;
    if (!element.GetRow(table, keep, row, added)) return false;
    row.SetValue(kBrushNextIndex, ZTDBVariant(next));
    if (added || whole) {
        queue(row);
        element.WriteUnknownParameters(db, table, row, added);
    } else {
        row.WriteValues();
    }
    element.ResetDirty(keep);
    return added;
}

namespace {
thread_local ZTBrushRowIndexScope* t_rowIndex = nullptr;

void RememberRowId(const ZTString&, const ZTString&, const std::shared_ptr<ZTString>& value, void* data);
void RememberMainId(const ZTString&, const ZTString&, const std::shared_ptr<ZTString>& value, void* data);

struct SIndexPass {
    std::unordered_map<uint32_t, int64_t>* rows;
    int64_t rowId = -1;
};

int64_t ParseInteger(const ZTString& text) {
    int64_t v = 0;
    bool negative = false;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetView()[size_t(i)];
        if (i == 0 && c == u'-') negative = true;
        else if (c >= u'0' && c <= u'9') v = v * 10 + (c - u'0');
        else return -1;
    }
    return negative ? -v : v;
}

void RememberRowId(const ZTString&, const ZTString&, const std::shared_ptr<ZTString>& value, void* data) {
    static_cast<SIndexPass*>(data)->rowId = ParseInteger(*value);
}

void RememberMainId(const ZTString&, const ZTString&, const std::shared_ptr<ZTString>& value, void* data) {
    auto& pass = *static_cast<SIndexPass*>(data);
    const int64_t id = ParseInteger(*value);
    // The first row of a MainId wins, as a search would find it.
    if (pass.rowId >= 0 && id > 0 && id <= int64_t(UINT32_MAX)) pass.rows->emplace(uint32_t(id), pass.rowId);
    pass.rowId = -1;
}
} // namespace

ZTBrushRowIndexScope::ZTBrushRowIndexScope(ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                                           const std::shared_ptr<ZTElement>& owner)
    : m_table(scheme ? &table : nullptr), m_scheme(scheme.get()), m_outer(t_rowIndex) {
    if (!scheme) {
        t_rowIndex = this;
        return;
    }
    static const ZTString kRowId("_ZT_ID");
    static const ZTString kMainId("MainId");
    if (scheme->GetOwnerKeyBits()) {
        ZTElementOwnerIds keys;
        if (owner) owner->ComputeKeys(keys);
        AddOwnerKeyConditions(table, scheme->GetOwnerKeyBits(), keys);
    }
    SIndexPass pass{&m_rows};
    table.AddReadCallback(scheme->GetTableName(), kRowId, RememberRowId, &pass);
    table.AddReadCallback(scheme->GetTableName(), kMainId, RememberMainId, &pass);
    table.ReadValues();
    table.ClearConditions();
    if (auto* cursor = table.GetCursor()) cursor->ClearRequests();
    // Only once the pass is done: a failed one leaves no scope behind.
    t_rowIndex = this;
}

ZTBrushRowIndexScope::~ZTBrushRowIndexScope() { t_rowIndex = m_outer; }

bool FindBrushRecordRow(ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElementScheme>& scheme,
                        uint32_t mainId, const std::shared_ptr<ZTElement>& owner) {
    ZTBrushRowIndexScope* index = t_rowIndex;
    if (!index || index->m_table != &table || index->m_scheme != scheme.get())
        return FindElementRow(table, row, scheme, mainId, owner);
    auto it = index->m_rows.find(mainId);
    if (mainId == 0 || it == index->m_rows.end()) return false;
    table.AttachRow(row, it->second);
    return true;
}

void EnsureDeclaredColumns(ZTDB& db, const ZTElementScheme& scheme) {
    ZTDBSource* source = db.GetSource();
    if (!source) return;
    const ZTString& table = scheme.GetTableName();
    source->RememberColumn(table, nullptr);
    auto add = [&](const ZTString& column, int32_t type) {
        if (source->IsKnownColumn(table, column)) return;
        // Through the source's own pieces, which quote the names.
        std::vector<ZTDBStatementPiece> pieces(2);
        source->MakeAlterTablePiece(pieces[0], table);
        source->MakeAddColumnPiece(pieces[1], column, type, false);
        ZTString sql = JoinStatementPieces(pieces);
        source->AppendEnd(sql);
        source->Execute(sql, nullptr);
        source->RememberColumn(table, &column);
    };
    static const ZTString kMainId("MainId");
    add(kMainId, 1);
    for (const auto& p : scheme.GetParameters()) add(p->GetLabel(), p->GetDataType() ? p->GetDataType() : 1);
}

} // namespace Zantor
