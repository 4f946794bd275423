/*
 * Connects image-file materials to the material's read, write, copy and unload steps, handling the
 * embedded file and the tone settings together. The file is a separate element held as a material
 * parameter, and the material's row links to it by main id. A partial read fetches that element
 * without its bytes, a full read fills them in, and a release drops them again while the element
 * stays. Writing takes account of these states, so stored bytes are not replaced by the absence of
 * loaded ones.
 */
#include "framework/library/material/ZTFileMaterialUtility.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTFileMaterial.h"
#include "framework/library/material/ZTMaterial.h"

namespace Zantor {

namespace {
// Names both the link column in the material's row and the table that holds the file, so it also
// serves for the HasTable test.
const ZTString kFileColumn("File");
}

// The file is rebuilt with the destination as its parent, not shared. A source without a file
// leaves the destination's own file in place, while the tone settings are copied either way.
void ZTFileMaterialUtility::CopyParameters(std::shared_ptr<ZTMaterial> destination, std::shared_ptr<ZTMaterial> source) {
    if (!destination || !source) return;
    std::shared_ptr<ZTFileMaterial> file;
    if (source->GetFileMaterialParameter(kFileMaterialParameter, file) && file)
        destination->SetFileMaterialParameter(kFileMaterialParameter, CreateFileMaterialFrom(destination, *file));
    CopyToneParameters(destination, source);
}

void ZTFileMaterialUtility::WriteParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row,
                                            uint32_t) {
    std::shared_ptr<ZTFileMaterial> file;
    if (material->GetFileMaterialParameter(kFileMaterialParameter, file) && file) {
        row.SetValue(kFileColumn, uint32_t(file->GetMainId()));
        row.WriteValues();
        // A light-read element keeps its stored row: only the link is rewritten.
        if (file->HasData()) file->WriteToDB(db);
        row.ClearRequests();
    } else if (material->IsParameterReset(kFileMaterialParameter)) {
        // Zero breaks the link only after an explicit reset. A material that has no file and was
        // not reset keeps the column as it is.
        row.SetValue(kFileColumn, int32_t(0));
        row.WriteValues();
        row.ClearRequests();
    }
    ZTDBTable unused;
    WriteToneParameters(material, unused, row);
}

void ZTFileMaterialUtility::ReadParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row,
                                           uint32_t partial) {
    std::shared_ptr<ZTFileMaterial> file;
    // An element already held is kept and not read again, so a file set in memory survives a
    // further load.
    const bool held = material->GetFileMaterialParameter(kFileMaterialParameter, file) && file;
    if (!held && db.HasTable(kFileColumn)) {
        uint32_t mainId = 0;
        row.GetValue(kFileColumn, &mainId);
        row.ReadValues();
        // Any other read result leaves the parameter unset, and mainId is not used.
        if (row.GetReadResult(kFileColumn) == 1) {
            if (auto read = ReadFileMaterial(db, material, mainId, partial != 0))
                material->SetFileMaterialParameter(kFileMaterialParameter, read);
        }
        row.ClearRequests();
    } else if (held && partial == 0 && !file->HasData()) {
        // Reached when a partial read is followed by a full one: the first made the element with
        // its name, and this adds the bytes.
        file->LoadData(db);
    }
    ZTDBTable unused;
    ReadToneParameters(material, unused, row);
}

void ZTFileMaterialUtility::ReleaseParameters(std::shared_ptr<ZTMaterial> material) {
    std::shared_ptr<ZTFileMaterial> file;
    // The element keeps its name and main id, so the link can still be written and a full read can
    // fetch the bytes again.
    if (material->GetFileMaterialParameter(kFileMaterialParameter, file) && file) file->UnloadData();
}

void ZTFileMaterialUtility::DeclareParameters(std::shared_ptr<ZTElementScheme> materialScheme) {
    AddToneColumns(materialScheme);
    auto schemes = materialScheme->GetArray();
    if (!schemes) return;
    // The file scheme has to exist before the material's column can link to it.
    auto fileScheme = AddFileScheme(*schemes);
    materialScheme->AddLinkedParameter(kFileColumn, fileScheme, 4, 0, 0, 1);
}

void RegisterFileMaterialUtility() { AddMaterialParameterListener(std::make_shared<ZTFileMaterialUtility>()); }

std::shared_ptr<ZTMaterial> CreateFileMaterial(const ZTString& materialPath, const ZTString& filePath,
                                               int32_t contentType) {
    auto material = CreateMaterial(materialPath, kFileMaterialType, contentType);
    if (!material) return nullptr;
    // The file is read here, after the material exists, because the element needs it as parent and
    // as the source of its scheme.
    material->SetFileMaterialParameter(kFileMaterialParameter, CreateFileMaterialFromPath(material, filePath));
    SetDefaultToneParameters(material);
    return material;
}

std::shared_ptr<ZTFileMaterial> GetMaterialFileMaterial(const std::shared_ptr<ZTMaterial>& material) {
    std::shared_ptr<ZTFileMaterial> file;
    if (material) material->GetFileMaterialParameter(kFileMaterialParameter, file);
    return file;
}

} // namespace Zantor
