#pragma once
// What a conversion of the earlier products' materials needs around it in a test, whichever material manager it
// writes into: the layer kinds and material utilities with the plug-in tables filled from them, copies of the
// scripted test file plug-in below the program folder, an independent struct writer of the earlier products'
// source files, and readers of what was written: the package folders and the catalog's material rows (through
// the sqlite3 tool).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/items/ZTFilePlugInManager.h"
#include "framework/document/material/ZTLayerMaterialUtility.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/ScriptedFilePlugIn.h"
#include "testkit/SqliteTool.h"

namespace importtest {

// The kinds a converted canvas is written with; made after the resource manager, undone in reverse.
class ConversionKinds {
public:
    ConversionKinds() {
        using namespace Zantor;
        ZTProjectParameterManager::CreateGlobal();
        RegisterCommonParameterFactory(0);
        RegisterMonochromeFillLayerUtility();
        RegisterFilterLayerUtility(0);
        RegisterSelectAreaLayerUtility();
        RegisterMaskLayerUtility(0);
        RegisterResizableLayerUtility();
        RegisterRulerLayerUtility();
        CreateMaterialParameterManager();
        RegisterLayerMaterialUtility();
        RegisterFileMaterialUtility();
        // The plug-in tables are made once a process; the kinds registered here fill their entries.
        BuildLayerFunctionsForPlugIn(*GetLayerFunctionsForPlugIn());
        BuildCanvasFunctionsForPlugIn(*GetCanvasFunctionsForPlugIn());
    }
    ~ConversionKinds() {
        Zantor::DeleteMaterialParameterManager();
        Zantor::ZTProjectParameterManager::DestroyGlobal();
    }
    ConversionKinds(const ConversionKinds&) = delete;
    ConversionKinds& operator=(const ConversionKinds&) = delete;
};

// Copies of the test file plug-in in a folder of their own below the program folder, each with its script; the
// plug-in manager, once started, scans them all. The manager and the folder go with the object.
class TestFilePlugIns {
public:
    TestFilePlugIns() {
        static int serial = 0;
        folder_ = ProgramFolder() + "/qfpi-import-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~TestFilePlugIns() {
        Zantor::DestroyFilePlugInManager();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestFilePlugIns(const TestFilePlugIns&) = delete;
    TestFilePlugIns& operator=(const TestFilePlugIns&) = delete;

    static std::string ProgramFolder() { return testkit::TestProgramFolder(); }
    const std::string& Folder() const { return folder_; }

    // A copy that takes the extension, run by the script's lines.
    void Add(const std::string& name, const std::string& extension, const std::vector<std::string>& script) const {
        std::string lines = "kinds 1\nkind 0 Earlier " + extension + "\n";
        for (const auto& line : script) lines += line + "\n";
        testkit::PlaceScriptedFilePlugIn(folder_ + "/" + name + ".qfpi", lines);
    }
    void Start() const { Zantor::CreateFilePlugInManager(browsertest::WinPath(folder_), Zantor::ZTString()); }
    // The selectors the copy received, in order.
    std::string Selectors(const std::string& name) const {
        std::ifstream in(folder_ + "/" + name + ".qfpi.log");
        std::string out;
        for (std::string line; std::getline(in, line);) out += line.substr(9, line.find(' ') - 9);
        return out;
    }

private:
    std::string folder_;
};

// Source files of the earlier products and their neighbours, one line each, fields split by "|": "tone PATH NAME",
// "page PATH NAME", "info PATH KIND NAME DATA", "obj PATH" (a one-square model), "picture PATH W H R G B" (Pillow),
// "copy PATH FROM", "text PATH TEXT". Prints "ok".
inline const char* const kSourceWriter = R"PY(
import os, shutil, struct, sys
def ls(s):
    b = s.encode('cp932')
    return struct.pack('<H', len(b)) + b
def chunk(body, be=False):
    return struct.pack('>I' if be else '<I', len(body)) + body
for line in sys.stdin:
    w = line.rstrip('\n').split('|')
    os.makedirs(os.path.dirname(w[1]), exist_ok=True)
    if w[0] == 'picture':
        from PIL import Image
        Image.new('RGB', (int(w[2]), int(w[3])), tuple(int(v) for v in w[4:7])).save(w[1])
        continue
    if w[0] == 'copy':
        shutil.copyfile(w[2], w[1])
        continue
    if w[0] == 'text':
        open(w[1], 'w').write(w[2])
        continue
    if w[0] == 'tone':
        sub = chunk(struct.pack('<I', 7))
        data = struct.pack('<IH', 0x00030001, 0) + chunk(struct.pack('<i', 1) + sub) + chunk(ls(w[2]) + struct.pack('<II', 1, 2))
    elif w[0] == 'page':
        values = b''.join(struct.pack('>d', 1.0) if k == 'd' else struct.pack('>I', 0) for k in 'dIdIddIdIIdIddIddIddIddId')
        data = struct.pack('>IHI', 1, 2, 3) + chunk(values, True) + ls(w[2])
    elif w[0] == 'info':
        data = chunk(struct.pack('<HI', int(w[2]), 0) + ls(w[3]) + ls('') + ls('') + ls(w[4]))
    else:
        data = b'v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n'
    open(w[1], 'wb').write(data)
print('ok')
)PY";

// The package folders below the material folder (the folders holding "data"), sorted.
inline std::vector<std::string> PackageFolders(const std::string& material) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(material)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(material))
        if (e.is_directory() && e.path().filename() == "data") out.push_back(e.path().parent_path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// One line per material of the catalog, by name: name|category|uploadable|created|system tags|folder tags.
inline std::string MaterialRows(const std::string& catalog) {
    return testkit::Sqlite3(
        catalog,
        "SELECT m.MaterialName, c.MaterialKind, c.Uploadable, c.Created, "
        "(SELECT group_concat(t.Title) FROM (SELECT s.Title FROM SystemTag s JOIN TableSystemTagElementMap "
        "e ON e.TagId = s._ZT_ID WHERE e.ElementId = m._ZT_ID ORDER BY s.Title) t), "
        "(SELECT group_concat(f.Title) FROM FolderTag f JOIN TableFolderTagElementMap e ON e.TagId = "
        "f._ZT_ID WHERE e.ElementId = m._ZT_ID) FROM MaterialModifier m JOIN CatalogMetaData c ON "
        "c.ModifierID = m._ZT_ID ORDER BY m.MaterialName;\n");
}

} // namespace importtest
