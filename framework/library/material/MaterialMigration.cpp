/*
 * Detects material data left in an older common folder and copies it, part by part, into the
 * folders registered under the current identifiers. The copy does not repeat the check, so a
 * caller has to ask NeedsMaterialMigration first.
 */
#include "framework/library/material/MaterialMigration.h"

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor {

namespace {

ZTString OlderCommonFolder() {
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderDocuments);
    AppendPath(folder, ZTString("QuilvaneCommon"));
    return folder;
}

// Gives an empty path when nothing fills it in, which the copy loop takes as "no destination".
ZTString Registered(const ZTIdentifier& key) {
    ZTString path;
    GetNamedString(key.Get(), path);
    return path;
}

} // namespace

int NeedsMaterialMigration() {
    try {
        ZTString common, material, catalog, folderTags;
        GetMaterialCatalogPaths(common, material, catalog, folderTags);
        // The size is asked only for a catalog that exists; a file of zero bytes counts as no
        // catalog.
        const bool empty = !PathExists(catalog) || GetFileSizeOfPath(catalog) == 0;
        const ZTString older = OlderCommonFolder();
        return empty && PathExists(older) && IsFolder(older) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void MigrateMaterialData() {
    const ZTString older = OlderCommonFolder();
    const struct {
        const char* name;
        const ZTIdentifier& destination;
    } parts[] = {
        {"Material", MaterialFolder},
        {"MaterialDB", MaterialDBFolder},
        {"Install", MaterialInstallFolder},
        {"PrintCoInfo", PrintCoInfoFolder},
    };
    // The try surrounds the whole loop, so a throw skips the remaining parts while those already
    // copied stay.
    try {
        for (const auto& part : parts) {
            ZTString source = older;
            AppendPath(source, ZTString(part.name));
            const ZTString destination = Registered(part.destination);
            // A part without a destination or a source folder is passed over, and the others are
            // still copied.
            if (destination.GetLength() == 0 || !PathExists(source) || !IsFolder(source)) continue;
            CopyFolderFiles(destination, source, true);
        }
    } catch (...) {
    }
}

} // namespace Zantor
