/*
 * Exercises an allocation table that records blocks by address and size and, when its enable field
 * is set, writes what is still held to MEMCON.LOG as it is destroyed. The report goes to the
 * process's current folder, so the fixture moves that folder to the test's data root and back
 * again. Cases allocate, resize and free through the table, check its count and total, then
 * destroy it before reading the report, since the file appears only at that point.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "lightwave/LWMemCon.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"

namespace {

// Runs with the test's data root as the process's current folder, where the report is written.
class LWMemConTest : public ::testing::Test {
protected:
    // The current folder is shared by the whole process, so the old one is saved before the switch
    // for TearDown to restore. GetCurrentDirectoryW returns the length without the terminator,
    // which is the length assign needs.
    void SetUp() override {
        WCHAR buf[1024];
        const DWORD n = GetCurrentDirectoryW(1024, buf);
        old_.assign(buf, n);
        dir_ = testkit::CurrentPrefix();
        ASSERT_TRUE(SetCurrentDirectoryW(w32c::ToWindowsPath(dir_).c_str()));
    }
    void TearDown() override { EXPECT_TRUE(SetCurrentDirectoryW(old_.c_str())); }

    // A missing file yields no lines, so a report that was never written compares unequal to any
    // expected header.
    std::vector<std::string> Report() {
        std::ifstream in(dir_ + "/MEMCON.LOG");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    bool ReportExists() { return access((dir_ + "/MEMCON.LOG").c_str(), F_OK) == 0; }

    std::u16string old_;
    std::string dir_;
};

// Rebuilds the report's address format: lower-case hexadecimal padded to 16 digits. Only the
// pointer's value is used, so it may be called after the block is gone.
std::string Address(const void* p) {
    char text[40];
    snprintf(text, sizeof text, "<0x%016" PRIxPTR ">", uintptr_t(p));
    return text;
}

TEST_F(LWMemConTest, AFreshTableWritesNoReport) {
    LWMemCon* table = LWMemConCreate();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->enable, 0);
    EXPECT_EQ(table->allocate, &LWMemConAlloc);
    EXPECT_EQ(table->reallocate, &LWMemConRealloc);
    EXPECT_EQ(table->free, &LWMemConFree);
    LWMemConDestroy(&table);
    EXPECT_EQ(table, nullptr);
    EXPECT_FALSE(ReportExists());
    LWMemConDestroy(&table);  // a second call does nothing
    LWMemConDestroy(nullptr);
}

TEST_F(LWMemConTest, AnEnabledEmptyTableReportsOnlyTheHeader) {
    LWMemCon* table = LWMemConCreate();
    table->enable = 1;
    LWMemConDestroy(&table);
    EXPECT_EQ(Report(), std::vector<std::string>{"MEMCON: ALLOC COUNT = 0, TOTAL SIZE = 0"});
}

TEST_F(LWMemConTest, TheReportListsTheBlocksStillHeld) {
    LWMemCon* table = LWMemConCreate();
    table->enable = 1;
    void* a = table->allocate(table, 64);
    void* b = table->allocate(table, 12);
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(static_cast<unsigned char*>(a)[i], 0);  // zeroed
    LWMemConDestroy(&table);
    // The total is 64 + 12 = 76, and the number in brackets is the block's index in the table.
    EXPECT_EQ(Report(), (std::vector<std::string>{"MEMCON: ALLOC COUNT = 2, TOTAL SIZE = 76",
                                                  "MEMCON: FREE MEM(0) SIZE = 64 ADDR = " + Address(a),
                                                  "MEMCON: FREE MEM(1) SIZE = 12 ADDR = " + Address(b)}));
}

TEST_F(LWMemConTest, FreedEntriesKeepTheirPlace) {
    LWMemCon* table = LWMemConCreate();
    table->enable = 1;
    void* a = LWMemConAlloc(table, 10);
    void* b = LWMemConAlloc(table, 20);
    LWMemConFree(table, a);
    // The count is of entries used, not blocks held: freeing a takes 10 off the total of 30 but
    // leaves its slot, so b is still reported as number 1.
    EXPECT_EQ(table->count, 2);
    EXPECT_EQ(table->total, 20);
    LWMemConFree(table, a);  // no longer recorded: nothing happens
    EXPECT_EQ(table->total, 20);
    LWMemConDestroy(&table);
    EXPECT_EQ(Report(), (std::vector<std::string>{"MEMCON: ALLOC COUNT = 2, TOTAL SIZE = 20",
                                                  "MEMCON: FREE MEM(1) SIZE = 20 ADDR = " + Address(b)}));
}

TEST_F(LWMemConTest, SizesBelowOneGiveNothing) {
    LWMemCon* table = LWMemConCreate();
    EXPECT_EQ(LWMemConAlloc(table, 0), nullptr);
    EXPECT_EQ(LWMemConAlloc(table, -5), nullptr);
    void* a = LWMemConAlloc(table, 8);
    EXPECT_EQ(LWMemConRealloc(table, a, 0), nullptr);
    // The refused resize leaves a recorded at its old size, so neither figure moves.
    EXPECT_EQ(table->count, 1);
    EXPECT_EQ(table->total, 8);
    LWMemConDestroy(&table);
}

TEST_F(LWMemConTest, ReallocateKeepsTheEntryAndTheContents) {
    LWMemCon* table = LWMemConCreate();
    // This block takes entry 0, so the one resized below sits at entry 1 and a lookup that always
    // hit the first entry would fail.
    LWMemConAlloc(table, 4);
    auto* a = static_cast<char*>(LWMemConAlloc(table, 10));
    memcpy(a, "abcdefghij", 10);
    auto* b = static_cast<char*>(LWMemConRealloc(table, a, 30));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(memcmp(b, "abcdefghij", 10), 0);
    EXPECT_EQ(table->count, 2);
    // The old size is replaced, not added to: 4 + 10 becomes 4 + 30 = 34.
    EXPECT_EQ(table->total, 34);
    EXPECT_EQ(table->sizes[1], 30);
    EXPECT_EQ(table->addresses[1], b);
    // A null block is allocated (recorded and zeroed).
    auto* c = static_cast<char*>(LWMemConRealloc(table, nullptr, 6));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[5], 0);
    EXPECT_EQ(table->count, 3);
    LWMemConDestroy(&table);
}

TEST_F(LWMemConTest, OnlyTheFirst32767BlocksAreRecorded) {
    LWMemCon* table = LWMemConCreate();
    for (int i = 0; i < LW_MEMCON_USABLE; ++i) ASSERT_NE(LWMemConAlloc(table, 1), nullptr);
    EXPECT_EQ(table->count, LW_MEMCON_USABLE);
    auto* extra = static_cast<char*>(LWMemConAlloc(table, 3));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(table->count, LW_MEMCON_USABLE);
    // A block that finds the table full still adds its 3 bytes to the total, though it gets no
    // entry.
    EXPECT_EQ(table->total, LW_MEMCON_USABLE + 3);
    // Ignored means the memory is not released either, which is why extra can still be written and
    // resized below.
    LWMemConFree(table, extra);  // not recorded: ignored
    EXPECT_EQ(table->total, LW_MEMCON_USABLE + 3);
    // Reallocating the unrecorded block keeps its contents.
    memcpy(extra, "xyz", 3);
    auto* grown = static_cast<char*>(LWMemConRealloc(table, extra, 8));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(memcmp(grown, "xyz", 3), 0);
    // The table holds no entry for this block, so the test releases it itself.
    free(grown);
    LWMemConDestroy(&table);
}

} // namespace
