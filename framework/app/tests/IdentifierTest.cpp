#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "testkit/ChildProcess.h"

using namespace Zantor;

namespace {

class IdentifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        // Names no earlier run of the test (under --gtest_repeat) has registered.
        static int run = 0;
        nameSpace = "ns-run-" + std::to_string(++run);
    }
    // A fresh anonymous id: ids taken since an earlier one are the difference minus one.
    static uint32_t NextAnonymous() { return ZTIdentifierRegistry::Register(nullptr, nullptr, 0, 0); }

    std::string nameSpace;
};

int CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

TEST_F(IdentifierTest, NamedRecordsShareIdsWithRunTimeLookups) {
    static ZTIdentifier first("ns-share", "filereload", 1);
    static ZTIdentifier second("ns-share", "filereload", 1);
    // A lookup before any record resolved, then the records.
    const uint32_t looked = ZTIdentifierRegistry::RegisterStringGlobal(ZTString("ns-share"), ZTString("filereload"));
    EXPECT_EQ(first.Get(), looked);
    EXPECT_EQ(second.Get(), looked);
    // And a record resolved before its lookup.
    static ZTIdentifier third("ns-share", "documentreload", 1);
    const uint32_t id = third.Get();
    EXPECT_EQ(ZTIdentifierRegistry::RegisterStringGlobal(ZTString("ns-share"), ZTString("documentreload")), id);
    EXPECT_NE(id, looked);
}

TEST_F(IdentifierTest, NamespacesKindsAndNullTexts) {
    static ZTIdentifier inA("ns-a", "pageleft", 1);
    static ZTIdentifier inB("ns-b", "pageleft", 1);
    static ZTIdentifier anonymousWithTexts("ns-a", "pageleft", 0);
    static ZTIdentifier anonymous1;
    static ZTIdentifier anonymous2;
    static ZTIdentifier nullNamespace(nullptr, "viewzoomin", 1);
    static ZTIdentifier emptyNamespace("", "viewzoomin", 1);

    EXPECT_NE(inA.Get(), inB.Get());
    EXPECT_NE(anonymousWithTexts.Get(), inA.Get());
    EXPECT_NE(anonymous1.Get(), anonymous2.Get());
    EXPECT_EQ(nullNamespace.Get(), emptyNamespace.Get());
    // Lookups are case-sensitive byte comparisons.
    EXPECT_NE(ZTIdentifierRegistry::RegisterStringGlobal(ZTString("NS-A"), ZTString("pageleft")), inA.Get());
}

TEST_F(IdentifierTest, RepeatedGetAndComparisons) {
    static ZTIdentifier record;
    static ZTIdentifier other;
    const uint32_t id = record.Get();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(record.Get(), id);
    EXPECT_TRUE(record == id);
    EXPECT_FALSE(record != id);
    EXPECT_FALSE(record == other.Get());
    EXPECT_TRUE(record != other.Get());
}

TEST_F(IdentifierTest, RecordResolvesOnceInOrderOfFirstUse) {
    ZTIdentifier a;
    ZTIdentifier b(nameSpace.c_str(), "b", 1);
    ZTIdentifier c;
    const uint32_t before = NextAnonymous();
    EXPECT_EQ(b.Get(), before + 1);
    EXPECT_EQ(a.Get(), before + 2);
    EXPECT_EQ(c.Get(), before + 3);
    EXPECT_EQ(b.Get(), before + 1);
    EXPECT_EQ(NextAnonymous(), before + 4);
}

// Records outlive registries (they are statics); under a new registry their old numbers may name something
// else, so they resolve again.
TEST_F(IdentifierTest, RecordsResolveAgainUnderANewRegistry) {
    ZTIdentifier anonymous;
    ZTIdentifier named(nameSpace.c_str(), "kept", 1);
    const uint32_t first = anonymous.Get();
    named.Get();
    ZTIdentifierRegistry::Destroy();
    EXPECT_EQ(anonymous.Get(), first) << "without a registry the last id stays";
    ZTIdentifierRegistry::Create();
    const uint32_t before = NextAnonymous();
    EXPECT_EQ(anonymous.Get(), before + 1);
    EXPECT_EQ(named.Get(), before + 2);
    EXPECT_EQ(ZTIdentifierRegistry::Register(nameSpace.c_str(), "kept", 1, 0), before + 2);
    EXPECT_EQ(anonymous.Get(), before + 1);
}

// Eight threads intern the same names at once, through records and through run-time lookups.
TEST_F(IdentifierTest, ConcurrentInterningGivesOneIdPerName) {
    constexpr int kThreads = 8;
    constexpr int kNames = 64;
    ZTIdentifier shared(nameSpace.c_str(), "shared-record", 1);
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) names.push_back("name-" + std::to_string(i));

    const uint32_t before = NextAnonymous();
    std::atomic<int> ready{0};
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::vector<uint32_t> recordIds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            recordIds[t] = shared.Get();
            // Each thread walks the names from a different start so that first uses race.
            seen[t].resize(kNames);
            for (int k = 0; k < kNames; ++k) {
                const int i = (k + t * 7) % kNames;
                seen[t][i] = ZTIdentifierRegistry::Register(nameSpace.c_str(), names[i].c_str(), 1, 0);
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(recordIds[t], recordIds[0]);
        EXPECT_EQ(seen[t], seen[0]);
    }
    std::vector<uint32_t> sorted = seen[0];
    sorted.push_back(recordIds[0]);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // One id per name and one for the record: the registry was asked to add each once.
    EXPECT_EQ(NextAnonymous(), before + kNames + 2);
    EXPECT_EQ(ZTIdentifierRegistry::RegisterStringGlobal(ZTString(nameSpace.c_str()), ZTString("name-5")), seen[0][5]);
}

TEST_F(IdentifierTest, NamedStringsKeepTheLastTextPerId) {
    CreateNamedStrings();
    SetNamedString(0x10001234, ZTString("C:\\first"));
    SetNamedString(0x10001234, ZTString("C:\\second"));
    ZTString out;
    GetNamedString(0x10001234, out);
    EXPECT_EQ(out.GetView(), u"C:\\second");
    EXPECT_EQ(CodeOf([] {
                  ZTString never;
                  GetNamedString(0x10004321, never);
              }),
              2);
}

// The counter, the missing registry and the missing named-string table need a process of their own.
QV_CHILD_MAIN(identifier_fresh_process) {
    static ZTIdentifier early;
    static ZTIdentifier named("ns-child", "n", 1);
    std::string report;
    report += std::to_string(CodeOf([] { early.Get(); })) + " ";
    report += std::to_string(CodeOf([] { ZTString s; GetNamedString(1, s); })) + " ";
    report += std::to_string(CodeOf([] { SetNamedString(1, ZTString("x")); })) + " ";
    report += std::to_string(CodeOf([] { ZTIdentifierRegistry::RegisterStringGlobal(ZTString("a"), ZTString("b")); })) + " ";
    InitializeIdentifiers();
    std::vector<uint32_t> ids;
    ids.push_back(ZTIdentifierRegistry::Register("ns-child", "x", 1, 0));
    ids.push_back(early.Get());
    ids.push_back(named.Get());
    for (int i = 0; i < 6; ++i) ids.push_back(ZTIdentifierRegistry::Register(nullptr, nullptr, 0, 0));
    ids.push_back(ZTIdentifierRegistry::Register("ns-child", "n", 1, 0));  // known already: no new id
    ids.push_back(ZTIdentifierRegistry::Register("ns-child", "y", 1, 0));
    for (uint32_t id : ids) report += std::to_string(id - ZTIdentifierRegistry::kCounterStart) + " ";
    // After the registry is gone, resolved records keep their ids and unresolved ones fail.
    static ZTIdentifier late;
    ZTIdentifierRegistry::Destroy();
    report += std::to_string(named.Get() - ZTIdentifierRegistry::kCounterStart) + " ";
    report += std::to_string(CodeOf([] { late.Get(); }));
    testkit::ChildSend(report);
    return 0;
}

TEST(IdentifierProcessTest, CounterStartsAboveItsStartValueAndFailuresLeaveRecordsUnresolved) {
    testkit::ChildProcess child("identifier_fresh_process");
    // Failures before the registry: code 1 each. Then ids 1..10 in order of first request, the repeated
    // name reusing 3; after Destroy the resolved record keeps 3 and an unresolved one fails.
    EXPECT_EQ(child.Expect(), "1 1 1 1 1 2 3 4 5 6 7 8 9 3 10 3 1");
    EXPECT_EQ(child.Wait(), 0);
}

} // namespace
