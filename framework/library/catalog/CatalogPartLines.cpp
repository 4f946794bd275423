// The comma-separated lines the information pages list the groups and items of a model package with,
// and the check that every file an element's subtree references is in the package folder.
#include <memory>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"

namespace Zantor {

namespace {

// A reference without a record, a record without a path and a path out of the package name no file of
// it: each is a file missing.
EFilePresence ReferencePresence(const ZTCatalogData& data, const Q4TCatalogElement* element) {
    // A null element stands for the whole catalog; CannotTell is left for data without a catalog
    // element.
    if (!element) element = data.GetCatalogElement();
    if (!element) return EFilePresence::CannotTell;
    std::vector<ZTString> ids;
    CollectNamedIds(ids, element);
    const Q4TCatalogFiles* files = FindFilesTable(data.documents.GetArchive());
    // Without a files table no reference can be looked up, so only an element that names no id
    // still passes as AllPresent.
    if (!files) return ids.empty() ? EFilePresence::AllPresent : EFilePresence::SomeMissing;
    for (const ZTString& id : ids) {
        const auto found = files->entries.find(id);
        // The emptiness test has to come before front() below. Only a record's first path is
        // checked.
        if (found == files->entries.end() || found->second.paths.empty()) return EFilePresence::SomeMissing;
        ZTString resolved;
        try {
            ResolveRelativePathInside(resolved, found->second.paths.front(), data.packageFolder);
            if (!IsPackageFileThere(resolved, data.packageFolder)) return EFilePresence::SomeMissing;
        } catch (const ZTFileException&) {
            return EFilePresence::SomeMissing;
        }
    }
    return EFilePresence::AllPresent;
}

// Group types whose lines carry no identifier in the long form.
bool IsUnnamedGroupType(const ZTString& type) {
    for (std::u16string_view t : {u"faceparts", u"character", u"character_v2", u"character_v3", u"character_v4",
                                  u"room", u"room_v2", u"room_v3", u"room_v4", u"smallobject", u"smallobject_v3",
                                  u"smallobject_v4"})
        if (type.GetView() == t) return true;
    return false;
}

const char* Flag(bool on) { return on ? "1" : "0"; }

// The thumbnail fields, each followed by a comma; false when the references cannot be collected.
bool AppendThumbnails(ZTString& out, const ZTCatalogData& data, const Q4TCatalogElement* element,
                      const ZTString& contentId) {
    auto paths = std::make_shared<ZTStringList>();
    auto ids = std::make_shared<ZTStringList>();
    // A return of 0 means failure here, not an empty list; an element without thumbnails goes on
    // to the placeholder at the end.
    if (data.CollectFileRefs(paths, element, 1) == 0 || data.CollectFileRefIds(ids, element, 1) == 0) return false;
    ZTString installed;
    GetNamedString(CommonInstallFolder.Get(), installed);
    if (!IsEmpty(installed)) {
        ZTString parent, name, packageName;
        GetParentPath(parent, data.packageFolder);
        GetFileName(name, parent);
        GetFileName(packageName, data.packageFolder);
        // Rebuilds the package's place under the install folder from its last two path parts: a
        // package folder ending in A/B becomes installed/A/B.
        AppendPath(installed, name);
        AppendPath(installed, packageName);
    }
    for (size_t i = 0; i < paths->size(); ++i) {
        const ZTString relative = (*paths)[i] ? *(*paths)[i] : ZTString();
        ZTString resolved;
        ResolveRelativePathInside(resolved, relative, data.packageFolder);
        // The package's own file comes first; the installed copy is tried only when that file is
        // absent.
        if (!PathExists(resolved) && !IsEmpty(installed)) {
            ZTString copy;
            ResolveRelativePathInside(copy, relative, installed);
            if (PathExists(copy)) resolved = copy;
        }
        if (PathExists(resolved)) {
            ZTString slashed;
            BackslashesToSlashes(slashed, resolved);
            out.Append(ZTString("file://"));
            out.Append(slashed);
        } else {
            const ZTString id = i < ids->size() && (*ids)[i] ? *(*ids)[i] : ZTString();
            ZTString address;
            // Without a file on disk the field becomes an address made from the content id and the
            // file id at the same index. The first thumbnail uses template 0, later ones template
            // 1.
            ZTString::Format(address, GetCatalogThumbnailTemplate(i == 0 ? 0 : 1), contentId, id);
            out.Append(address);
        }
        out.Append(ZTString(","));
    }
    // Pads to two fields so that the columns after them stay in place: two paths give "x,y,", one
    // gives "x,," and none gives "img,,". MakePartLine writes ",," for the same two columns when
    // the line is not top level.
    if (paths->size() == 1) out.Append(ZTString(","));
    if (paths->empty()) out.Append(ZTString("img,,"));
    return true;
}

} // namespace

EFilePresence ZTCatalogData::FilePresence(const Q4TCatalogElement* element) const {
    return ReferencePresence(*this, element);
}

bool ZTCatalogData::HasMissingFile(const Q4TCatalogElement* element) const {
    // CannotTell counts as missing too, so data without a catalog element reports a missing file.
    return FilePresence(element) != EFilePresence::AllPresent;
}

bool ZTCatalogData::HasMissingFile(const ZTString& uuid) const {
    // A uuid that finds no element also arrives as null, and the answer is then about the whole
    // catalog.
    return HasMissingFile(IsEmpty(uuid) ? nullptr : FindElement(nullptr, uuid));
}

bool ZTCatalogData::HasMissingFileBySerial(const ZTString& serial) const {
    return HasMissingFile(IsEmpty(serial) ? nullptr : FindElementBySerial(nullptr, serial));
}

// Builds one line for a group or item. An item below top level with row 3, all files there, not
// required, no editMark, version 2 and state 1 gives "Name",,,U,3,1,0,0,2,1, where U is its uuid,
// or its serial with serialIds.
bool ZTCatalogData::MakePartLine(ZTString& line, const Q4TCatalogElement* element, const ZTString& contentId,
                                 const ZTString& rowId, bool topLevel, bool withServerState, bool serialIds,
                                 bool editMark, bool featurePoint) const {
    try {
        const bool group = HasTag(element, u"group");
        if (!group && !HasTag(element, u"item")) return false;
        const auto* entry = dynamic_cast<const Q4TCatalogEntry*>(element);
        if (!entry) return false;
        const ZTString& key = serialIds ? entry->serial : entry->uuid;
        ZTString identifier = key;
        // Only the text is cleared; its comma is still written, so later fields keep their
        // position.
        if (group && !withServerState && IsUnnamedGroupType(entry->type)) identifier.Clear();
        ZTString version = entry->ver;
        // One item without a version is enough to blank the version of the whole group.
        if (group && featurePoint) {
            ZTCatalogElementList items;
            CollectItems(items, const_cast<Q4TCatalogElement*>(element));
            for (const Q4TCatalogElement* i : items) {
                const auto* item = dynamic_cast<const Q4TCatalogEntry*>(i);
                if (item && IsEmpty(item->ver)) {
                    version.Clear();
                    break;
                }
            }
        }
        ZTString state;
        // Packages in either material install folder get state 0 without their upload state being
        // asked for.
        if (IsInMaterialInstallFolder(packageFolder) || IsInMaterialInstall2Folder(packageFolder)) {
            state = ZTString("0");
        } else {
            const int32_t upload = GetUploadState(element);
            if (upload == 1 || upload == 2 || upload == 4) {
                state = ZTString(std::to_string(upload).c_str());
            } else if (group) {
                // Reached when the group's own state is not 1, 2 or 4. The order decides: if both
                // 4 and 1 hold, the line shows 4, since the first match ends the loop.
                for (int32_t kind : {2, 4, 1}) {
                    if (IsInUploadState(element, kind)) {
                        state = ZTString(std::to_string(kind).c_str());
                        break;
                    }
                }
            }
        }
        ZTString thumbnails;
        if (!topLevel) thumbnails = ZTString(",,");
        else if (!AppendThumbnails(thumbnails, *this, element, contentId)) return false;

        ZTString made("\"");
        made.Append(entry->name);
        made.Append(ZTString("\","));
        made.Append(thumbnails);
        made.Append(identifier);
        made.Append(ZTString(","));
        if (withServerState) {
            made.Append(ZTString(Flag(!IsEmpty(entry->ServerId()))));
            made.Append(ZTString(","));
            // The two types exclude each other, so this field holds 1, 2 or nothing, and its comma
            // follows in each case.
            if (group && entry->type.GetView() == u"faceparts") made.Append(ZTString("1"));
            if (group && entry->type.GetView() == u"facepreset") made.Append(ZTString("2"));
            made.Append(ZTString(","));
        } else {
            const bool missing = HasMissingFile(element);
            made.Append(rowId);
            // The last flag depends on editMark: with it the element's override value, without it
            // the inverse of the first flag.
            for (const char* field : {Flag(!missing), Flag(entry->required != 0),
                                      editMark ? Flag(entry->overrideValue != 0) : Flag(missing)}) {
                made.Append(ZTString(","));
                made.Append(ZTString(field));
            }
            made.Append(ZTString(","));
        }
        made.Append(version);
        // An empty state drops its comma as well, so such a line ends with the version and is one
        // field shorter.
        if (!IsEmpty(state)) {
            made.Append(ZTString(","));
            made.Append(state);
        }
        // The caller's line is assigned only once everything is built, so each return of false
        // before this leaves it unchanged.
        line = made;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
