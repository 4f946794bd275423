// The layer operation table after every layer kind's factory has registered, as the program's start-up
// registers them: its size word, the model's and every kind's entries, the nested tables' size words and
// release entries, one fill however often or from however many threads it is asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZT3DLayerUtility.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTComicStoryInfoUtility.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/document/parameters/ZTTextLayerPlugIn.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/tests/ProjectTestKit.h"

using namespace projecttest;

namespace {

// Counts how often the table asks it for its entries.
class CountingFactory : public ZTProjectParameterFactory {
public:
    // The count is kept by reference, so the counter passed in has to outlive every request that
    // can still reach this factory.
    explicit CountingFactory(std::atomic<int32_t>& calls) : m_calls(calls) {}
    // Leaves the table untouched, so registering this factory adds no entry and cannot hide a slot
    // that the real factories left empty.
    void RegisterLayerOperations(SLayerOperationTable*) override { ++m_calls; }

private:
    // Atomic because the first requests may come from several threads at once.
    std::atomic<int32_t>& m_calls;
};

class LayerOperationTableTest : public ProjectTest {
protected:
    // The base set-up runs first, then the factories join the manager. One pass over them all
    // raises calls by exactly one, which is how the tests tell a fill from a mere lookup.
    void SetUp() override {
        ProjectTest::SetUp();
        RegisterCommonParameterFactory(0);
        RegisterTextLayerUtility();
        RegisterBalloonLayerUtility(0);
        RegisterResizableLayerUtility();
        RegisterMaskLayerUtility(0);
        Register3DLayerUtility();
        RegisterRulerLayerUtility();
        RegisterFilterLayerUtility(0);
        RegisterGradationFillLayerUtility();
        RegisterMonochromeFillLayerUtility();
        RegisterSelectAreaLayerUtility();
        RegisterLayerEffectUtility(0, 0);
        RegisterFrameLineUtility();
        RegisterComicStoryInfoUtility();
        ZTProjectParameterManager::RegisterFactory(std::make_shared<CountingFactory>(calls));
    }
    // Each test gets a new fixture object, so the count starts at zero for each of them.
    std::atomic<int32_t> calls{0};
};

// Reads a table as an array of pointer-sized words: word 0 is the size in bytes, the rest are
// entries. With 8-byte pointers slot 42 lies at byte 336.
void* const* Slots(const void* table) { return static_cast<void* const*>(table); }

// The layer-effect entries (slots 30 to 32) come with the effect factory's plug-in entries.
constexpr int32_t kFirstKindSlot = 33, kLastSlot = 43;
// These slots hold pointers to nested tables, laid out the same way with a size word of their own
// in front. Slots 33 to 37 are only checked for being set.
constexpr int32_t kVector = 38, kResizable = 39, kGradation = 40, kFilter = 41, kText = 42, kLookup = 43;

} // namespace

// Fills a local table instead of asking for the shared one, so the count is exactly 1 whatever ran
// earlier in the process.
TEST_F(LayerOperationTableTest, EveryEntryIsSetAndTheNestedTablesHoldTheirSizes) {
    SLayerFunctionsForPlugIn table;
    BuildLayerFunctionsForPlugIn(table);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Slots(&table)[0]), sizeof table);
    // 44 words, or 352 bytes with 8-byte pointers. A member added or removed without moving the
    // slot constants fails here.
    EXPECT_EQ(sizeof table, size_t(kLastSlot + 1) * sizeof(void*));
    for (int32_t i = 1; i <= 29; ++i) EXPECT_NE(Slots(&table)[i], nullptr) << "model or common entry " << i;
    for (int32_t i = kFirstKindSlot; i <= kLastSlot; ++i) EXPECT_NE(Slots(&table)[i], nullptr) << "kind entry " << i;
    EXPECT_EQ(table.TextFunctions, static_cast<void*>(GetTextLayerFunctions()));
    // Ties the named member to its slot number, so the index-based checks and the struct cannot
    // drift apart unnoticed.
    EXPECT_EQ(Slots(&table)[kText], table.TextFunctions);
    EXPECT_EQ(reinterpret_cast<void*>(table.ReleaseWrapper), reinterpret_cast<void*>(&ReleaseWrapper));

    // The entry counts leave out the size word: 9 entries make 10 words, 80 bytes with 8-byte
    // pointers.
    const struct {
        int32_t slot;
        size_t entries;
        bool releases;
    } nested[] = {{kVector, 46, true}, {kResizable, 9, true}, {kGradation, 9, true}, {kFilter, 9, false},
                  {kText, 11, true}, {kLookup, 3, true}};
    for (const auto& n : nested) {
        const void* sub = Slots(&table)[n.slot];
        ASSERT_NE(sub, nullptr) << n.slot;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Slots(sub)[0]), (n.entries + 1) * sizeof(void*)) << n.slot;
        for (size_t i = 1; i <= n.entries; ++i) EXPECT_NE(Slots(sub)[i], nullptr) << n.slot << " entry " << i;
        // In these tables entry 2 must be the same function as the outer table's release entry.
        // For the filter table entry 2 need only be set.
        if (n.releases) {
            EXPECT_EQ(Slots(sub)[2], reinterpret_cast<void*>(&ReleaseWrapper)) << n.slot;
        }
    }
}

TEST_F(LayerOperationTableTest, ASecondRequestAnswersTheSameTableWithoutAskingTheFactories) {
    SLayerFunctionsForPlugIn* first = GetLayerFunctionsForPlugIn();
    const int32_t after = calls.load();
    // Zero is right too: an earlier test in the same process may have had the shared table filled,
    // and then this fixture's factory is never asked.
    EXPECT_LE(after, 1);
    EXPECT_EQ(GetLayerFunctionsForPlugIn(), first);
    EXPECT_EQ(calls.load(), after) << "no factory is asked again";
    EXPECT_EQ(first->size, sizeof *first);
}

// In a process of its own, so that the table is still unbuilt: many first requests at once fill it once.
TEST_F(LayerOperationTableTest, FirstRequestsFromManyThreadsFillItOnce) {
    // This style runs the test binary again for the child, set-up included, instead of only
    // forking, so the child inherits no table that the parent already built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int32_t kThreads = 8;
            std::atomic<int32_t> ready{0};
            std::vector<SLayerFunctionsForPlugIn*> seen(kThreads, nullptr);
            std::vector<std::thread> threads;
            for (int32_t i = 0; i < kThreads; ++i)
                threads.emplace_back([&, i] {
                    // Each thread reports in and spins until all eight have, so that the requests
                    // overlap as closely as possible.
                    ++ready;
                    while (ready.load() < kThreads) std::this_thread::yield();
                    // Each thread writes its own element, so the vector needs no lock; it is read
                    // only after the joins.
                    seen[size_t(i)] = GetLayerFunctionsForPlugIn();
                });
            for (auto& t : threads) t.join();
            bool same = true;
            for (auto* p : seen) same = same && p == seen[0] && p && p->TextFunctions;
            std::exit(same && calls.load() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
