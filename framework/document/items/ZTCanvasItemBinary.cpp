#include "framework/document/items/ZTCanvasItemBinary.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"

namespace Zantor {

namespace {
const ZTString kTable("CanvasItemBinary");
const ZTString kData("ItemBinaryData");
} // namespace

std::shared_ptr<ZTElementScheme> DeclareCanvasItemBinaryScheme(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kTable, 0);
    if (scheme && scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(kOwnerRoot | kOwnerBank | kOwnerItem);
        scheme->AddParameter(kData, 4, 0, 1, 0);
    }
    return scheme;
}

std::shared_ptr<ZTCanvasItemBinary> CreateCanvasItemBinary(const std::shared_ptr<ZTElement>& parent) {
    auto scheme = SchemeInFile(parent, kTable);
    if (!scheme) return nullptr;
    auto binary = std::make_shared<ZTCanvasItemBinary>(ZTElementConstruction{scheme, parent, 0});
    binary->SetSelf(binary);
    return binary;
}

bool LoadCanvasItemBinary(ZTDB& db, uint32_t mainId, ZTData& bytes, const std::shared_ptr<ZTElement>& parent,
                          std::shared_ptr<ZTCanvasItemBinary>& element) {
    auto scheme = SchemeInFile(parent, kTable);
    if (scheme) {
        element = std::make_shared<ZTCanvasItemBinary>(ZTElementConstruction{scheme, parent, mainId});
        element->SetSelf(element);
    }
    if (!element) return false;
    ZTDBTable table;
    ZTDBTableRow row;
    if (!db.OpenExistingTable(table, kTable)) return false;
    if (!FindElementRow(table, row, element->GetScheme(), element->GetMainId(), parent)) return false;
    ZTData read;
    row.GetValue(kData, &read);
    element->ReadUnknownParameters(db, table, row, false);
    if (row.GetReadResult(kData) == 1) bytes = std::move(read);
    return true;
}

bool ZTCanvasItemBinary::WriteData(ZTDB& db, bool copy, const ZTData& bytes) {
    ZTDBTable table;
    db.OpenTable(table, kTable);
    if (auto scheme = GetScheme()) EnsureDeclaredColumns(db, *scheme);
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, copy, row, added)) return false;
    row.SetValue(kData, ZTDBVariant(bytes));
    WriteUnknownParameters(db, table, row, added);
    ResetDirty(copy);
    return true;
}

} // namespace Zantor
