#include "hub/materials/RDSharedMaterialFolder.h"

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"

namespace Zantor::Rhodane {

namespace {

constexpr const char* kSharedFolderName = "Common";
constexpr const char* kCommonRecordTitle = "common";

bool IsExistingFolder(const ZTString& path) { return PathExists(path) && IsFolder(path); }

// A record of the title "common" in the registry folder, under any extension.
bool HasCommonRecord(const ZTString& folder) {
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) {
        ZTString title;
        GetFileTitle(title, path);
        if (!IsFolder(path) && IsSamePath(title, ZTString(kCommonRecordTitle))) return true;
    }
    return false;
}

} // namespace

ZTString GetProgramSharedFolder() {
    ZTString folder;
    try {
        GetSpecialFolderPath(folder, kSpecialFolderProgramAlias);
        AppendPath(folder, ZTString(kSharedFolderName));
        ZTString materials = folder;
        AppendPath(materials, ZTString("Material"));
        if (!IsExistingFolder(materials)) folder.Clear();
    } catch (const ZTException&) {
        folder.Clear();
    }
    return folder;
}

bool RecordProgramSharedFolder(const ZTString& registryFolderText) {
    try {
        ZTString relative, base, registry;
        ColonsToBackslashes(relative, registryFolderText);
        GetSpecialFolderPath(base, kSpecialFolderCommonAppData);
        ResolveRelativePath(registry, relative, base);
        if (IsExistingFolder(registry) && HasCommonRecord(registry)) return true;
        const ZTString shared = GetProgramSharedFolder();
        if (shared.GetLength() == 0) return false;
        if (!PathExists(registry)) CreateFolderTree(registry);
        ZTString text("\"CommonPath\"=\"");
        text.Append(shared);
        text.Append(ZTString("\";\r\n"));
        ZTData bytes;
        StringToUTF8(bytes, text);
        ZTString path = registry;
        AppendPath(path, ZTString("common.txt"));
        // A record another start wrote meanwhile stands as it is.
        ZTFileHandle file(path, ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0);
        return file.Write(bytes.GetBytes(), bytes.GetSize()) == bytes.GetSize() && file.Close();
    } catch (const ZTException&) {
        // Without a record the library starts empty; the materials can still be imported or downloaded.
        return false;
    }
}

} // namespace Zantor::Rhodane
