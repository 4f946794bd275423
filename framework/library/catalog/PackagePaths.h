#pragma once
// Small helpers the package-folder code shares: joined names, links, element tags.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "win32compat/Windows.h"

namespace Zantor {

// The tags of the reference lists by kind number (5 stands for all of them, in this order).
inline constexpr const char* kFileRefTags[5] = {"data", "thumbnail", "description", "metadata", "zeldata"};

inline ZTString JoinedPath(const ZTString& folder, std::initializer_list<const char*> names) {
    ZTString path = folder;
    for (const char* name : names) AppendPath(path, ZTString(name));
    return path;
}

// folder joined with a name that catalog data gave (a uuid); a name that leads out of the folder, or names
// the folder itself (whose own files would be taken for a member's), throws ZTFileException 2.
inline ZTString JoinInside(const ZTString& folder, const ZTString& name) {
    ZTString relative(".\\"), out;
    relative.Append(name);
    ResolveRelativePathInside(out, relative, folder);
    if (!IsPathTextInside(out, folder)) throw ZTFileException(2, __FILE__, __LINE__, "names no folder below", name);
    return out;
}

// No component from below base down to path is a link, the walk going by the path's text: a component
// that does not exist yet passes, an existing link anywhere on the way does not. False for a path that is
// not below base as text.
inline bool PassesNoLinkBelow(const ZTString& path, const ZTString& base) {
    if (!IsPathTextInside(path, base)) return false;
    ZTString at = path;
    while (!IsSamePathText(at, base)) {
        if (IsLinkPath(at)) return false;
        ZTString parent;
        GetParentPath(parent, at);
        if (IsEmpty(parent) || IsSamePathText(parent, at)) return false;
        at = parent;
    }
    return true;
}
// A file of the package stands at resolved (a path below package): neither a folder nor reached through a
// link, which no copy or archive of the package carries. Throws ZTFileException when it cannot be told.
inline bool IsPackageFileThere(const ZTString& resolved, const ZTString& package) {
    if (!PathExists(resolved) || IsLinkPath(resolved) || IsFolder(resolved)) return false;
    // The names below the package compared as names (a separator at the folder's end, a case apart).
    for (ZTString at = resolved; IsPathTextInside(at, package);) {
        if (IsLinkPath(at)) return false;
        ZTString parent;
        GetParentPath(parent, at);
        if (IsEmpty(parent) || IsSamePathText(parent, at)) return false;
        at = parent;
    }
    return true;
}
// The archive's files table; null when there is none.
inline const Q4TCatalogFiles* FindFilesTable(const Q4TCatalogArchive* archive) {
    return archive ? dynamic_cast<const Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files"))) : nullptr;
}

// The ids the reference lists of element's tree name, excluded's tree left out; ids without a record among
// them, as the lists hold them.
inline void CollectNamedIds(std::vector<ZTString>& out, const Q4TCatalogElement* element,
                            const Q4TCatalogElement* excluded = nullptr) {
    if (!element || element == excluded) return;
    if (const auto* list = dynamic_cast<const Q4TCatalogFileID*>(element))
        out.insert(out.end(), list->fileRefs.begin(), list->fileRefs.end());
    for (const Q4TCatalogElement* child : element->children) CollectNamedIds(out, child, excluded);
}

inline bool HasTag(const Q4TCatalogElement* e, std::u16string_view tag) { return e && e->tag.GetView() == tag; }

} // namespace Zantor
