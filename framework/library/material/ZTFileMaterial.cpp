/*
 * Builds, stores and reads the element that carries a picture file's name and bytes in a
 * material's "File" table. A new element comes from a path or from another element; a stored one
 * is found by its main id, with or without its bytes. Bytes left out are fetched later by LoadData
 * and dropped again by UnloadData, so a null m_data can mean either that there are none or that
 * they were not read. GetImage decodes whatever is held at that moment and gives null while there
 * are no bytes.
 */
#include "framework/library/material/ZTFileMaterial.h"


#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialThumbnail.h"

namespace Zantor {

namespace {
const ZTString kFileTable("File");

// A null material gives an element with neither scheme nor parent. The callers that make new
// elements pass main id 0; ReadFileMaterial passes the id it looked up.
std::shared_ptr<ZTFileMaterial> MakeFor(const std::shared_ptr<ZTMaterial>& material, uint32_t mainId) {
    ZTElementConstruction c;
    if (material) {
        if (auto schemes = material->GetSchemes()) c.scheme = schemes->Find(kFileTable);
        c.parent = material;
    }
    c.mainId = mainId;
    return ZTFileMaterial::Create(c);
}
} // namespace

ZTFileMaterial::ZTFileMaterial(const ZTElementConstruction& construction) : ZTElement(construction) {}

std::shared_ptr<ZTFileMaterial> ZTFileMaterial::Create(const ZTElementConstruction& construction) {
    auto element = std::make_shared<ZTFileMaterial>(construction);
    // The constructor cannot do this, because no shared pointer owns the object yet. An element
    // built without Create answers null from GetSelf.
    element->m_self = element;
    return element;
}

void ZTFileMaterial::WriteToDB(ZTDB& db) {
    ZTDBTable table;
    db.OpenTable(table, kFileTable);
    ZTDBTableRow row;
    bool added = false;
    FindOrAddRow(table, row, added);
    if (!added) return;
    ZTData empty;
    row.SetValue("FileName", m_fileName);
    // Without bytes an empty value goes into the new row, so a caller holding an element read
    // without its bytes should check HasData first.
    if (m_data) row.SetValue("FileData", *m_data);
    else row.SetValue("FileData", empty);
    WriteUnknownParameters(db, table, row, true);
    row.ClearRequests();
}

// Does nothing when bytes are already held. A missing table or row leaves the element without
// data, and a later call tries again.
void ZTFileMaterial::LoadData(ZTDB& db) {
    if (m_data) return;
    ZTDBTable table;
    if (!db.OpenExistingTable(table, kFileTable)) return;
    ZTDBTableRow row;
    if (!FindElementRow(table, row, GetScheme(), GetMainId(), GetParent())) return;
    auto data = std::make_shared<ZTData>();
    row.GetValue("FileData", data);
    ReadUnknownParameters(db, table, row, false);
    row.ClearRequests();
    // Set last, so a throw during the read leaves HasData false instead of showing an empty buffer
    // as the file.
    m_data = data;
}

std::shared_ptr<ZTVOffscreen> ZTFileMaterial::GetImage() const { return DecodeFileData(m_data, m_fileName); }

std::shared_ptr<ZTElementScheme> AddFileScheme(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.Find(kFileTable);
    // A scheme already in the array is returned as it is, so its columns are not declared a second
    // time.
    if (scheme) return scheme;
    scheme = schemes.FindOrAdd(kFileTable, 0);
    scheme->AddParameter("FileName", 3, 0, 0, 0);
    scheme->AddParameter("FileData", 4, 0, 0, 0);
    return scheme;
}

std::shared_ptr<ZTFileMaterial> CreateFileMaterialFromPath(const std::shared_ptr<ZTMaterial>& material,
                                                           const ZTString& path) {
    auto data = ReadWholeFile(path);
    auto element = MakeFor(material, 0);
    ZTString name;
    GetFileName(name, path);
    element->SetFileName(name);
    element->SetData(std::move(data));
    return element;
}

std::shared_ptr<ZTFileMaterial> CreateFileMaterialFrom(const std::shared_ptr<ZTMaterial>& material,
                                                       const ZTFileMaterial& source) {
    auto element = MakeFor(material, 0);
    element->SetFileName(source.GetFileName());
    // The bytes are duplicated, so the two elements can change or unload theirs independently. A
    // source without bytes gives a copy that has only the name.
    if (source.GetData()) element->SetData(std::make_shared<ZTData>(*source.GetData()));
    return element;
}

std::shared_ptr<ZTFileMaterial> ReadFileMaterial(ZTDB& db, const std::shared_ptr<ZTMaterial>& material,
                                                 uint32_t mainId, bool leaveOutBytes) {
    auto schemes = material ? material->GetSchemes() : nullptr;
    auto scheme = schemes ? schemes->Find(kFileTable) : nullptr;
    ZTDBTable table;
    if (!scheme || !db.OpenExistingTable(table, kFileTable)) return nullptr;
    ZTDBTableRow row;
    if (!FindElementRow(table, row, scheme, mainId, material)) return nullptr;
    auto element = MakeFor(material, mainId);
    ZTString name;
    std::shared_ptr<ZTData> data;
    row.GetValue("FileName", &name);
    // Leaving out the bytes keeps data null instead of empty, which is how HasData and LoadData
    // recognise that they are still to be fetched.
    if (!leaveOutBytes) {
        data = std::make_shared<ZTData>();
        row.GetValue("FileData", data);
    }
    element->ReadUnknownParameters(db, table, row, false);
    row.ClearRequests();
    element->SetFileName(name);
    element->SetData(std::move(data));
    return element;
}

std::shared_ptr<ZTData> ReadWholeFile(const ZTString& path) {
    auto data = std::make_shared<ZTData>();
    ReadFileContent(*data, path);
    return data->GetSize() > 0 ? data : nullptr;
}

// The name serves only for its extension, which goes to the decoder along with the bytes.
std::shared_ptr<ZTVOffscreen> DecodeFileData(const std::shared_ptr<ZTData>& bytes, const ZTString& name) {
    if (!bytes) return nullptr;
    ZTString extension;
    GetExtension(extension, name);
    return DecodeImage(bytes, extension);
}

} // namespace Zantor
