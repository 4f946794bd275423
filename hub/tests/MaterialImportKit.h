#pragma once
// The set-up of the import tests: a material library on the test's data root (material folder, catalog, folder
// tags), the layer kinds and material utilities, the framework's strings, the test file plug-in copied below the
// program folder with a script per copy, and readers of what an import wrote: packages, catalog rows through the
// sqlite3 tool, pictures through Pillow, catalog documents through xmllint.
#include <gtest/gtest.h>
#include <unistd.h>

// The library's test kits name their fixture folder; these tests read none of it.
#ifndef QV_LIBRARY_TESTS_DIR
#define QV_LIBRARY_TESTS_DIR "framework/library/tests"
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "hub/import/RDMaterialConvert.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/ConversionKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/LibraryChecker.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"

namespace importtest {

using namespace Zantor;
using namespace Zantor::Rhodane;
namespace fs = std::filesystem;

inline int32_t English() { return 3; }

using browsertest::U;
using browsertest::Z;

inline RDConstStringListPtr Texts(std::initializer_list<const char*> texts) {
    auto list = std::make_shared<RDConstStringList>();
    for (const char* t : texts) list->push_back(std::make_shared<const ZTString>(Z(t)));
    return list;
}

class MaterialImportTest : public materialpackage::MaterialPackageTest {
protected:
    void SetUp() override {
        MaterialPackageTest::SetUp();
        SetCurrentCatalogVersion(ZTString("2.0.8"));
        w32c::clock::EnableTestClock();
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        fs::create_directories(root + "/mdb");
        catalog = root + "/mdb/CatalogMaterial.cmdb";
        manager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"),
                                                      Win(common), Win(material));
        manager->Initialize();
        SetResourceLanguage(&English);
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        kinds_.emplace();
        plugIns_.emplace();
        plugIns = plugIns_->Folder();
        source = root + "/Earlier";
        fs::create_directories(source);
    }
    void TearDown() override {
        plugIns_.reset();
        kinds_.reset();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        manager.reset();
        const testkit::LibraryPlaces store{catalog, Win(material), Win(common), std::string(), ZTString()};
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckLibrary(store), "\n  "), "")
            << "the library store the import left is not whole";
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        w32c::clock::DisableTestClock();
        SetCurrentCatalogVersion(ZTString("1.0.0"));
        MaterialPackageTest::TearDown();
    }

    void PlugIn(const std::string& name, const std::string& extension, const std::vector<std::string>& script) {
        plugIns_->Add(name, extension, script);
    }
    void StartPlugIns() { plugIns_->Start(); }
    std::string Selectors(const std::string& name) const { return plugIns_->Selectors(name); }

    // Runs Python with the lines; its printed lines.
    static std::vector<std::string> Python(const std::string& script, const std::vector<std::string>& lines) {
        return testkit::RunPython(script, lines);
    }
    // A PNG of w x h in one colour (r, g, b, a) written by Pillow.
    static void Picture(const std::string& path, int w, int h, int r = 200, int g = 30, int b = 60, int a = 255) {
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_EQ(Python("import sys\nfrom PIL import Image\np, w, h, r, g, b, a = sys.stdin.read().split()\n"
                         "im = Image.new('RGBA', (int(w), int(h)), (int(r), int(g), int(b), int(a)))\n"
                         "(im.convert('RGB') if p.lower().endswith(('.jpg', '.bmp')) else im).save(p)\nprint('ok')\n",
                         {path + " " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(r) + " " +
                          std::to_string(g) + " " + std::to_string(b) + " " + std::to_string(a)}),
                  std::vector<std::string>{"ok"});
    }

    // The package folders below the material folder (two drawn levels, then the uuid), sorted.
    std::vector<std::string> Packages() const { return PackageFolders(material); }
    // Every file below a folder, relative, sorted.
    static std::vector<std::string> FilesBelow(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string Rows(const std::string& sql) const { return testkit::Sqlite3(catalog, sql); }

    std::optional<ConversionKinds> kinds_;
    std::optional<TestFilePlugIns> plugIns_;
    std::string catalog;
    std::string plugIns;
    std::string source;
    std::shared_ptr<ZTMaterialManager> manager;
};

} // namespace importtest
