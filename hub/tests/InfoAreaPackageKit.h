#pragma once
// Real packages for the information area's page openers: the hub's configuration store and per-user
// folder tree on the data root (material and document catalogs included), and builders of material and
// document packages with a thumbnail, a main data file and a description archive written by Python's
// tarfile.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "hub/documents/RDDocumentManagerModel.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaTestKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/FolderTagStoreChecker.h"
#include "testkit/LibraryChecker.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Paths.h"

namespace infoareatest {

// The program's own resource packages in place of the tests' stand-ins: every text, picture and width it
// ships, and the default folder tree.
inline void UseProgramResources() {
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    DestroyResourceManager();
    InstallResourceServices();
    ZTResourceManager::Create(browsertest::WinPath(std::string(bin) + "/resource"));
}

inline ZTStringList Texts(std::initializer_list<const char*> texts) {
    ZTStringList out;
    for (const char* t : texts) out.push_back(std::make_shared<ZTString>(Z(t)));
    return out;
}

// The hub's configuration and folder tree on the current data root; undone in reverse on destruction.
class ConfiguredDataRoot {
public:
    ConfiguredDataRoot() {
        sources_ = std::make_unique<settingstest::WithDatabaseSources>();
        ResetUserFolderStateForTests();
        const std::string root = testkit::CurrentPrefix();
        mkdir((root + "/apps").c_str(), 0700);
        mkdir((root + "/apps/Quilvane").c_str(), 0700);
        SetProgramFilePathForTests(browsertest::WinPath(root + "/apps/Quilvane/quilvane.exe"));
        CreatePreferenceManager();
        InitUserFolders(ZTString("QuilvaneData"), ZTString("VANDREL"), 1, 1);
        // The lock folder of an earlier test's data root is not this one's: without it every catalog
        // write of a second test in the process fails.
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        RDMaterialManagerModel::Reset();
        RDDocumentManagerModel::Reset();
        ZTString common, material, catalog, folderTags, documents, documentCatalog, documentTags;
        GetMaterialCatalogPaths(common, material, catalog, folderTags);
        GetDocumentCatalogPaths(documents, documentCatalog, documentTags);
        for (const ZTString* path : {&catalog, &documentCatalog})
            std::filesystem::create_directories(
                std::filesystem::path(w32c::ToUnixPath(path->GetView(), true)).parent_path());
    }
    ~ConfiguredDataRoot() {
        RDMaterialManagerModel::Reset();
        RDDocumentManagerModel::Reset();
        // The library store the test left is whole, unless it says by name why it may not be.
        if (libraryNotWhole_.empty()) {
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckLibrary(LibraryStore()), "\n  "), "")
                << "the library store the test left is not whole";
        }
        if (storesNotWhole_.empty()) {
            for (const std::string& store : FolderTagStores())
                EXPECT_EQ(testkit::JoinedFindings(testkit::CheckFolderTagStore(store), "\n  "), "")
                    << "the folder-tag store the test left is not whole";
        }
        ReleaseProcessLocks();
        DestroyPreferenceManager();
        SetProgramFilePathForTests(ZTString());
        ResetUserFolderStateForTests();
        sources_.reset();
    }
    ConfiguredDataRoot(const ConfiguredDataRoot&) = delete;
    ConfiguredDataRoot& operator=(const ConfiguredDataRoot&) = delete;

    // A named folder of the tree, as a Unix path.
    static std::string Folder(const ZTIdentifier& id) {
        ZTString folder;
        GetNamedString(id.Get(), folder);
        return w32c::ToUnixPath(folder.GetView(), true);
    }

    // The catalogs and folders the data root's library keeps.
    static testkit::LibraryPlaces LibraryStore() {
        ZTString common, material, catalog, folderTags, documents, documentCatalog, documentTags;
        GetMaterialCatalogPaths(common, material, catalog, folderTags);
        GetDocumentCatalogPaths(documents, documentCatalog, documentTags);
        return {w32c::ToUnixPath(catalog.GetView(), false), material, common,
                w32c::ToUnixPath(documentCatalog.GetView(), false), documents};
    }
    // The folder-tag stores of both sides, as host paths.
    static std::vector<std::string> FolderTagStores() {
        ZTString common, material, catalog, folderTags, documents, documentCatalog, documentTags;
        GetMaterialCatalogPaths(common, material, catalog, folderTags);
        GetDocumentCatalogPaths(documents, documentCatalog, documentTags);
        return {w32c::ToUnixPath(folderTags.GetView(), false), w32c::ToUnixPath(documentTags.GetView(), false)};
    }
    // The library store the test leaves is not checked, for the reason given.
    void LeaveLibraryNotWhole(const char* why) { libraryNotWhole_ = why; testkit::NoteLeftNotWhole(why); }
    // The folder-tag stores the test leaves are not checked, for the reason given.
    void LeaveFolderTagStoresNotWhole(const char* why) { storesNotWhole_ = why; testkit::NoteLeftNotWhole(why); }

private:
    std::unique_ptr<settingstest::WithDatabaseSources> sources_;
    std::string libraryNotWhole_, storesNotWhole_;
};

// What a package is made of.
struct SPackageSpec {
    std::string uuid = "pkg-uuid";
    std::string name = "Package";
    int32_t typeCode = 0;  // 0 material, 1 catalog of catalogs, 2 document
    std::string groupType = "image";
    std::string itemType = "image";
    std::string groupUuid = "g-pkg";
    std::string itemUuid = "it-pkg";
    bool groupWithInfo = true;
    bool thumbnail = true;
    bool secondThumbnail = false;
    // The text of the description's "index.html"; none without it.
    std::string description;
    bool dataFile = false;
};

// The package on disk, saved, with a 64 x 32 PNG thumbnail on the item (and the group).
inline void MakePackage(const std::string& dir, const SPackageSpec& spec) {
    std::filesystem::create_directories(dir);
    auto picture = ZTVOffscreen::Create();
    picture->InitColor(64, 32, 1);
    ASSERT_TRUE(WriteImageFile(browsertest::WinPath(dir + "/thumb.png"), picture, 33, 1, 72.0, false));
    if (spec.secondThumbnail) browsertest::WriteText(dir + "/movie.gif", "GIF89a");
    if (spec.dataFile) browsertest::WriteText(dir + "/page.qvd", "pages");
    if (!spec.description.empty()) {
        const auto lines = testkit::RunPython(
            "import io, sys, tarfile\n"
            "path, text = sys.stdin.readline().rstrip('\\n'), sys.stdin.readline().rstrip('\\n')\n"
            "with tarfile.open(path, 'w', format=tarfile.USTAR_FORMAT) as t:\n"
            "    data = text.encode('utf-8')\n"
            "    info = tarfile.TarInfo('index.html'); info.size = len(data)\n"
            "    t.addfile(info, io.BytesIO(data))\n"
            "print('ok')\n",
            {dir + "/description.tar", spec.description});
        ASSERT_EQ(lines, std::vector<std::string>{"ok"});
    }
    ZTCatalogData d;
    ASSERT_TRUE(d.CreateCatalog(browsertest::WinPath(dir), Z(spec.uuid), spec.typeCode, Z(spec.name), Z("1.0.0")));
    // The info made for an element's drawn uuid follows it to the uuid the spec gives.
    const auto renamed = [&d](ZTString& uuid, const std::string& given) {
        if (auto* infos = d.documents.GetInfoList())
            if (auto* info = infos->FindInfo(uuid)) info->uuid = Z(given);
        uuid = Z(given);
    };
    auto* group = d.AddGroup(nullptr, Z(spec.name), Z(spec.groupType), spec.groupWithInfo);
    renamed(group->uuid, spec.groupUuid);
    auto* item = d.AddItem(group, Z(spec.name), Z(spec.itemType), true);
    renamed(item->uuid, spec.itemUuid);
    auto list = [](std::initializer_list<const char*> paths) { return std::make_shared<ZTStringList>(Texts(paths)); };
    if (spec.dataFile) {
        ASSERT_EQ(d.AddFileRefs(item, 0, list({".\\page.qvd"}), 0), 1);
    }
    const auto thumbnails = spec.secondThumbnail ? list({".\\thumb.png", ".\\movie.gif"}) : list({".\\thumb.png"});
    for (Q4TCatalogElement* element : {static_cast<Q4TCatalogElement*>(group), static_cast<Q4TCatalogElement*>(item)}) {
        if (spec.thumbnail) {
            ASSERT_EQ(d.AddFileRefs(element, 1, thumbnails, 0), 1);
        }
        if (!spec.description.empty()) {
            ASSERT_EQ(d.AddFileRefs(element, 2, list({".\\description.tar"}), 0), 1);
        }
    }
    if (spec.thumbnail && spec.typeCode == 1) {
        ASSERT_EQ(d.AddFileRefs(d.GetCatalogElement(), 1, list({".\\thumb.png"}), 0), 1);
    }
    ASSERT_TRUE(d.Save());
}

// A document package of one item whose data file is "page.qvd", its folder file naming documentFolder,
// registered in the document catalog as an ordinary entry; kind, when given, becomes its content kind.
inline void AddDocumentPackage(const std::shared_ptr<ZTDocumentManager>& manager, const std::string& dir,
                               const std::string& name, const ZTString& documentFolder, const std::string& kind = "") {
    ASSERT_TRUE(manager);
    SPackageSpec spec;
    spec.uuid = name;
    spec.name = name;
    spec.typeCode = 2;
    spec.groupType = "document";
    spec.itemType = "page";
    spec.groupUuid = "g-" + name;
    spec.itemUuid = "it-" + name;
    spec.groupWithInfo = false;
    spec.dataFile = true;
    MakePackage(dir, spec);
    WriteDocumentFolderFile(browsertest::WinPath(dir), documentFolder);
    ZTCatalogData data;
    ZTString folder = browsertest::WinPath(dir);
    ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
    SCatalogInfo info;
    ASSERT_TRUE(InitCatalogInfo(info));
    ASSERT_TRUE(data.ReadCatalogInfo(info, ZTString()));
    if (!kind.empty()) {
        info.type = std::make_shared<ZTString>(Z(kind));
        ASSERT_TRUE(data.WriteCatalogInfo(info, ZTString()));
        ASSERT_TRUE(data.Save());
    }
    ZTString dataPath;
    data.GetMainDataPath(dataPath);
    ASSERT_TRUE(manager->AddDocument(folder, dataPath, info, true, 1, false, true, true, false, false)) << name;
}

// The registered document of the catalog uuid, from its catalog row; its row's id in recordId.
inline std::shared_ptr<ZTDocumentModel> RegisteredDocument(const std::shared_ptr<ZTDocumentManager>& manager,
                                                           const std::string& name, int32_t* recordId = nullptr) {
    const ZTString uuid = Z(name);
    ZTDocumentSetAttribute attribute;
    attribute.SetCatalogUuid(&uuid);
    attribute.SetAlias(1);
    ZTDocumentEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    ZTDocumentModifier record;
    EXPECT_EQ(enumerator.Next(record, true), 1) << name;
    if (recordId) *recordId = record.GetElementId();
    return manager->MakeModel(record, false);
}

// The package's catalog opened as the work context of the controller.
inline void WorkOn(RDInfoAreaController& c, const std::string& dir, const std::string& member) {
    c.workPath = browsertest::WinPath(dir);
    c.workUuid = Z(member);
    c.workCatalog = std::make_shared<ZTCatalogData>();
    ZTString folder = c.workPath;
    ASSERT_EQ(c.workCatalog->Open(&folder, 1, ZTString()), 1);
    ASSERT_TRUE(c.workCatalog->NumberElements());
}

// The family's registry with this process alone in it, and the job-host flag, as the hub's start sets them.
struct SHubAlone {
    SHubAlone() {
        ForgetInterProcessFolderForTests();
        PrepareInterProcessFolder(ZTString(hubwebviewtest::ConfigStore::kFamilyFolder));
        CreateProcessWindowRegistry(ZTString(hubwebviewtest::ConfigStore::kHubClass));
        SetJobHostProcess(1);
    }
    ~SHubAlone() {
        SetJobHostProcess(0);
        DestroyProcessWindowRegistry();
        ShutdownInterProcess();
        ForgetInterProcessFolderForTests();
    }
};

} // namespace infoareatest
