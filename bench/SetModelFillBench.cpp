// What a search costs the material and document lists on the window's thread, at 2,500, 10,000 and 40,000
// entries (the tag pairing at 2,000, 8,000 and 32,000 tags), each beside its anchor at the same size:
// - a set model's search, re-search and narrowed search (the entries added, found again, thinned to every
//   other one, a quarter of the rest removed by id) beside the same number of visits of the entries' models
//   alone, which every fill makes (their serials and tag lists);
// - the tag job pairing the offered tags with those of a result holding every other one, beside making
//   the same items without a result to pair with.
// A linear fill keeps each ratio flat from size to size, and each time grows four times from one size to
// the next.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/lists/SearchJobSupport.h"
#include "framework/library/lists/ZTMaterialSetController.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;

namespace {

constexpr int64_t kEntrySizes[] = {2500, 10000, 40000};
constexpr int64_t kTagSizes[] = {2000, 8000, 32000};

// The models stand for packages that are not on disk: a fill only asks them for their serial and tags.
struct Environment {
    testkit::TempPrefix prefix;
    std::vector<std::shared_ptr<ZTMaterialModel>> materials;
    std::vector<std::shared_ptr<ZTDocumentModel>> documents;

    Environment() {
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        SetNamedString(MaterialFolder.Get(), ZTString("Z:\\bench\\Material"));
        const int64_t most = *std::max_element(std::begin(kEntrySizes), std::end(kEntrySizes));
        for (int64_t i = 0; i < most; ++i) {
            const ZTString name(("m" + std::to_string(i)).c_str());
            ZTString folder("Z:\\bench\\Material\\");
            folder.Append(name);
            SMaterialCatalogIds ids;
            ids.materialUuid = std::make_shared<ZTString>(name);
            materials.push_back(ZTMaterialModel::Create(folder, ids));
            SDocumentIdentity identity;
            identity.documentUuid = std::make_shared<ZTString>(name);
            ZTString page(folder);
            page.Append(ZTString("\\page.qvd"));
            documents.push_back(ZTDocumentModel::Create(folder, page, identity));
        }
    }
};

Environment& Env() {
    static Environment environment;
    return environment;
}

// Every eighth entry: a quarter of those the narrowed search keeps, removed by id after it.
template <class Model>
std::vector<int32_t> QuarterOfTheKept(const std::vector<std::shared_ptr<Model>>& models, int64_t n) {
    std::vector<int32_t> ids;
    for (int64_t i = 0; i < n; i += 8) ids.push_back(models[size_t(i)]->GetSerialNumber());
    return ids;
}

template <class Model>
void VisitAsAFillDoes(Model& model) {
    ZTTagItemList tags;
    ZTSystemTagItemList systemTags;
    benchmark::DoNotOptimize(model.GetSerialNumber());
    model.GetTags(tags);
    model.GetSystemTags(systemTags);
}

// The two set models' calls of a search, under one name each.
struct SMaterialSide {
    static auto Make() { return ZTMaterialSetModel::Create(nullptr, ZTMaterialSetAttribute()); }
    static const auto& Models() { return Env().materials; }
    static void Begin(ZTMaterialSetModel& set) { set.BeginUpdate(); }
    static void Add(ZTMaterialSetModel& set, const std::shared_ptr<ZTMaterialModel>& m) { set.AddEntry(m); }
    static void End(ZTMaterialSetModel& set) { set.RemoveStaleEntries(); }
    static void Remove(ZTMaterialSetModel& set, const std::vector<int32_t>& ids) { set.RemoveEntries(ids, 1); }
    static int32_t Count(const ZTMaterialSetModel& set) { return set.GetEntryCount(); }
};

struct SDocumentSide {
    static auto Make() { return ZTDocumentSetModel::Create(nullptr, ZTDocumentSetAttribute()); }
    static const auto& Models() { return Env().documents; }
    static void Begin(ZTDocumentSetModel& set) { set.BeginUpdate(); }
    static void Add(ZTDocumentSetModel& set, const std::shared_ptr<ZTDocumentModel>& m) { set.AddResult(m); }
    static void End(ZTDocumentSetModel& set) { set.EndUpdate(); }
    static void Remove(ZTDocumentSetModel& set, const std::vector<int32_t>& ids) { set.RemoveResults(ids, 1); }
    static int32_t Count(const ZTDocumentSetModel& set) { return set.GetResultCount(); }
};

template <class Side>
void FillSet(benchmark::State& state) {
    const int64_t n = state.range(0);
    const auto& models = Side::Models();
    const std::vector<int32_t> removed = QuarterOfTheKept(models, n);
    for (auto _ : state) {
        auto set = Side::Make();
        for (int pass = 0; pass < 2; ++pass) {
            Side::Begin(*set);
            for (int64_t i = 0; i < n; ++i) Side::Add(*set, models[size_t(i)]);
            Side::End(*set);
        }
        Side::Begin(*set);
        for (int64_t i = 0; i < n; i += 2) Side::Add(*set, models[size_t(i)]);
        Side::End(*set);
        Side::Remove(*set, removed);
        if (Side::Count(*set) != int32_t(n / 2 - int64_t(removed.size()))) state.SkipWithError("wrong count");
    }
}

void BM_MaterialSetFill(benchmark::State& state) { FillSet<SMaterialSide>(state); }
void BM_DocumentSetFill(benchmark::State& state) { FillSet<SDocumentSide>(state); }

// The anchor of both fills: the model visits of n + n + n/2 additions.
template <class Model>
void VisitModels(benchmark::State& state, const std::vector<std::shared_ptr<Model>>& models) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass)
            for (int64_t i = 0; i < n; ++i) VisitAsAFillDoes(*models[size_t(i)]);
        for (int64_t i = 0; i < n; i += 2) VisitAsAFillDoes(*models[size_t(i)]);
    }
}

void BM_MaterialVisits(benchmark::State& state) { VisitModels(state, Env().materials); }
void BM_DocumentVisits(benchmark::State& state) { VisitModels(state, Env().documents); }

// n offered tags, and a result holding every other one of them in another order.
struct STagLists {
    ZTTagItemList offered, inResult;
};

STagLists MakeTags(int64_t n) {
    STagLists lists;
    for (int64_t i = 0; i < n; ++i) {
        auto tag = std::make_shared<ZTTagCloudItem>();
        tag->SetName(ZTString(("tag " + std::to_string(i)).c_str()));
        lists.offered.push_back(tag);
        if (i % 2 == 0) lists.inResult.push_back(tag);
    }
    std::mt19937 shuffle(7);
    std::shuffle(lists.inResult.begin(), lists.inResult.end(), shuffle);
    return lists;
}

void PairOnce(benchmark::State& state, bool withResult) {
    const STagLists lists = MakeTags(state.range(0));
    for (auto _ : state) {
        std::vector<std::shared_ptr<SSearchResultMaterialTagItem>> items;
        int32_t steps = 0;
        const bool done = searchjobs::PairTags<SSearchResultMaterialTagItem>(
            lists.offered, withResult ? &lists.inResult : nullptr, items, steps, 0);
        if (!done || items.size() != lists.offered.size()) state.SkipWithError("the pairing stopped");
        benchmark::DoNotOptimize(items.data());
    }
}

void BM_TagPairing(benchmark::State& state) { PairOnce(state, true); }
void BM_TagItemsAlone(benchmark::State& state) { PairOnce(state, false); }

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    const auto sized = [&](const char* subject, void (*run)(benchmark::State&), const char* anchor,
                           void (*anchorRun)(benchmark::State&), const int64_t (&sizes)[3]) {
        for (int64_t n : sizes) {
            const std::string s = std::string(subject) + "/" + std::to_string(n);
            const std::string a = std::string(anchor) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(subject, run)->Arg(n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(anchor, anchorRun)->Arg(n)->Unit(benchmark::kMillisecond);
            pairs.emplace_back(s, a);
        }
        for (size_t k = 1; k < 3; ++k)
            pairs.emplace_back(std::string(subject) + "/" + std::to_string(sizes[k]),
                               std::string(subject) + "/" + std::to_string(sizes[k - 1]));
    };
    sized("BM_MaterialSetFill", BM_MaterialSetFill, "BM_MaterialVisits", BM_MaterialVisits, kEntrySizes);
    sized("BM_DocumentSetFill", BM_DocumentSetFill, "BM_DocumentVisits", BM_DocumentVisits, kEntrySizes);
    sized("BM_TagPairing", BM_TagPairing, "BM_TagItemsAlone", BM_TagItemsAlone, kTagSizes);
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
