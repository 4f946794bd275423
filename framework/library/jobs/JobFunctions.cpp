#include "framework/library/jobs/JobFunctions.h"

#include <atomic>
#include <climits>
#include <string>
#include <unordered_set>

#include <boost/rational.hpp>

#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTextLineFile.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTShownPath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/platform/ListFileWin.h"
#include "framework/settings/ZTAppRegistry.h"
#include "win32compat/Windows.h"

namespace Zantor {

ZTString GetFrameworkModuleText(uint32_t id) {
    ZTString out;
    try {
        GetResourceString(out, id, GetFrameworkResource());
    } catch (...) {
    }
    return out;
}

namespace {

std::atomic<int32_t> gNonJapanese{0};

ZTString MarkerPath(const ZTString& folder) {
    ZTString path(folder);
    AppendPath(path, ZTString("runningjob"));
    return path;
}

bool FolderExists(const ZTString& folder) {
    try {
        return !IsEmpty(folder) && PathExists(folder) && IsFolder(folder);
    } catch (...) {
        return false;
    }
}

// A whole base-10 integer, as the framework's parser reads it.
bool ParseWhole(const ZTString& text, int64_t& out) {
    ZTRational value;
    if (!ParseDecimal(value, text) || value.denominator() != 1) return false;
    out = value.numerator();
    return true;
}

bool SplitExactly(std::vector<ZTString>& out, const ZTString& text, const char* separator, size_t parts) {
    ZTStringList list;
    ZTString::Split(list, text, ZTString(separator), 0);
    if (list.size() != parts) return false;
    out.clear();
    for (const auto& part : list) out.push_back(part ? *part : ZTString());
    return true;
}

bool ParseDateTime(const ZTString& text, int64_t (&fields)[6]) {
    std::vector<ZTString> halves, date, time;
    if (!SplitExactly(halves, text, " ", 2)) return false;
    if (!SplitExactly(date, halves[0], "/", 3) || !SplitExactly(time, halves[1], ":", 3)) return false;
    for (int i = 0; i < 3; ++i)
        if (!ParseWhole(date[size_t(i)], fields[i]) || !ParseWhole(time[size_t(i)], fields[i + 3])) return false;
    return true;
}

} // namespace

void SetRunningJobMarker(const ZTString& folder) {
    if (!FolderExists(folder)) return;
    const ZTString path = MarkerPath(folder);
    if (PathExists(path)) return;
    ZTFileHandle handle(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
    SetFileHidden(path, true);
}

void ClearRunningJobMarker(const ZTString& folder) {
    try {
        if (!FolderExists(folder)) return;
        const ZTString path = MarkerPath(folder);
        if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
    } catch (...) {
    }
}

void StampCloudUpdate(const ZTString& folder) {
    try {
        if (!FolderExists(folder)) return;
        SDateTime now;
        GetLocalDateTime(now);
        ZTString text;
        ZTString::Format(text, ZTString("%04d/%02d/%02d %02d:%02d"), now.year, now.month, now.day, now.hour,
                         now.minute);
        WriteCloudUpdateText(folder, text);
    } catch (...) {
    }
}

bool IsGreaterNumber(const ZTString& first, const ZTString& second) {
    int64_t a = 0, b = 0;
    if (!ParseWhole(first, a) || !ParseWhole(second, b)) return false;
    return a > b;
}

bool IsLaterDateTime(const ZTString& first, const ZTString& second) {
    int64_t a[6], b[6];
    if (!ParseDateTime(first, a) || !ParseDateTime(second, b)) return false;
    for (int i = 0; i < 6; ++i) {
        const int32_t x = int32_t(a[i]), y = int32_t(b[i]);
        if (x != y) return x > y;
    }
    return false;
}

bool IsAppInstalled(const ZTString& appId) {
    try {
        std::vector<std::shared_ptr<ZTString>> apps;
        GetInstalledApps(apps);
        for (const auto& app : apps) {
            if (!app || !ZTString::IsEqual(*app, appId, kStringFoldCase)) continue;
            ZTString path;
            return GetAppPath(path, *app) && !IsEmpty(path) && PathExists(path);
        }
    } catch (...) {
    }
    return false;
}

void UpdateNonJapaneseFlag() { gNonJapanese.store(GetUILanguage() != 2 ? 1 : 0); }

int32_t GetNonJapaneseFlag() { return gNonJapanese.load(); }

void MapEnvironmentFilePath(ZTString& result, const ZTString& entryPath, const ZTString& folder) {
    const ZTString entry(entryPath);
    if (GetNonJapaneseFlag()) {
        static const char* const kFixed[3][2] = {
            {"catalog.zip", nullptr}, {"info.zip", nullptr}, {"string_table.xml", "data"}};
        for (const auto& fixed : kFixed) {
            SRange hit;
            if (!ZTString::FindLastInWhole(hit, entry, ZTString(fixed[0]))) continue;
            ZTString out(folder);
            if (fixed[1]) AppendPath(out, ZTString(fixed[1]));
            AppendPath(out, ZTString(fixed[0]));
            result = out;
            return;
        }
    }
    // Stored lists come from the network: a ".." that climbs out of the folder is refused like an absolute
    // path, and so are names no Windows folder could hold (a colon, a control character).
    for (char16_t c : entry.GetView())
        if (c < 0x20 || c == u':' || c == 0x7F) throw ZTFileException(2, __FILE__, __LINE__, "", entry);
    ZTString out;
    try {
        ResolveRelativePathInside(out, entry, folder);
    } catch (const ZTFileException&) {
        // Every refusal is the one the caller knows, whichever step of the resolution refused.
        throw ZTFileException(2, __FILE__, __LINE__, "", entry);
    }
    // The folder itself is no file in it.
    if (!IsPathTextInside(out, folder)) throw ZTFileException(2, __FILE__, __LINE__, "", entry);
    result = out;
}

void FormatCatalogTitleWithCount(ZTString& out, const ZTCatalogData& catalog, const SCatalogInfo& info) {
    const ZTString title = info.name ? *info.name : ZTString();
    ZTString::Format(out, ZTString("%s(%d)"), title, catalog.CountMaterials());
}

namespace {

// RestoreFolderTags without the save, for callers that write many elements and save once.
bool WriteSavedFolderTags(ZTCatalogData& catalog, SCatalogInfo& info, const std::map<ZTString, ZTString, ZTStringOrder>& saved) {
    const ZTString uuid = info.uuid ? *info.uuid : ZTString();
    ZTString tags;
    for (const auto& [key, value] : saved) {
        if (ZTString::IsEqual(key, uuid)) {
            tags = value;
            break;
        }
    }
    if (!IsEmpty(tags)) {
        if (!info.folderTags) info.folderTags = std::make_shared<ZTStringList>();
        info.folderTags->clear();
        SplitFolderTags(*info.folderTags, tags);
    }
    return catalog.WriteCatalogInfo(info, uuid);
}

} // namespace

bool RestoreFolderTags(ZTCatalogData& catalog, SCatalogInfo& info, const std::map<ZTString, ZTString, ZTStringOrder>& saved) {
    return WriteSavedFolderTags(catalog, info, saved) && catalog.Save();
}

bool CarryUserEntries(ZTCatalogData& incoming, const ZTCatalogData& installed,
                      const std::map<ZTString, ZTString, ZTStringOrder>& saved) {
    SCatalogInfo root;
    if (!InitCatalogInfo(root) || incoming.ReadCatalogInfo(root, ZTString()) != 1 ||
        !WriteSavedFolderTags(incoming, root, saved))
        return false;
    if (incoming.IsTypeCatalog()) {
        auto members = std::make_shared<ZTStringList>();
        if (!incoming.ListItemFolders(members, 0)) return false;
        for (const auto& uuid : *members) {
            if (!uuid) continue;
            SCatalogInfo member;
            if (!InitCatalogInfo(member) || incoming.ReadCatalogInfo(member, *uuid) != 1) return false;
            if (!member.uuid || IsEmpty(*member.uuid)) member.uuid = std::make_shared<ZTString>(*uuid);
            if (!WriteSavedFolderTags(incoming, member, saved)) return false;
        }
    }
    // Saved once for all members: a save per member writes the whole catalog as often as it has members.
    return incoming.Save() && incoming.MergeUnsentEntries(installed);
}

namespace {

void CopyInto(const ZTString& target, const ZTString& source) {
    ZTString parent;
    GetParentPath(parent, target);
    CreateFolderTree(parent);
    if (!CopyFileW(ToSystemPath(source), ToSystemPath(target), FALSE))
        throw ZTFileException(1, __FILE__, __LINE__, "the package's document could not be copied", source);
}

ZTString PlaceIn(const ZTString& scratch, const ZTString& path, const ZTString& folder) {
    ZTString relative, out;
    MakeRelativePath(relative, path, folder);
    ResolveRelativePathInside(out, relative, scratch);
    return out;
}

// The package's own hub data files (the catalog's, and each member folder's), which an opening of the
// catalog elsewhere needs beside its documents.
void CollectOwnHubFiles(std::vector<ZTString>& out, const ZTString& folder) {
    const auto addFilesOf = [&out](const ZTString& hub) {
        if (!PathExists(hub) || IsLinkPath(hub) || !IsFolder(hub)) return;
        ZTFilePathEnumerator files(hub);
        ZTString path;
        while (files.Next(path))
            if (!files.IsEntryFolder() && !files.IsEntryLink()) out.push_back(path);
    };
    addFilesOf(JoinedPath(folder, {"zeldata"}));
    ZTFilePathEnumerator entries(folder);
    ZTString entry;
    while (entries.Next(entry))
        if (entries.IsEntryFolder() && !entries.IsEntryLink()) addFilesOf(JoinedPath(entry, {"zeldata"}));
}

// Every file below a folder, following no link.
void CollectFilesBelow(std::vector<ZTString>& out, const ZTString& folder) {
    ZTFilePathEnumerator entries(folder);
    ZTString entry;
    while (entries.Next(entry)) {
        if (entries.IsEntryLink()) continue;
        if (entries.IsEntryFolder()) CollectFilesBelow(out, entry);
        else out.push_back(entry);
    }
}

} // namespace

bool CarryUserEntriesIntoStage(ZTPackageUpdateStage& stage, const ZTString& folder, const ZTString& scratch,
                               const std::vector<SStagedFile>& documents, const ZTCatalogData& installed,
                               const std::map<ZTString, ZTString, ZTStringOrder>& saved) {
    ZTSamePathIndex fetched;
    for (size_t i = 0; i < documents.size(); ++i) {
        const SStagedFile& file = documents[i];
        // A place fetched twice has one staged file, the later fetch, moved in once.
        if (fetched.FindOrAdd(file.final, i) != i) continue;
        const ZTString place = PlaceIn(scratch, file.final, folder);
        ZTString parent;
        GetParentPath(parent, place);
        CreateFolderTree(parent);
        RenameFile(place, file.staged);
    }
    // A fetched document, plain or packed, makes the package's own forms of it stale; the others stay.
    std::vector<ZTString> own;
    const auto keepOwn = [&](const char* plain, const char* packed) {
        if (IsExistingFile(JoinedPath(scratch, {plain})) || IsExistingFile(JoinedPath(scratch, {packed}))) return;
        for (const char* name : {plain, packed}) own.push_back(JoinedPath(folder, {name}));
    };
    keepOwn("catalog.xml", "catalog.zip");
    keepOwn("info.xml", "info.zip");
    CollectOwnHubFiles(own, folder);
    for (const ZTString& path : own)
        if (IsExistingFile(path) && !IsLinkPath(path) && fetched.FindOrAdd(path, documents.size()) == documents.size())
            CopyInto(PlaceIn(scratch, path, folder), path);
    {
        ZTCatalogData incoming;
        ZTString at(scratch);
        if (incoming.Open(&at, 1, ZTString()) != 1 || !CarryUserEntries(incoming, installed, saved)) return false;
        incoming.DeleteCaches();
    }
    std::vector<ZTString> made;
    CollectFilesBelow(made, scratch);
    for (const ZTString& path : made) {
        if (HasExtension(path, ZTString("cac"))) continue;
        ZTString relative, final, staged;
        MakeRelativePath(relative, path, scratch);
        ResolveRelativePathInside(final, relative, folder);
        if (!stage.Prepare(staged, final)) return false;
        if (IsExistingFile(staged)) DeleteFile(staged);
        RenameFile(staged, path);
    }
    return true;
}

bool OpenInstalledCatalog(ZTCatalogData& catalog, const ZTString& folder, int32_t writable, ZTString* unreadable) {
    if (unreadable) unreadable->Clear();
    ZTString path(folder);
    if (catalog.Open(&path, writable, ZTString()) == 1 && catalog.RestoreUncachedParts()) return true;
    // The document that stands and did not read: the place the user can repair or remove; with none (a
    // cache alone that does not read, or no folder at all), the folder is the place left to tell.
    if (unreadable) {
        *unreadable = StandingCatalogDocument(folder);
        if (IsEmpty(*unreadable)) *unreadable = folder;
    }
    return false;
}

ZTString StandingCatalogDocument(const ZTString& folder) {
    for (const char* name : {"catalog.xml", "catalog.zip"}) {
        const ZTString document = JoinedPath(folder, {name});
        if (PathExists(document)) return document;
    }
    return ZTString();
}

void TellUnreadableCatalog(ZTJobInfo& job, const ZTString& document) {
    if (IsEmpty(document)) return;
    ZTString notice = GetFrameworkModuleText(kUnreadableCatalogText);
    notice.Append(ZTString(" "));
    notice.Append(ShownPath(document));
    job.SetNoticeText(notice);
}

bool StageUserEntries(ZTPackageUpdateStage& stage, const ZTString& folder, const std::vector<SStagedFile>& documents,
                      const ZTCatalogData& installed, const std::map<ZTString, ZTString, ZTStringOrder>& saved) {
    try {
        const ZTString scratch = JoinedPath(stage.GetFolder(), {"catalog"});
        ZTPackageUpdateStage::RemoveTree(scratch);
        CreateFolder(scratch);
        return CarryUserEntriesIntoStage(stage, folder, scratch, documents, installed, saved);
    } catch (const ZTException&) {
        // A document that could not be placed fails the update; the stage is left to its owner to drop.
        return false;
    }
}

void MergeFileLists(const ZTSharedPathList& targetKeys, const ZTSharedPathList& targetValues,
                    const ZTSharedPathList& sourceKeys, const ZTSharedPathList& sourceValues) {
    if (!targetKeys || !targetValues || !sourceKeys || !sourceValues) return;
    // The keys held, asked once each instead of the whole list per source key.
    std::unordered_set<std::u16string> held;
    for (const auto& existing : *targetKeys)
        if (existing) held.emplace(existing->GetView());
    const size_t n = std::min(sourceKeys->size(), sourceValues->size());
    for (size_t i = 0; i < n; ++i) {
        const auto& key = (*sourceKeys)[i];
        const auto& value = (*sourceValues)[i];
        if (!key || !value || !held.emplace(key->GetView()).second) continue;
        targetKeys->push_back(std::make_shared<ZTString>(*key));
        targetValues->push_back(std::make_shared<ZTString>(*value));
    }
}

bool GetMaterialTypeName(ZTString& typeName, int32_t kindCode, const std::vector<ZTString>* systemTags) {
    typeName.Clear();
    auto hasTag = [systemTags](const char* name) {
        if (!systemTags) return false;
        for (const ZTString& tag : *systemTags)
            if (ZTString::IsEqual(tag, ZTString(name), kStringFoldCase)) return true;
        return false;
    };
    const char* name = nullptr;
    switch (kindCode) {
    case -1: case 0: case 120: case 130: case 140: case 150: case 160: name = "image"; break;
    case 100: case 170: name = "frame_template"; break;
    case 110: name = "balloon"; break;
    case 171: name = "layer_template"; break;
    case 200: name = hasTag("3DCharactor") ? "character" : hasTag("3DBG") ? "room" : "other_3dmodel"; break;
    case 210: name = "pose"; break;
    case 220: name = "proportion"; break;
    case 300: name = "brush"; break;
    case 310: name = "gradation"; break;
    case 320: name = "other_tool"; break;
    case 400: name = "motion"; break;
    case 410: name = "camera_motion"; break;
    default: break;
    }
    if (name) typeName = ZTString(name);
    return !IsEmpty(typeName);
}

bool IsMaterialFileExtension(const ZTString& path) {
    ZTString extension;
    try {
        GetExtension(extension, path);
    } catch (...) {
        return false;
    }
    for (const char* known : {"cfile", "layer", "canvas", "3dmodel", "pose", "bodyproportion", "tool"})
        if (ZTString::IsEqual(extension, ZTString(known), kStringFoldCase)) return true;
    return false;
}

bool ParseLaunchCountBytes(std::map<ZTString, int32_t, ZTStringOrder>& out, const uint8_t* bytes, size_t size) {
    out.clear();
    // Lines end with CR, LF or CR LF; empty lines are skipped.
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && bytes[i] != '\r' && bytes[i] != '\n') continue;
        if (i > start) {
            // Only the lengths of the sequences are checked (by the decoding below): an over-long form
            // in a name reads as the replacement character, as the applications wrote it.
            if (i - start > size_t(INT32_MAX)) {
                out.clear();
                return false;
            }
            ZTString line, name;
            int64_t count = 0;
            try {
                UTF8ToString(line, bytes + start, int32_t(i - start));
            } catch (...) {
                out.clear();
                return false;
            }
            if (!ParseListLine(line, name, count)) {
                out.clear();
                return false;
            }
            // The first line of a name wins.
            out.emplace(name, int32_t(uint32_t(uint64_t(count))));
        }
        start = i + 1;
    }
    return true;
}

void ReadLaunchCountFile(std::map<ZTString, int32_t, ZTStringOrder>& out, const ZTString& path) {
    out.clear();
    if (!PathExists(path)) return;
    ZTData data;
    {
        // Read once: the counts and the names come from the same content even while the application writes.
        const auto handle = OpenTextFileRetrying(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead);
        if (!handle || !ReadWholeFile(handle, data)) return;
    }
    // A damaged file may only be one its application is writing: it is left as it is.
    ParseLaunchCountBytes(out, data.GetBytes(), size_t(data.GetSize()));
}

void ReadLaunchCounts(std::map<ZTString, int32_t, ZTStringOrder>& out, const ZTString& folderName, const ZTString& applicationId) {
    out.clear();
    try {
        ZTString path;
        GetSpecialFolderPath(path, 7);
        AppendPath(path, folderName);
        AppendPath(path, ZTString("promenade"));
        AppendPath(path, ZTString("bootcount"));
        AppendPath(path, applicationId);
        ReadLaunchCountFile(out, path);
    } catch (...) {
        out.clear();
    }
}

} // namespace Zantor
