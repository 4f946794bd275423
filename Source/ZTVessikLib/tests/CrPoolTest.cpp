// Entries from chained blocks: blocks come as needed, and trimming gives back exactly the empty ones.
#include <gtest/gtest.h>

#include <vector>

#include "Source/ZTVessikLib/CrPool.h"

using namespace Hevrin;

namespace {
struct Counted {
    static inline int live = 0;
    int value;
    explicit Counted(int v) : value(v) { ++live; }
    ~Counted() { --live; }
};
} // namespace

TEST(CrBlockPool, TrimFreesOnlyEmptyBlocksAndReusesTheRest) {
    std::vector<Counted*> entries;
    {
        CrBlockPool<Counted> pool;
        for (int i = 0; i < 450; ++i) entries.push_back(pool.Alloc(i));
        EXPECT_EQ(pool.BlockCount(), 3);
        // Empty the first block completely and half of the second.
        for (int i = 0; i < 300; ++i) pool.Free(entries[size_t(i)]);
        pool.Trim();
        EXPECT_EQ(pool.BlockCount(), 2);
        EXPECT_EQ(pool.UsedCount(), 150);
        for (int i = 300; i < 450; ++i) EXPECT_EQ(entries[size_t(i)]->value, i);
        // The free half of the second block and the spare of the third serve new entries.
        for (int i = 0; i < 250; ++i) ASSERT_NE(pool.Alloc(i), nullptr);
        EXPECT_EQ(pool.BlockCount(), 2);
        ASSERT_NE(pool.Alloc(0), nullptr);
        EXPECT_EQ(pool.BlockCount(), 3);
    }
    EXPECT_EQ(Counted::live, 0) << "the pool's end destroys the entries still in use";
}
