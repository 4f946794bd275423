/*
 * Keeps a small persistent set of text entries in one file that is rewritten whole on each change.
 * Adding and removing both read the list, change it in memory and write it back, so g_listLock
 * spans the whole sequence. The helpers in the unnamed namespace take no lock themselves and rely
 * on their caller holding it. Exceptions end inside the public functions, so a failed step shows
 * up as an empty or unchanged result.
 */
#include "framework/library/material/CatalogCloudUpdateList.h"

#include <mutex>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/material/SAppConfig.h"

namespace Zantor {

namespace {

using EntryList = std::vector<std::shared_ptr<ZTString>>;

// Not recursive: a function that holds it must not call another public function of this list, or
// the thread would wait for itself.
std::mutex g_listLock;

ZTString ListPath() {
    ZTString path;
    GetNamedString(DefaultDataFolder.Get(), path);
    AppendPath(path, ZTString("CatalogCloudUpdateList.dat"));
    return path;
}

bool IsListFile(const ZTString& path) { return PathExists(path) && !IsFolder(path); }

void ReadEntries(EntryList& out, const ZTString& path) {
    out.clear();
    ZTString text;
    ReadUTF8File(text, path);
    ZTStringList pieces;
    ZTString::Split(pieces, text, ZTString("\r\n"));
    out.assign(pieces.begin(), pieces.end());
}

// Written beside the list and moved into its place, so that a reader never sees half a list.
void WriteEntries(const ZTString& path, const EntryList& entries) {
    ZTString text;
    for (const auto& e : entries)
        if (e) {
            text.Append(*e);
            text.Append(ZTString("\r\n"));
        }
    // Drops the separator after the last entry, so that separators stand only between entries:
    // "12" and "34" build 8 characters and 6 remain.
    if (text.GetLength() >= 2) text.Resize(text.GetLength() - 2);
    ZTData bytes;
    StringToUTF8(bytes, text);
    ZTTemporaryFilePath side(path);
    {
        // The inner block ends the handle's lifetime before Commit puts the file in the list's
        // place.
        ZTFileHandle file(side.GetWritePath(), ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0u);
        if (bytes.GetSize() > 0 && file.Write(bytes.GetBytes(), bytes.GetSize()) != bytes.GetSize())
            throw ZTFileException(103, __FILE__, __LINE__, "short write", side.GetWritePath());
        // Fixes the length to the bytes just written, which also covers an empty list, where no
        // write happens.
        file.SetSize(bytes.GetSize());
    }
    side.Commit();
}

// The line break is the separator, so an entry "A\r\nB" would be read back as the two entries "A"
// and "B".
bool HoldsLineBreak(const ZTString& entry) {
    for (char16_t u : entry.GetView())
        if (u == u'\r' || u == u'\n') return true;
    return false;
}

} // namespace

int HasCatalogCloudUpdateList() {
    std::lock_guard<std::mutex> hold(g_listLock);
    try {
        return IsListFile(ListPath()) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void DeleteCatalogCloudUpdateList() {
    std::lock_guard<std::mutex> hold(g_listLock);
    try {
        const ZTString path = ListPath();
        if (IsListFile(path)) DeleteFile(path);
    } catch (...) {
    }
}

void ReadCatalogCloudUpdateList(EntryList& out, bool deleteFlag) {
    out.clear();
    std::lock_guard<std::mutex> hold(g_listLock);
    try {
        const ZTString path = ListPath();
        if (!IsListFile(path)) return;
        if (!deleteFlag) {
            ReadEntries(out, path);
            return;
        }
        // Taken by moving it away first: a sibling process adding meanwhile starts a new list.
        ZTString folder, taken;
        GetParentPath(folder, path);
        CreateUniqueWorkFile(taken, folder, ZTString("CatalogCloudUpdateList"), ZTString("taking"));
        try {
            // The target comes first: the list moves over the work file, and from here on the
            // list's own path is free for new entries.
            ReplaceFile(taken, path);
            ReadEntries(out, taken);
        } catch (...) {
            // A failing delete is swallowed here so that the rethrow passes on the first
            // exception; the outer handler then empties out.
            try {
                DeleteFile(taken);
            } catch (...) {
            }
            throw;
        }
        DeleteFile(taken);
    } catch (...) {
        out.clear();
    }
}

void AddToCatalogCloudUpdateList(const ZTString& entry, bool materialFlag) {
    try {
        if (HoldsLineBreak(entry)) return;
        // The settings are loaded before the lock is taken, so other list calls do not wait for
        // that.
        std::shared_ptr<SAppConfig> config;
        LoadAppConfig(config);
        if (!config || config->useCloudSync == 0) return;
        if (materialFlag && config->useCloudSyncMaterial == 0 && config->useCloudSyncPrefBackup == 0) return;
        std::lock_guard<std::mutex> hold(g_listLock);
        const ZTString path = ListPath();
        EntryList entries;
        if (IsListFile(path)) ReadEntries(entries, path);
        for (const auto& e : entries)
            if (e && ZTString::IsEqual(*e, entry)) return;
        entries.push_back(std::make_shared<ZTString>(entry));
        WriteEntries(path, entries);
    } catch (...) {
    }
}

void RemoveFromCatalogCloudUpdateList(const ZTString& entry) {
    std::lock_guard<std::mutex> hold(g_listLock);
    try {
        const ZTString path = ListPath();
        EntryList entries, kept;
        if (IsListFile(path)) ReadEntries(entries, path);
        for (const auto& e : entries)
            if (e && !ZTString::IsEqual(*e, entry)) kept.push_back(e);
        // An emptied list loses its file, so HasCatalogCloudUpdateList answers 0 instead of
        // finding a file without entries.
        if (kept.empty()) {
            if (IsListFile(path)) DeleteFile(path);
            return;
        }
        WriteEntries(path, kept);
    } catch (...) {
    }
}

} // namespace Zantor
