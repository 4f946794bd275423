#pragma once
// Shared pieces of the package-folder tests: a package folder under drive C: of the test's data root, the
// material folder keys, and catalogs built in memory with files and references.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tests/CatalogTestKit.h"
#include "framework/library/tests/ZipTestKit.h"
#include "testkit/CatalogReferenceShapes.h"
#include "testkit/CheckerFindings.h"
#include "testkit/CloudRecordChecker.h"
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

// The package an install left at folder, from a catalog holding a reference of a shape: every file its
// catalog names inside it is there, and the install marked it downloaded whole only when that is all.
inline void ExpectInstalledWholeOnlyWhenNamedIsThere(const std::string& folder, bool namesFileThere) {
    ZTCatalogData installed;
    const ZTString f = ziptest::Win(folder);
    ASSERT_EQ(installed.Open(&f, 0, ZTString()), 1);
    EXPECT_EQ(NamedFilesAbsentIn(installed), "");
    const bool whole = installed.FilePresence(nullptr) == EFilePresence::AllPresent;
    EXPECT_EQ(whole, namesFileThere) << "what the catalog names is there: " << whole;
    EXPECT_NE(HasStatusMarker(f, ZTStatusMarker::kDownloadNotYet), whole)
        << "the install's answer of whether the download is whole";
}

class PackageTest : public catalogtest::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        root = ziptest::Root();
        package = root + "/pkg";
        fs::create_directories(package);
        data.packageFolder = Win(package);
        RegisterFolders(root + "/Material/Install", root + "/Material/Install2", root + "/Common/Install");
    }

    void TearDown() override {
        // Whatever a test left in its package folder is whole, unless it says by name why it may not be.
        if (m_notWhole.empty() && (Exists(package + "/catalog.xml") || Exists(package + "/catalog.zip"))) {
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(Win(package)), "\n  "), "")
                << "the package catalog the test left is not whole";
        }
        if (m_cloudNotWhole.empty() && Exists(package + "/files.xml")) {
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckCloudRecord(Win(package)), "\n  "), "")
                << "the package's cloud record the test left is not whole";
        }
        // Process-wide settings back to those of a program that never started the library.
        InitializeCatalogLibrary(ZTString(), ZTString());
        SetCurrentCatalogVersion(ZTString("1.0.0"));
        CatalogTest::TearDown();
    }

    // The Windows form of a Unix path.
    static ZTString Win(const std::string& unixPath) { return ziptest::Win(unixPath); }
    static void Write(const std::string& path, const std::string& bytes) { ziptest::WriteFile(path, bytes); }
    static std::string Read(const std::string& path) { return ziptest::ReadFile(path); }
    static bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

    static void RegisterFolders(const std::string& install, const std::string& install2, const std::string& common) {
        SetNamedString(MaterialInstallFolder.Get(), install.empty() ? ZTString() : Win(install));
        SetNamedString(MaterialInstall2Folder.Get(), install2.empty() ? ZTString() : Win(install2));
        SetNamedString(CommonInstallFolder.Get(), common.empty() ? ZTString() : Win(common));
    }

    // A bound catalog of typeCode in the package folder.
    void NewCatalog(int32_t typeCode = 0) {
        ASSERT_TRUE(data.CreateCatalog(data.packageFolder, ZTString("cat-uuid"), typeCode, ZTString("Cat"),
                                       ZTString("2.0.2")));
    }

    Q4TCatalogFiles* Files() { return FilesTableOf(data); }
    void AddFile(const char* id, const char* path) { AddFileRecord(data, id, path); }
    static void AddRefs(Q4TCatalogElement* element, int kind, std::initializer_list<const char*> ids) {
        AddFileRefIds(element, kind, ids);
    }

    // Gives element a data reference of shape; other is an element whose data record otherId names a file of the
    // package. The rows that need files write them: "outside.dat" beside the package, "shared.dat" in it.
    void AddShapedRef(Q4TCatalogElement* element, testkit::EReferenceShape shape, Q4TCatalogElement* other,
                      const char* otherId) {
        packagetest::AddShapedRef(data, element, shape, other, otherId, root, package);
    }

    static std::string NamedFilesAbsent(const ZTCatalogData& catalog) { return NamedFilesAbsentIn(catalog); }

    static Q4TCatalogEntry* Named(Q4TCatalogEntry* e, const char* uuid) {
        e->uuid = U16(uuid);
        return e;
    }

    // The catalog a test leaves is not checked, for the reason given.
    void LeaveCatalogNotWhole(const char* why) { m_notWhole = why; }
    void LeaveCloudRecordNotWhole(const char* why) { m_cloudNotWhole = why; }

    std::string root, package;
    ZTCatalogData data;

private:
    std::string m_notWhole, m_cloudNotWhole;
};

} // namespace packagetest
