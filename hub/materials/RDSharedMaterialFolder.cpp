#include "hub/materials/RDSharedMaterialFolder.h"

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTAppRegistry.h"

namespace Zantor::Rhodane {

namespace {

constexpr const char* kSharedFolderName = "Common";
constexpr const char* kCommonRecordTitle = "common";

bool IsExistingFolder(const ZTString& path) { return PathExists(path) && IsFolder(path); }

constexpr const char* kOwnRecordName = "common.txt";

// A record as the hub writes it stands while it names a folder that is there. One without a folder (a
// write a kill cut short) or naming a program's shared folder that is gone is the hub's to write again; one
// naming any other folder is an installer's, and stands.
bool IsStandingRecord(const ZTString& record) {
    ZTData bytes;
    ReadFileContent(bytes, record, 1 << 16);
    ZTAppRegistryPairs pairs;
    if (!ParseAppRegistryFile(pairs, bytes.GetBytes(), size_t(bytes.GetSize()))) return false;
    const auto common = pairs.find(u"CommonPath");
    if (common == pairs.end() || IsEmpty(common->second)) return false;
    ZTString name;
    GetFileName(name, common->second);
    return IsExistingFolder(common->second) || !IsSamePathText(name, ZTString(kSharedFolderName));
}

// A record of the title "common" in the registry folder that stands: an installer's under any extension, or
// the one of the hub's own name unless it is the hub's to write again.
bool HasCommonRecord(const ZTString& folder) {
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) {
        ZTString title, name;
        GetFileTitle(title, path);
        GetFileName(name, path);
        if (IsFolder(path) || !IsSamePathText(title, ZTString(kCommonRecordTitle))) continue;
        if (!IsSamePathText(name, ZTString(kOwnRecordName)) || IsStandingRecord(path)) return true;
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
        AppendPath(path, ZTString(kOwnRecordName));
        // Written beside and renamed into place, so that a kill leaves the old record or none, never an empty
        // one; a record another start wrote meanwhile stands as it is.
        ZTTemporaryFilePath side(path);
        if (IsEmpty(side.GetWritePath())) return false;
        {
            ZTFileHandle file(side.GetWritePath(), ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite,
                              ZTFileHandle::kFlushOnClose);
            if (file.Write(bytes.GetBytes(), bytes.GetSize()) != bytes.GetSize() || !file.Close()) return false;
        }
        side.Commit();
        return true;
    } catch (const ZTException&) {
        // Without a record the library starts empty; the materials can still be imported or downloaded.
        return false;
    }
}

} // namespace Zantor::Rhodane
