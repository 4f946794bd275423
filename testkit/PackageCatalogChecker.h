#pragma once
// The invariants of a package folder's catalog, read from the folder as it lies on disk (never from the
// memory of whoever wrote it): every file reference of an element names a record, every record has a path
// and every path stays inside the package, no two records name one place, the info document names only
// elements of the catalog, and the missing-file check counts an element incomplete exactly when one of the
// files it or an element below it references is not there (or names no record, or is a folder or behind a link).
// Answers what is not whole, each finding with its place (an element's by tag and uuid, its position in the
// document after the finding); an empty list is a whole catalog.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"

#include "testkit/CheckerTally.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace testkit {

namespace catalogcheck {

inline std::string Utf8(const Zantor::ZTString& s) {
    Zantor::ZTData d;
    Zantor::StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

// The components of a stored package-relative path below the package folder, or false when it leaves it
// (absolute, a drive, a ".." component) or names the folder itself.
inline bool InsideComponents(const std::string& path, std::vector<std::string>& components) {
    components.clear();
    if (path.empty() || path[0] == '\\' || path[0] == '/' || path.find(':') != std::string::npos) return false;
    std::string part;
    auto take = [&]() -> bool {
        if (part == "..") return false;
        if (!part.empty() && part != ".") components.push_back(part);
        part.clear();
        return true;
    };
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!take()) return false;
        } else {
            part += c;
        }
    }
    return take() && !components.empty();
}

// One place as the file system of the stand-in finds it: components compared without case, folded as it
// folds them (accented letters too).
inline std::string PlaceKey(const std::vector<std::string>& components) {
    std::string key;
    for (const std::string& c : components) key += '\\' + w32c::Utf16ToUtf8(w32c::FoldCase(w32c::Utf8ToUtf16(c)));
    return key;
}

// Where e stands in its document, told after a finding: at each level from the root, its tag and which
// element of that tag it is among its parent's children (from 1), so that a uuid spelt twice or not at
// all still leads to the one element.
inline std::string PositionOf(const Zantor::Q4TCatalogElement& e) {
    std::string path;
    for (const Zantor::Q4TCatalogElement* at = &e; at; at = at->parent) {
        std::string step = Utf8(at->tag);
        if (at->parent) {
            size_t index = 1;
            for (const Zantor::Q4TCatalogElement* sibling : at->parent->children) {
                if (sibling == at) break;
                if (sibling && sibling->tag.GetView() == at->tag.GetView()) ++index;
            }
            step += "[" + std::to_string(index) + "]";
        }
        path = path.empty() ? step : step + "/" + path;
    }
    return " (at " + path + ")";
}

struct Walk {
    const Zantor::ZTCatalogData& data;
    const Zantor::Q4TCatalogFiles* files;
    std::vector<std::string>& findings;

    // A path that resolves to no place inside the package (told with its record) finds no file there.
    bool FileThere(const Zantor::ZTString& path) const {
        try {
            Zantor::ZTString resolved;
            Zantor::ResolveRelativePathInside(resolved, path, data.packageFolder);
            return Zantor::IsPackageFileThere(resolved, data.packageFolder);
        } catch (const Zantor::ZTException&) {
            return false;
        }
    }

    static std::string PlaceOf(const Zantor::Q4TCatalogElement& e) {
        const Zantor::ZTString* uuid = e.OwnUuid();
        return Utf8(e.tag) + " \"" + (uuid ? Utf8(*uuid) : std::string()) + "\"";
    }

    // Whether a file that e or an element below it references is absent (a reference naming no record
    // included), telling each dangling reference and each disagreement of the missing-file check.
    bool Incomplete(const Zantor::Q4TCatalogElement& e) {
        bool missing = false;
        for (const Zantor::Q4TCatalogElement* child : e.children) {
            if (!child) continue;
            if (const auto* refs = dynamic_cast<const Zantor::Q4TCatalogFileID*>(child)) {
                for (const Zantor::ZTString& id : refs->fileRefs) {
                    const Zantor::SCatalogFileEntry* record = nullptr;
                    if (files) {
                        const auto found = files->entries.find(id);
                        if (found != files->entries.end()) record = &found->second;
                    }
                    if (!record) {
                        findings.push_back(PlaceOf(e) + " " + Utf8(child->tag) + ": reference \"" + Utf8(id) +
                                           "\" names no record" + PositionOf(*child));
                        missing = true;
                        continue;
                    }
                    // A record without a path is data that cannot be found: absent, not complete.
                    if (record->paths.empty()) {
                        missing = true;
                        continue;
                    }
                    if (!FileThere(record->paths.front())) missing = true;
                }
            } else if (dynamic_cast<const Zantor::Q4TCatalogEntry*>(child)) {
                if (Incomplete(*child)) missing = true;
            }
        }
        if (dynamic_cast<const Zantor::Q4TCatalogEntry*>(&e) && data.HasMissingFile(&e) != missing)
            findings.push_back(PlaceOf(e) + ": the missing-file check calls it " +
                               (missing ? "complete" : "incomplete") + ", its files are " +
                               (missing ? "not all there" : "all there") + PositionOf(e));
        return missing;
    }

    void CollectUuids(const Zantor::Q4TCatalogElement& e, std::set<std::string>& uuids) {
        if (const Zantor::ZTString* uuid = e.OwnUuid()) uuids.insert(Utf8(*uuid));
        for (const Zantor::Q4TCatalogElement* child : e.children)
            if (child) CollectUuids(*child, uuids);
    }
};

// Loads the plain document when there is one, else the zipped one; "" when loaded, else why not.
inline std::string LoadStored(Zantor::Q4TCatalogFile& documents, int32_t kind, const Zantor::ZTString& folder,
                              const char* plain, const char* zipped, bool mustExist) {
    Zantor::ZTString plainPath = folder, zippedPath = folder;
    Zantor::AppendPath(plainPath, Zantor::ZTString(plain));
    Zantor::AppendPath(zippedPath, Zantor::ZTString(zipped));
    if (Zantor::PathExists(plainPath))
        return documents.Load(kind, plainPath, Zantor::ZTString(), false) ? "" : std::string(plain) + " does not read";
    if (Zantor::PathExists(zippedPath))
        return documents.Load(kind, zippedPath, Zantor::ZTString(), true) ? "" : std::string(zipped) + " does not read";
    return mustExist ? std::string("neither ") + plain + " nor " + zipped + " is there" : "";
}

} // namespace catalogcheck

// What is not whole in the catalog of the package folder (a path in the stand-in's Windows form).
inline std::vector<std::string> PackageCatalogFindings(const Zantor::ZTString& packageFolder) {
    using namespace Zantor;
    std::vector<std::string> findings;
    ZTCatalogData data;
    data.packageFolder = packageFolder;
    const std::string archiveRead =
        catalogcheck::LoadStored(data.documents, Q4TCatalogFile::kArchive, packageFolder, "catalog.xml", "catalog.zip", true);
    if (!archiveRead.empty()) return {"package: " + archiveRead};
    const std::string infoRead =
        catalogcheck::LoadStored(data.documents, Q4TCatalogFile::kInfoList, packageFolder, "info.xml", "info.zip", false);
    if (!infoRead.empty()) findings.push_back("package: " + infoRead);

    const Q4TCatalogArchive* archive = data.documents.GetArchive();
    const Q4TCatalogElement* catalog = archive ? archive->FindChildByTag(ZTString("catalog")) : nullptr;
    if (!catalog) {
        findings.push_back("archive: no catalog element");
        return findings;
    }
    const auto* files = dynamic_cast<const Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files")));

    std::map<std::string, std::string> places;
    if (files) {
        for (const auto& [id, entry] : files->entries) {
            const std::string place = "record \"" + catalogcheck::Utf8(id) + "\"";
            if (entry.paths.empty()) findings.push_back(place + ": no path");
            for (const ZTString& path : entry.paths) {
                std::vector<std::string> components;
                const std::string text = catalogcheck::Utf8(path);
                if (!catalogcheck::InsideComponents(text, components)) {
                    findings.push_back(place + ": path \"" + text + "\" is not inside the package");
                    continue;
                }
                const auto [at, fresh] = places.emplace(catalogcheck::PlaceKey(components), catalogcheck::Utf8(id));
                if (!fresh && at->second != catalogcheck::Utf8(id))
                    findings.push_back(place + ": path \"" + text + "\" is the place of record \"" + at->second + "\" too");
            }
        }
    }

    catalogcheck::Walk walk{data, files, findings};
    walk.Incomplete(*catalog);

    if (const Q4TCatalogInfoList* infos = data.documents.GetInfoList()) {
        std::set<std::string> uuids;
        walk.CollectUuids(*catalog, uuids);
        for (const Q4TCatalogElement* child : infos->children)
            if (const auto* info = dynamic_cast<const Q4TCatalogInfo*>(child))
                if (!uuids.count(catalogcheck::Utf8(info->uuid)))
                    findings.push_back("info \"" + catalogcheck::Utf8(info->uuid) + "\": names no element of the catalog" +
                                       catalogcheck::PositionOf(*info));
    }
    return findings;
}

inline std::vector<std::string> CheckPackageCatalog(const Zantor::ZTString& packageFolder) {
    return Tallied("package catalog", PackageCatalogFindings(packageFolder));
}

// A finding without the position told after it: the same fault of a catalog whose elements moved up or down.
inline std::string FindingWithoutPosition(const std::string& finding) {
    const size_t at = finding.rfind(" (at ");
    return at != std::string::npos && finding.back() == ')' ? finding.substr(0, at) : finding;
}

} // namespace testkit
