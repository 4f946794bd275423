// Two costs of importing an earlier product's materials, each beside its anchor:
// - importing 100 single 512 x 512 PNG pictures (identification, canvas, layer material, thumbnail, catalog,
//   registration, marker) beside reading each picture and writing its 300 x 300 thumbnail alone (goal: at most
//   5x);
// - identifying 1,000 tone files beside opening each and reading its first 512 bytes (goal: at most 3x).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/document/material/ZTLayerMaterialUtility.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/document/ThumbnailImage.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "hub/import/RDMaterialConvert.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
namespace fs = std::filesystem;

namespace {

// Builds one throwaway material library on disk, times four benchmarks against it and hands the
// results to the ratio reporter in two pairs. The shared fixture writes the pictures and tone
// files and starts the material manager on first use, before a timed loop begins. The import goes
// through that manager, while the other three benchmarks need only the files. Those three rebuild
// the file names from the index, so the naming in the fixture and in the benchmarks has to stay
// the same.
constexpr int kPictures = 100;
constexpr int kTones = 1000;

// Puts the drive letter before an absolute Unix path and turns the slashes round: /tmp/a/bench
// becomes Z:\tmp\a\bench. The path has to begin with a slash, or the result would be relative to
// the current directory of Z:.
ZTString Win(const std::string& path) {
    std::string w = "Z:" + path;
    for (char& c : w)
        if (c == '/') c = '\\';
    return ZTString(w.c_str());
}

// Gives the four bytes lowest first, whatever the byte order of the machine: 7 becomes 07 00 00
// 00.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// The length does not count its own four bytes, so Chunk(Le32(7)) is eight bytes long: 04 00 00 00
// 07 00 00 00.
std::string Chunk(const std::string& body) { return Le32(uint32_t(body.size())) + body; }
// The length has only 16 bits here, so the text must stay within 65,535 bytes. "tone 5" becomes 06
// 00 and its six bytes.
std::string Legacy(const std::string& s) { return std::string{char(s.size()), char(s.size() >> 8)} + s; }

RDConstStringListPtr Texts(std::initializer_list<const char*> texts) {
    auto list = std::make_shared<RDConstStringList>();
    for (const char* t : texts) list->push_back(std::make_shared<const ZTString>(ZTString(t)));
    return list;
}

struct Library {
    // Members are initialised in this order, before the constructor's body: root needs prefix, and
    // pictures and tones need root. Destruction runs in reverse, so the fixture lets go of the
    // manager before the temporary prefix goes.
    testkit::TempPrefix prefix;
    std::string root = prefix.Path() + "/bench";
    std::string pictures = root + "/pictures";
    std::string tones = root + "/tones";
    std::shared_ptr<ZTMaterialManager> manager;

    Library() {
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        InitDBSourceRegistry();
        RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
        RegisterProcessLocks(ZTString("VANDREL"));
        SetUpTemporaryRoot(ZTString("QVImportBench"));
        const std::string material = root + "/Material";
        // The folders are made before the manager is built on paths inside them. Missing parents,
        // such as Common and root itself, are made on the way.
        for (const std::string& d : {material, root + "/Common/Material", root + "/mdb", pictures, tones})
            fs::create_directories(d);
        SetNamedString(MaterialFolder.Get(), Win(material));
        SetNamedString(CommonMaterialFolder.Get(), Win(root + "/Common/Material"));
        SetCurrentCatalogVersion(ZTString("2.0.8"));
        // The manager gets the same two material folders that were just set under the folder
        // names, so both have to be changed together.
        manager = std::make_shared<ZTMaterialManager>(1, Win(root + "/mdb/CatalogMaterial.cmdb"),
                                                      Win(root + "/mdb/MaterialFolderTag.mfta"),
                                                      Win(root + "/Common/Material"), Win(material));
        manager->Initialize();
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
        auto picture = ZTVOffscreen::Create();
        picture->InitColor(512, 512, 1);
        for (int i = 0; i < kPictures; ++i) {
            // Red is i itself and stays below 100, so no two pictures share a colour. Blue wraps
            // at 256: picture 10 gets 10, 245, 70 and picture 37 gets 37, 218, 3.
            const ZTChannel opaque(uint8_t(255));
            ZTVOffscreen::FillRect(picture.get(), SRect{0, 0, 512, 512},
                                   ZTRGBColor(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)), &opaque);
            WriteImageFile(Win(pictures + "/p" + std::to_string(i) + ".png"), picture, 33, 1, 72.0, false);
        }
        const std::string sub = Chunk(Le32(7));
        for (int i = 0; i < kTones; ++i) {
            // The first chunk's body is 4 + 8 + 8 + 600 = 620 bytes; with its length and the six
            // bytes before it, it ends at offset 630. The chunk with the name therefore starts
            // beyond the 512 bytes the anchor reads. The two zero bytes are made by count, since a
            // plain literal would end at its first zero. The temporary stream closes the file at
            // the end of the statement.
            std::ofstream(tones + "/t" + std::to_string(i) + ".tne", std::ios::binary)
                << Le32(0x00030001) << std::string(2, '\0') << Chunk(Le32(2) + sub + sub + std::string(600, 'x'))
                << Chunk(Legacy("tone " + std::to_string(i)) + Le32(1) + Le32(2) + Legacy("comment"));
        }
    }
};

Library& Shared() {
    // Built on the first call and kept until the process exits. The benchmarks call this ahead of
    // their loops, which keeps the set-up out of the times.
    static Library library;
    return library;
}

void BM_ImportPictures(benchmark::State& state) {
    Library& l = Shared();
    for (auto _ : state) {
        // The converter is new in each iteration, but the manager and the folders are not reset,
        // so the second and third imports run over what the earlier ones left.
        RDTAMaterialConvert convert;
        const int32_t answer = convert.Convert(l.manager, nullptr, Win(l.pictures), Texts({"Bench"}), Texts({"png"}),
                                               0, 1, 0, 0, 0, nullptr);
        if (answer != 1) state.SkipWithError("the import failed");
    }
}
// A fixed iteration count becomes part of the reported name, as /iterations:3. Changing it here
// means changing the name in main too.
BENCHMARK(BM_ImportPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadPicturesWriteThumbnails(benchmark::State& state) {
    Library& l = Shared();
    const std::string out = l.root + "/thumbnails";
    fs::create_directories(out);
    for (auto _ : state) {
        for (int i = 0; i < kPictures; ++i) {
            const auto image = ReadImageFile(Win(l.pictures + "/p" + std::to_string(i) + ".png"), false, 0, true, 1,
                                             true, nullptr);
            if (!image || !WriteThumbnailImage(Win(out + "/t" + std::to_string(i) + ".png"), 300, 300, image))
                state.SkipWithError("a thumbnail failed");
        }
    }
}
BENCHMARK(BM_ReadPicturesWriteThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IdentifyTones(benchmark::State& state) {
    Library& l = Shared();
    std::vector<ZTString> paths;
    // The paths are converted before the loop, so the time does not include building 1,000
    // strings.
    for (int i = 0; i < kTones; ++i) paths.push_back(Win(l.tones + "/t" + std::to_string(i) + ".tne"));
    RDVandrelMaterialConvert convert;
    for (auto _ : state) {
        for (const auto& path : paths) {
            SMaterialConvertInfo info;
            if (convert.ReadMaterialInfo(info, path) != 1) state.SkipWithError("a tone was not read");
            benchmark::DoNotOptimize(info.name);
        }
    }
}
BENCHMARK(BM_IdentifyTones)->Unit(benchmark::kMillisecond);

void BM_OpenAndRead512(benchmark::State& state) {
    Library& l = Shared();
    std::vector<ZTString> paths;
    for (int i = 0; i < kTones; ++i) paths.push_back(Win(l.tones + "/t" + std::to_string(i) + ".tne"));
    char buffer[512];
    for (auto _ : state) {
        for (const auto& path : paths) {
            // The handle lives for one pass of the loop, so its destruction is timed with the open
            // and the read. The files are longer than the buffer (tone 5 has 659 bytes).
            ZTFileHandle file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0);
            benchmark::DoNotOptimize(file.Read(buffer, sizeof buffer));
        }
    }
}
BENCHMARK(BM_OpenAndRead512)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // In each pair the measured benchmark comes first and its anchor second. The tone benchmarks
    // fix no iteration count, so their names carry no suffix.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ImportPictures/iterations:3", "BM_ReadPicturesWriteThumbnails/iterations:3"},
                                    {"BM_IdentifyTones", "BM_OpenAndRead512"}});
}
