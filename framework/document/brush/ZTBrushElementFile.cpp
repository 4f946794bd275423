/*
 * Helpers shared by the chained brush tables. An element reaches its file through its scheme and
 * the array that holds the scheme, and any gap on that path gives null. WriteChainedRow binds an
 * element to its row and links it to the next record, while EnsureDeclaredColumns extends a table
 * one column at a time.
 */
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
    // Compares the arrays by pointer. Elements without a file never match, so even an element and
    // itself give false once its scheme is gone.
    return fa && fa == FileOfElement(b);
}

bool WriteChainedRow(ZTElement& element, ZTDB& db, ZTDBTable& table, bool keep, uint32_t next, bool whole,
                     const std::function<void(ZTDBTableRow&)>& queue) {
    ZTDBTableRow row;
    bool added = false;
    // When no row can be bound, the function stops before queueing or resetting anything. It
    // returns false here just as it does after updating an existing row.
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
        // Recorded only after the statement has run, so a failed Execute that throws leaves the
        // column unrecorded.
        source->RememberColumn(table, &column);
    };
    static const ZTString kMainId("MainId");
    add(kMainId, 1);
    // A parameter with data type 0 gets type 1, the type MainId is given.
    for (const auto& p : scheme.GetParameters()) add(p->GetLabel(), p->GetDataType() ? p->GetDataType() : 1);
}

} // namespace Zantor
