// Single documents of a catalog data object, its cloud documents, small questions about elements, and the
// upkeep of file references against the files table.
#include <algorithm>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

// A null element gives false, because the cast of null is null; a true answer therefore proves
// that e can be dereferenced.
bool IsGroupOfType(const Q4TCatalogElement* e, std::u16string_view type) {
    if (!HasTag(e, u"group")) return false;
    const auto* group = dynamic_cast<const Q4TCatalogGroup*>(e);
    return group && group->type.GetView() == type;
}

// The root of kind, loaded from the package folder's file on first use.
Q4TCatalogElement* DocumentRoot(ZTCatalogData& data, int32_t kind, const char* name) {
    // A root already in memory is returned without a look at the disk, so edits made to it survive
    // and later changes to the file are not noticed.
    if (data.documents.roots[kind]) return data.documents.roots[kind];
    const ZTString path = JoinedPath(data.packageFolder, {name});
    // Nothing is remembered about a missing file, so a file that appears later is picked up by the
    // next call.
    if (!PathExists(path)) return nullptr;
    return data.documents.Load(kind, path, ZTString(), false) ? data.documents.roots[kind] : nullptr;
}

} // namespace

// A null element leaves out untouched, while an element without a uuid empties it.
void GetElementUuid(ZTString& out, const Q4TCatalogElement* element) {
    if (!element) return;
    const ZTString* uuid = GetCatalogElementUuid(element);
    out = uuid ? *uuid : ZTString();
}

// The qualified name is needed here and in the next two methods: unqualified, the lookup would
// stop at the member itself, which takes no argument.
bool ZTCatalogData::HasCloudSyncMarker() const { return Zantor::HasCloudSyncMarker(packageFolder); }

void ZTCatalogData::DecrementCloudSyncAlready() const { Zantor::DecrementCloudSyncAlready(packageFolder); }

int32_t ZTCatalogData::ReadExternalLinkId() const { return Zantor::ReadExternalLinkId(packageFolder); }

bool ZTCatalogData::LoadInfoList(const ZTString& path) {
    try {
        return PathExists(path) && documents.Load(Q4TCatalogFile::kInfoList, path, ZTString(), false);
    } catch (...) {
        return false;
    }
}

// The steps run in order and stop at the first failure. Nothing here takes back what an earlier
// step loaded.
bool ZTCatalogData::LoadFromFiles(const ZTString& catalogPath, const ZTString& infoPath) {
    try {
        if (!documents.Load(Q4TCatalogFile::kArchive, catalogPath, ZTString(), false)) return false;
        if (!documents.Load(Q4TCatalogFile::kInfoList, infoPath, ZTString(), false)) return false;
        return ExpandContentArchive(packageFolder);
    } catch (...) {
        return false;
    }
}

// First tries to turn content.zip from a container into a plain zip in its place, then extracts it
// beside itself and deletes it. A folder without content.zip counts as expanded, so a repeated
// call returns true and changes nothing.
bool ExpandContentArchive(const ZTString& folder) {
    const ZTString content = JoinedPath(folder, {"content.zip"});
    if (!PathExists(content)) return true;
    {
        // A plain zip is no container: only unpacked content may take its place.
        ZTTemporaryFilePath unpacked(content);
        // Declared outside the try, so an unpacking that throws leaves it false and the archive
        // goes on to the extraction as it was.
        bool done = false;
        try {
            done = !IsEmpty(unpacked.GetWritePath()) && UnpackCatalogContainer(content, unpacked.GetWritePath());
        } catch (...) {
        }
        if (done) unpacked.Commit();
    }
    ZTString target;
    GetParentPath(target, content);
    ZTStringList written;
    // The archive is the package's only copy of its content until every file of it is out.
    if (!ExtractZipToFolder(content, target, &written)) return false;
    // The presence of content.zip marks the package as not yet expanded; deleting it lets the next
    // call return early.
    if (IsExistingFile(content)) DeleteFile(content);
    return true;
}

// Null stands for a missing file, a failed load and a root element of another type alike.
Q4TCatalogCloud* ZTCatalogData::GetCloudElement() {
    return dynamic_cast<Q4TCatalogCloud*>(DocumentRoot(*this, Q4TCatalogFile::kCloud, "cloud.xml"));
}

Q4TCatalogCloudFiles* ZTCatalogData::GetCloudFilesElement() {
    try {
        return dynamic_cast<Q4TCatalogCloudFiles*>(DocumentRoot(*this, Q4TCatalogFile::kCloudFiles, "files.xml"));
    } catch (...) {
        return nullptr;
    }
}

// On false, out is left as it was.
bool ZTCatalogData::GetCloudContentId(ZTString& out) {
    const Q4TCatalogCloud* cloud = GetCloudElement();
    if (!cloud) return false;
    out = cloud->cloudContentId;
    return true;
}

int32_t ZTCatalogData::GetCloudRevision(ZTString& out) {
    const Q4TCatalogCloud* cloud = GetCloudElement();
    if (!cloud) return 0;
    out = cloud->revision;
    return 1;
}

// A material group is answered with the uuid of its first item, and another element with its own.
// An unknown uuid leaves out unchanged.
void ZTCatalogData::GetMaterialItemUuid(ZTString& out, const ZTString& uuid) const {
    Q4TCatalogElement* element = FindElement(nullptr, uuid);
    if (!element) return;
    // Set before the group test, so that a material group without items still answers with its own
    // uuid.
    out = uuid;
    if (!IsGroupOfType(element, u"material")) return;
    ZTCatalogElementList items;
    CollectItems(items, element);
    if (!items.empty()) GetElementUuid(out, items.front());
}

void ZTCatalogData::GetFacePartsGroupUuid(ZTString& out, const Q4TCatalogElement* element) const {
    out.Clear();
    try {
        // The first test has to come first: it proves element non-null before its parent is read.
        if (IsGroupOfType(element, u"facepreset") && IsGroupOfType(element->parent, u"faceparts"))
            GetElementUuid(out, element->parent);
    } catch (...) {
    }
}

// Kinds 0 to 4 each name one reference list, 5 means all of them, and another value changes
// nothing. A null element stands for the catalog. The lists are changed in memory; nothing is
// saved here.
void ZTCatalogData::RemoveDanglingFileReferences(Q4TCatalogElement* element, int32_t kind) {
    try {
        Q4TCatalogArchive* archive = documents.GetArchive();
        if (!element) element = archive ? archive->FindChildByTag(ZTString("catalog")) : nullptr;
        if (!element) return;
        const bool all = kind == 5;
        for (int32_t k = 0; k < 5; ++k) {
            if (!all && k != kind) continue;
            auto* list = dynamic_cast<Q4TCatalogFileID*>(element->FindChildByTag(ZTString(kFileRefTags[k])));
            // A missing list ends the work when it was the one asked for, but with kind 5 the
            // remaining lists still need their turn.
            if (!list) {
                if (!all) return;
                continue;
            }
            const Q4TCatalogFiles* files = FindFilesTable(archive);
            // Without a files table no id can be judged, so the references are kept instead of all
            // being dropped.
            if (!files) return;
            auto& refs = list->fileRefs;
            // The kept ids close up in their old order and the tail is cut off: with a and c in
            // the table, the list a, b, c becomes a, c.
            refs.erase(std::remove_if(refs.begin(), refs.end(),
                                      [&](const ZTString& id) { return files->entries.count(id) == 0; }),
                       refs.end());
        }
    } catch (...) {
    }
}

} // namespace Zantor
