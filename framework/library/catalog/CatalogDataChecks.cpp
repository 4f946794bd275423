// Questions about a package's main data: where it is, whether any of it is present, whether its file
// names travel to every system, and whether a document's data stands on its own.
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {

// The first item's own data paths, resolved through the document folder; empty entries left out.
std::vector<ZTString> FirstItemDataPaths(const ZTCatalogData& data) {
    // With no reference to report, the vector stays empty, and the two callers read that
    // differently: CheckFileNames then answers false, CheckDocumentDataKinds true.
    std::vector<ZTString> paths;
    Q4TCatalogItem* item = data.GetItemAt(nullptr, 0, 0);
    if (!item) return paths;
    auto list = std::make_shared<ZTStringList>();
    data.CollectFileRefs(list, item, 0);
    for (const auto& path : *list) {
        if (!path || IsEmpty(*path)) continue;
        ZTString resolved;
        data.ResolvePath(resolved, *path);
        paths.push_back(resolved);
    }
    return paths;
}

// Looks for a forbidden character anywhere in the title before asking about device names, so "a:b"
// is caught at its colon and the device check is not reached.
bool IsReservedTitle(const ZTString& title) {
    // The inner loop stops at the closing zero, so this has to stay a terminated literal.
    static const char16_t kForbidden[] = u"/><?:\"\\*|;";
    for (char16_t unit : title.GetView())
        for (const char16_t* f = kForbidden; *f; ++f)
            if (unit == *f) return true;
    // The cloud's list: the title whole and with case, CLOCK$ and port 0 among the devices.
    return w32c::IsDeviceName(title.GetView(), {.wholeName = true, .withCase = true, .clock = true, .lowestPort = '0'});
}

} // namespace

// Just the front reference is used. With no item, no reference or a null front entry, out keeps
// its former value, so the caller should pass it in cleared.
void ZTCatalogData::GetMainDataPath(ZTString& out) const {
    Q4TCatalogItem* item = GetItemAt(nullptr, 0, 0);
    if (!item) return;
    auto list = std::make_shared<ZTStringList>();
    CollectFileRefs(list, item, 0);
    if (!list->empty() && list->front()) ResolvePath(out, *list->front());
}

// True needs a successful collection in which not one reference leads to a file in the package. A
// collection returning 0 or an exception gives false, so trouble in reading is not reported as
// absent data.
bool ZTCatalogData::IsDataAbsent(const ZTString& uuid) const {
    try {
        const Q4TCatalogElement* element = IsEmpty(uuid) ? nullptr : FindElement(nullptr, uuid);
        auto list = std::make_shared<ZTStringList>();
        if (CollectFileRefsInTree(list, element, 0) == 0) return false;
        // Kind 3 is asked for when kind 0 succeeded but listed nothing. With both lists empty the
        // loop does not run and the data counts as absent.
        if (list->empty() && CollectFileRefsInTree(list, element, 3) == 0) return false;
        for (const auto& path : *list) {
            if (!path) continue;
            ZTString resolved;
            ResolveRelativePathInside(resolved, *path, packageFolder);
            // One file found settles it: with three references and just the second one on disk,
            // the answer is false.
            if (IsPackageFileThere(resolved, packageFolder)) return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// True means that a data file of the first item has a reserved title, not that the names passed.
bool ZTCatalogData::CheckFileNames() const {
    for (const ZTString& path : FirstItemDataPaths(*this)) {
        ZTString title;
        // The path cannot be tested whole, because its own separators are among the forbidden
        // characters.
        GetFileTitle(title, path);
        if (IsReservedTitle(title)) return true;
    }
    return false;
}

// "a.cmc" alone gives false, "a.cmc" with "b.qvl" gives true, and "b.png" alone gives true because
// no document was counted.
bool ZTCatalogData::CheckDocumentDataKinds() const {
    int32_t documents = 0;
    for (const ZTString& path : FirstItemDataPaths(*this)) {
        if (HasExtension(path, ZTString("cmc"))) {
            ++documents;
        } else if (HasExtension(path, ZTString("qvl")) || HasExtension(path, ZTString("quil"))) {
            return true;
        }
    }
    return documents == 0;
}

bool ZTCatalogData::IsGroup(const ZTString& uuid) const {
    try {
        return !IsEmpty(uuid) && IsGroup(FindElement(nullptr, uuid));
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::IsGroup(const Q4TCatalogElement* element) const { return HasTag(element, u"group"); }

// The test is on groups: true as soon as one of them holds no item. No catalog, no groups or an
// exception gives false.
bool ZTCatalogData::HasEmptyItem() const {
    try {
        if (!GetCatalogElement()) return false;
        ZTCatalogElementList groups;
        CollectGroups(groups, nullptr);
        for (Q4TCatalogElement* group : groups) {
            ZTCatalogElementList items;
            CollectItems(items, group);
            if (items.empty()) return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

// Works on reference ids and does not look at the disk, so true says that data is referenced;
// IsDataAbsent is the one that looks for the files.
bool ZTCatalogData::HasDataFile(const ZTString& uuid) const {
    try {
        const Q4TCatalogElement* element = nullptr;
        // An unknown uuid must stop here, since a null element further down stands for the whole
        // catalog.
        if (!IsEmpty(uuid) && !(element = FindElement(nullptr, uuid))) return false;
        if (!element && !GetCatalogElement()) return false;
        auto ids = std::make_shared<ZTStringList>();
        return CollectFileRefIdsInTree(ids, element, 0) != 0 && !ids->empty();
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
