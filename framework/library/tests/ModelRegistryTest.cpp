// The model registry: buckets by serial, folder lists, places, positions, releases, and many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/library/catalog/ZTModelRegistry.h"

using namespace Zantor;

namespace {

struct FakeModel {
    FakeModel(int32_t s, const char* p, const char* u = "", uint32_t content = 0)
        : serial(s), path(p), uuid(u), contentId(content) {}
    int32_t GetSerialNumber() const { return serial; }
    int32_t serial;
    ZTString path;
    ZTString uuid;
    uint32_t contentId;
};

struct FakeTraits {
    static ZTString Path(FakeModel& m) { return m.path; }
    static ZTString Uuid(FakeModel& m) { return m.uuid; }
    static bool IsSame(FakeModel& a, FakeModel& b) {
        return ResolvesToSamePath(a.path, b.path) && a.uuid.GetView() == b.uuid.GetView() && a.contentId == b.contentId;
    }
};

using Registry = ZTModelRegistry<FakeModel, FakeTraits>;
using Ptr = std::shared_ptr<FakeModel>;

Ptr M(int32_t serial, const char* path = "C:\\m\\a", const char* uuid = "", uint32_t content = 0) {
    return std::make_shared<FakeModel>(serial, path, uuid, content);
}

// "first-last:serials" per bucket, in registry order.
std::string Layout(Registry& r) {
    std::string out;
    for (const auto& b : r.GetBuckets()) {
        out += (out.empty() ? "" : " ") + std::to_string(b->firstSerial) + "-" + std::to_string(b->lastSerial) + ":";
        for (size_t i = 0; i < b->models.size(); ++i) out += (i ? "," : "") + std::to_string(b->models[i]->serial);
    }
    return out;
}

TEST(ModelRegistry, BucketsOfAHundredSerialsInTheOrderMade) {
    struct Case {
        std::vector<int32_t> serials;
        const char* layout;
    } cases[] = {
        {{5, 99}, "0-99:5,99"},
        {{5, 99, 100}, "0-99:5,99 100-199:100"},
        {{300, 250}, "300-399:300 200-299:250"},
        {{3, 12, 7}, "0-99:3,7,12"},
        {{199, 101, 150, 100}, "100-199:100,101,150,199"},
    };
    for (const Case& c : cases) {
        Registry r;
        std::vector<Ptr> keep;
        for (int32_t s : c.serials) {
            keep.push_back(M(s));
            r.Add(keep.back());
        }
        EXPECT_EQ(Layout(r), c.layout);
    }
}

TEST(ModelRegistry, FolderListsHoldEachParentOnceCaseFolded) {
    Registry r;
    auto a = M(1, "C:\\Mat\\Pack\\one"), b = M(2, "c:\\mat\\PACK\\two"), c = M(3, "C:\\Other\\x");
    for (const auto& m : {a, b, c}) r.Add(m);
    const auto buckets = r.GetBuckets();
    ASSERT_EQ(buckets.size(), 1u);
    ASSERT_EQ(buckets[0]->folders.size(), 2u);
    EXPECT_TRUE(buckets[0]->folders[0]->GetView() == u"C:\\Mat\\Pack");
    EXPECT_TRUE(buckets[0]->folders[1]->GetView() == u"C:\\Other");
}

TEST(ModelRegistry, FindMatchesPathCaseFoldedAndUuidExactly) {
    Registry r;
    auto a = M(1, "C:\\Mat\\Pack", "u-A"), none = M(2, "C:\\Mat\\Plain", "");
    r.Add(a);
    r.Add(none);
    struct Case {
        const char* path;
        const char* uuid;
        FakeModel* expected;
    } cases[] = {
        {"C:\\Mat\\Pack", "u-A", a.get()},  {"c:\\MAT\\pack", "u-A", a.get()}, {"C:\\Mat\\Pack", "U-A", nullptr},
        {"C:\\Mat\\Plain", "", none.get()}, {"C:\\Else\\Pack", "u-A", nullptr}, {"C:\\Mat\\Pack", "", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(r.Find(ZTString(c.path), ZTString(c.uuid)).get(), c.expected) << c.path;
}

TEST(ModelRegistry, FindLooksOnlyIntoBucketsHoldingTheParentFolder) {
    Registry r;
    auto a = M(1, "C:\\Mat\\Pack");
    r.Add(a);
    // A model whose path changed after registration is still found through its bucket's folder list, never
    // through a bucket that lacks the folder.
    a->path = ZTString("C:\\Elsewhere\\Pack");
    EXPECT_EQ(r.Find(ZTString("C:\\Elsewhere\\Pack"), ZTString()), nullptr);
}

TEST(ModelRegistry, FindEqualComparesTheIdentity) {
    Registry r;
    auto a = M(1, "C:\\Mat\\Pack", "u", 7);
    r.Add(a);
    FakeModel same(50, "c:\\mat\\pack", "u", 7), offByOne(51, "C:\\Mat\\Pack", "u", 8);
    EXPECT_EQ(r.FindEqual(same), a);
    EXPECT_EQ(r.FindEqual(offByOne), nullptr);
}

// Traits that count how often the registry looks at a model.
struct CountingTraits {
    static inline int looks = 0;
    static ZTString Path(FakeModel& m) { return ++looks, m.path; }
    static ZTString Uuid(FakeModel& m) { return ++looks, m.uuid; }
    static bool IsSame(FakeModel& a, FakeModel& b) { return ++looks, FakeTraits::IsSame(a, b); }
};

// A lookup looks at the models of its path only, however many siblings share the parent folder; the index
// follows adds, releases, removals and clears, and matches the path case folded.
TEST(ModelRegistry, LookupsLookOnlyAtTheModelsOfTheirPath) {
    for (const int count : {100, 4000}) {
        ZTModelRegistry<FakeModel, CountingTraits> r;
        std::vector<Ptr> keep;
        for (int i = 0; i < count; ++i) {
            const std::string path = "C:\\m\\p" + std::to_string(i);
            keep.push_back(std::make_shared<FakeModel>(i, path.c_str(), i % 2 ? "u" : ""));
            r.Add(keep.back());
        }
        FakeModel probe(-1, "c:\\M\\P77", "u");
        CountingTraits::looks = 0;
        EXPECT_EQ(r.Find(ZTString("c:\\M\\P77"), ZTString("u")), keep[77]) << count;
        EXPECT_EQ(r.FindEqual(probe), keep[77]) << count;
        EXPECT_EQ(r.FindEqual(*keep[76]), keep[76]) << count;
        EXPECT_FALSE(r.Find(ZTString("C:\\m\\p77"), ZTString())) << "the uuid must match too";
        EXPECT_LE(CountingTraits::looks, 12) << count << " models: the lookups looked at " << CountingTraits::looks;
        // Released, removed and cleared models are no longer found.
        std::vector<Ptr> list{keep[77]};
        keep[77].reset();
        ZTModelRegistry<FakeModel, CountingTraits>::SReleased released;
        EXPECT_TRUE(r.Release(list, released));
        EXPECT_FALSE(r.Find(ZTString("C:\\m\\p77"), ZTString("u")));
        EXPECT_TRUE(r.Remove(*keep[76]));
        EXPECT_FALSE(r.FindEqual(*keep[76]));
        r.Add(keep[76]);
        EXPECT_EQ(r.FindEqual(*keep[76]), keep[76]) << "added again";
        r.Clear();
        EXPECT_FALSE(r.FindEqual(*keep[76]));
    }
}

TEST(ModelRegistry, PlacesByLinearScanAndBinarySearch) {
    Registry r;
    std::vector<Ptr> keep;
    for (int32_t s = 1; s <= 24; s += 2) {
        keep.push_back(M(s));
        r.Add(keep.back());
    }
    ASSERT_EQ(keep.size(), 12u);
    for (int32_t position : {0, 5, 11}) {
        int32_t index = 99;
        ZTHeldBucketLock<FakeModel> held;
        auto bucket = r.FindPlace(*keep[size_t(position)], index, held);
        ASSERT_TRUE(bucket);
        EXPECT_EQ(index, position);
        EXPECT_TRUE(held.IsHeld());
        EXPECT_EQ(bucket->lock, 1) << "the spin lock stays held for the caller";
    }
    FakeModel absent(4, "C:\\m\\a");
    int32_t index = 99;
    ZTHeldBucketLock<FakeModel> held;
    EXPECT_EQ(r.FindPlace(absent, index, held), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(held.IsHeld());
    EXPECT_EQ(r.GetBuckets()[0]->lock, 0);
    // A small bucket: the linear scan.
    Registry small;
    auto x = M(3), y = M(8);
    small.Add(x);
    small.Add(y);
    EXPECT_TRUE(small.FindPlace(*y, index, held));
    EXPECT_EQ(index, 1);
    held.Reset();
    // Another bucket's lock held before is let go when a place is found.
    EXPECT_TRUE(r.FindPlace(*keep[0], index, held));
    auto firstBucket = held.GetBucket();
    EXPECT_TRUE(small.FindPlace(*x, index, held));
    EXPECT_EQ(firstBucket->lock, 0);
    held.Reset();
}

TEST(ModelRegistry, PositionsCountOverAllBuckets) {
    Registry r;
    std::vector<Ptr> keep = {M(1), M(2), M(3), M(150), M(160)};
    for (const auto& m : keep) r.Add(m);
    EXPECT_EQ(r.GetAt(0), keep[0]);
    EXPECT_EQ(r.GetAt(3), keep[3]);
    EXPECT_EQ(r.GetAt(4), keep[4]);
    for (int32_t bad : {5, -1}) {
        try {
            r.GetAt(bad);
            ADD_FAILURE() << bad;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 2) << bad;
        }
    }
}

TEST(ModelRegistry, ReleaseTakesOutOnlyModelsNobodyElseHolds) {
    Registry r;
    std::vector<Ptr> list = {M(1, "C:\\m\\a", "ua"), M(2, "C:\\m\\b", "ub"), M(150, "C:\\m\\c", "uc")};
    for (const auto& m : list) r.Add(m);
    Ptr view = list[1];  // a view holds the second
    Registry::SReleased released;
    EXPECT_TRUE(r.Release(list, released));
    EXPECT_EQ(*released.serials, (std::vector<int32_t>{1, 150}));
    ASSERT_EQ(released.locations->size(), 2u);
    EXPECT_TRUE((*released.locations)[1]->path.GetView() == u"C:\\m\\c");
    EXPECT_TRUE((*released.locations)[1]->uuid.GetView() == u"uc");
    for (const auto& e : list) EXPECT_EQ(e, nullptr) << "entries of registered models are cleared";
    EXPECT_EQ(Layout(r), "0-99:2") << "the emptied bucket is gone";
    // Nothing registered: no release.
    std::vector<Ptr> strangers = {M(7), nullptr};
    Registry::SReleased none;
    EXPECT_FALSE(r.Release(strangers, none));
    EXPECT_TRUE(strangers[0]);
    r.Clear();
    EXPECT_EQ(Layout(r), "");
}

TEST(ModelRegistry, RemovingAnUnlistedBucketChangesNothing) {
    Registry r;
    auto a = M(1);
    r.Add(a);
    r.RemoveBucket(std::make_shared<SModelManage<FakeModel>>());
    EXPECT_EQ(Layout(r), "0-99:1");
}

// Eight threads add and release models of their own while one looks them up; the emptied buckets that
// gain a model in between must stay. Meant for ThreadSanitizer as well.
TEST(ModelRegistry, ConcurrentAddsReleasesAndLookups) {
    Registry r;
    auto keeper = M(5000, "C:\\keep\\x");
    r.Add(keeper);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> found{0}, missed{0};
    std::thread looker([&] {
        do {
            if (r.Find(ZTString("C:\\keep\\x"), ZTString()) == keeper) found.fetch_add(1);
        } while (!stop.load());
    });
    std::vector<std::thread> workers;
    for (int32_t t = 0; t < 8; ++t) {
        workers.emplace_back([&r, &missed, t] {
            const std::string path = "C:\\m\\t" + std::to_string(t) + "\\x";
            for (int32_t round = 0; round < 300; ++round) {
                // The threads' serials share buckets, which empty and fill again all the time.
                std::vector<Ptr> mine = {M(round * 8 + t, path.c_str())};
                r.Add(mine[0]);
                Registry::SReleased released;
                if (!r.Release(mine, released)) missed.fetch_add(1);
            }
        });
    }
    for (auto& w : workers) w.join();
    stop.store(true);
    looker.join();
    EXPECT_EQ(missed.load(), 0) << "a model went with a bucket that was dropped while it was added";
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(Layout(r), "5000-5099:5000");
}

} // namespace
