#pragma once
// Catalogs built in memory with files, references and the reference shapes of the test kit's table, and
// what a test checks of a package an install left from one: shared by the package tests and the hub's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/tests/ZipTestKit.h"
#include "testkit/CatalogReferenceShapes.h"
#include "testkit/PackageCatalogChecker.h"

namespace packagetest {

using namespace Zantor;
namespace fs = std::filesystem;

inline ZTString U16(const std::string& utf8) {
    ZTString out;
    UTF8ToString(out, utf8.data(), int32_t(utf8.size()));
    return out;
}

inline std::string U8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

inline ZTSharedStringList List(std::initializer_list<const char*> texts = {}) {
    auto list = std::make_shared<ZTStringList>();
    for (const char* t : texts) list->push_back(t ? std::make_shared<ZTString>(U16(t)) : nullptr);
    return list;
}

inline std::string Joined(const ZTSharedStringList& list) {
    std::string out;
    for (size_t i = 0; i < list->size(); ++i) out += (i ? "|" : "") + ((*list)[i] ? U8(*(*list)[i]) : "null");
    return out;
}

// The files table of the catalog's archive, made when it has none.
inline Q4TCatalogFiles* FilesTableOf(ZTCatalogData& catalog) {
    Q4TCatalogArchive* archive = catalog.documents.GetArchive();
    auto* files = dynamic_cast<Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files")));
    if (!files) {
        files = new Q4TCatalogFiles;
        archive->AddChild(files);
    }
    return files;
}

// A files-table record id -> path (no path when path is null).
inline void AddFileRecord(ZTCatalogData& catalog, const char* id, const char* path) {
    SCatalogFileEntry entry;
    entry.mime = ZTString("application/octet-stream");
    if (path) entry.paths.push_back(U16(path));
    FilesTableOf(catalog)->entries[U16(id)] = entry;
}

// Appends ids to the element's reference list of kind (0 data ... 4 zeldata).
inline void AddFileRefIds(Q4TCatalogElement* element, int kind, std::initializer_list<const char*> ids) {
    static const char* const tags[] = {"data", "thumbnail", "description", "metadata", "zeldata"};
    auto* list = dynamic_cast<Q4TCatalogFileID*>(element->FindChildByTag(ZTString(tags[kind])));
    if (!list) {
        switch (kind) {
        case 0: list = new Q4TCatalogData; break;
        case 1: list = new Q4TCatalogThumbnail; break;
        case 2: list = new Q4TCatalogDescription; break;
        case 3: list = new Q4TCatalogMetaData; break;
        default: list = new Q4TCatalogZelData; break;
        }
        element->AddChild(list);
    }
    for (const char* id : ids) list->fileRefs.push_back(U16(id));
}

// Gives element of the catalog in the folder package (under root) a data reference "shaped" of shape; other
// is an element whose data record otherId names a file of the package. The rows that need files write them:
// "outside.dat" beside the package, "shared.dat" in it.
inline void AddShapedRef(ZTCatalogData& catalog, Q4TCatalogElement* element, testkit::EReferenceShape shape,
                         Q4TCatalogElement* other, const char* otherId, const std::string& root,
                         const std::string& package) {
    using testkit::EReferenceShape;
    switch (shape) {
    case EReferenceShape::NoRecord: break;
    case EReferenceShape::NoPath: AddFileRecord(catalog, "shaped", nullptr); break;
    case EReferenceShape::OutOfPackage:
        AddFileRecord(catalog, "shaped", "..\\outside.dat");
        ziptest::WriteFile(root + "/outside.dat", "o");
        break;
    case EReferenceShape::TwoRecordsOnePlace:
        AddFileRecord(catalog, "shaped", ".\\shared.dat");
        AddFileRecord(catalog, "shaped-other", ".\\shared.dat");
        AddFileRefIds(other, 0, {"shaped-other"});
        ziptest::WriteFile(package + "/shared.dat", "s");
        break;
    case EReferenceShape::AnothersFile:
        FilesTableOf(catalog)->entries[U16("shaped")] = FilesTableOf(catalog)->entries.at(U16(otherId));
        break;
    }
    AddFileRefIds(element, 0, {"shaped"});
}

// AddShapedRef with other's one data reference as the record the rows that need one take.
inline void AddShapedRefBeside(ZTCatalogData& catalog, Q4TCatalogElement* element, testkit::EReferenceShape shape,
                               Q4TCatalogElement* other, const std::string& root, const std::string& package) {
    auto ids = std::make_shared<ZTStringList>();
    ASSERT_EQ(catalog.CollectFileRefIds(ids, other, 0), 1);
    ASSERT_EQ(ids->size(), 1u) << "the other element has one data reference";
    AddShapedRef(catalog, element, shape, other, U8(*ids->front()).c_str(), root, package);
}

// Every reference in the catalog at folder whose record has a path inside it names a file that is there:
// the names of those that do not, empty when all do.
inline std::string NamedFilesAbsentIn(const ZTCatalogData& catalog) {
    std::string absent;
    const Q4TCatalogFiles* files = FindFilesTable(catalog.documents.GetArchive());
    std::function<void(const Q4TCatalogElement*)> walk = [&](const Q4TCatalogElement* e) {
        if (const auto* list = dynamic_cast<const Q4TCatalogFileID*>(e)) {
            for (const ZTString& id : list->fileRefs) {
                if (!files) break;
                const auto found = files->entries.find(id);
                if (found == files->entries.end() || found->second.paths.empty()) continue;
                ZTString file;
                try {
                    ResolveRelativePathInside(file, found->second.paths.front(), catalog.packageFolder);
                } catch (const ZTFileException&) {
                    continue;
                }
                if (!IsExistingFile(file)) absent += U8(id) + " ";
            }
        }
        for (const Q4TCatalogElement* c : e->children)
            if (c) walk(c);
    };
    if (const Q4TCatalogElement* top = catalog.GetCatalogElement()) walk(top);
    return absent;
}

// Nothing named "outside.dat" (the out-of-package row's file) was written anywhere under searched.
inline bool WrittenOutside(const std::string& searched) {
    for (const auto& e : fs::recursive_directory_iterator(searched))
        if (e.path().filename() == "outside.dat") return true;
    return false;
}

// The package an install left at folder, from a catalog holding a reference of a shape: the install marked
// it downloaded whole only when every file its catalog names is there, which is so for the rows whose
// reference names a file of the package.
inline void ExpectInstalledWholeOnlyWhenNamedIsThere(const std::string& folder, bool namesFileThere) {
    ZTCatalogData installed;
    const ZTString f = ziptest::Win(folder);
    ASSERT_EQ(installed.Open(&f, 0, ZTString()), 1);
    const bool whole = installed.FilePresence(nullptr) == EFilePresence::AllPresent;
    EXPECT_EQ(whole, namesFileThere) << "what the catalog names is there: " << whole;
    EXPECT_NE(HasStatusMarker(f, ZTStatusMarker::kDownloadNotYet), whole)
        << "the install's answer of whether the download is whole";
    // The package catalog checker finds the shape as the package brought it, never a missing-file check that
    // disagrees with what lies on disk.
    for (const std::string& finding : testkit::CheckPackageCatalog(f))
        EXPECT_EQ(finding.find("the missing-file check"), std::string::npos) << finding;
}

} // namespace packagetest
