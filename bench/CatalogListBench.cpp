// The material group rows of a 2,000-member catalog of catalogs with serial identifiers, beside the same
// part line calls made directly; the ratio is the rows' time over the calls'.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

// 20 top groups of 100 members make the 2,000 members. BM_ListMaterialGroups also expects exactly
// this many rows.
constexpr int kTopGroups = 20;
constexpr int kMembersPerGroup = 100;

// One part line as the rows make it.
struct Call {
    // Points into the tree held by the fixture's data and owns nothing, so a call is usable as
    // long as the fixture lives.
    const Q4TCatalogElement* element;
    // The serial of the member the line belongs to, not of the element itself: a character's eye
    // and mouth lines carry the character's serial.
    ZTString rowId;
    bool topLevel;
    bool featurePoint;
};

// The steps depend on their order: identifiers before the named strings keyed by them, the whole
// tree before it is numbered, and the numbering before the calls are recorded.
struct Fixture {
    Fixture() {
        char root[] = "/tmp/cataloglistbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        const std::string base = prefix + "/drive_c/pkg";
        fs::create_directories(base);
        // The part lines ask whether the package lies in an install folder.
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        for (ZTIdentifier* key : {&MaterialInstallFolder, &MaterialInstall2Folder, &CommonInstallFolder})
            SetNamedString(key->Get(), ZTString("C:\\install"));
        data.packageFolder = ZTString(std::u16string_view(w32c::ToWindowsPath(base)));
        data.CreateCatalog(data.packageFolder, ZTString("catalog"), 1, ZTString("Catalog"), ZTString("2.0.2"));
        data.documents.GetArchive()->AddChild(new Q4TCatalogFiles);
        // Half the members are materials of one item, half later-tool characters with a face of two parts
        // and a hair group of one item.
        std::vector<std::pair<Q4TCatalogElement*, std::vector<std::pair<Q4TCatalogElement*, bool>>>> members;
        // members notes which elements give a line and whether that line is top level. It cannot
        // fill calls yet, because the serials do not exist until the tree is complete.
        for (int g = 0; g < kTopGroups; ++g) {
            auto* top = data.AddGroup(nullptr, ZTString(("top" + std::to_string(g)).c_str()), ZTString("group"), false);
            for (int m = 0; m < kMembersPerGroup; ++m) {
                const std::string name = "m" + std::to_string(g) + "-" + std::to_string(m);
                // Even m makes a material, so there are 1,000 of them, and each gives one line:
                // its item, marked top level.
                if (m % 2 == 0) {
                    auto* material = data.AddGroup(top, ZTString(name.c_str()), ZTString("material"), false);
                    auto* item = data.AddItem(material, ZTString(name.c_str()), ZTString("brush"), false);
                    members.push_back({material, {{item, true}}});
                    continue;
                }
                auto* model = data.AddGroup(top, ZTString(name.c_str()), ZTString("character_v4"), false);
                model->tool.version = ZTString("2.0.2");
                auto* face = data.AddGroup(model, ZTString("face"), ZTString("face"), false);
                auto* eye = data.AddGroup(face, ZTString("eye"), ZTString("eye"), false);
                auto* mouth = data.AddGroup(face, ZTString("mouth"), ZTString("mouth"), false);
                auto* hair = data.AddGroup(model, ZTString("hair"), ZTString("hair"), false);
                auto* bob = data.AddItem(hair, ZTString("bob"), ZTString("hair"), false);
                // A character gives four lines: itself as top level, then eye, mouth and bob. The
                // face and hair groups get no line of their own. Together with the materials that
                // is 1,000 * 1 + 1,000 * 4 = 5,000 calls.
                members.push_back({model, {{model, true}, {eye, false}, {mouth, false}, {bob, false}}});
            }
        }
        // Must precede the loop below, which takes member->serial into each call. Recorded
        // earlier, the row ids would lack their numbers.
        data.NumberElements();
        for (auto& [member, lines] : members)
            for (auto& [element, top] : lines) calls.push_back({element, member->serial, top, false});
        // The two benchmarks need different keys: the direct calls pass contentId, while
        // ListMaterialGroups is asked by uuid.
        contentId = data.GetCatalogElement()->contentId;
        uuid = data.GetCatalogElement()->uuid;
    }
    ~Fixture() { fs::remove_all(prefix); }

    std::string prefix;
    ZTCatalogData data;
    std::vector<Call> calls;
    ZTString contentId, uuid;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// The lists are made anew in each iteration, so a row count of 20 proves that this call filled
// them and that nothing was left over. Their allocation is part of the time.
void BM_ListMaterialGroups(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        auto a = std::make_shared<ZTStringList>(), b = std::make_shared<ZTStringList>(),
             c = std::make_shared<ZTStringList>(), d = std::make_shared<ZTStringList>();
        if (!f.data.ListMaterialGroups(a, b, c, d, f.uuid, 0, 1) || a->size() != size_t(kTopGroups))
            state.SkipWithError("no rows");
        benchmark::DoNotOptimize(c);
    }
}

// Replays the recorded calls in tree order. Appending to text is deliberate work inside the loop,
// so the anchor pays for joining the lines as well as for making them. line is reused between
// calls, text starts empty in each iteration.
void BM_MakePartLineDirectly(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        ZTString text, line;
        for (const Call& call : f.calls) {
            if (!f.data.MakePartLine(line, call.element, f.contentId, call.rowId, call.topLevel, false, true, false,
                                     call.featurePoint))
                state.SkipWithError("no line");
            text.Append(line);
        }
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(BM_ListMaterialGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakePartLineDirectly)->Unit(benchmark::kMillisecond);

} // namespace

// One pair, rows over direct calls. Both names must match the registered functions exactly.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ListMaterialGroups", "BM_MakePartLineDirectly"}});
}
