// Vector pools and their memory manager: block growth counted in the framework allocator, last-in first-out
// reuse, a constructor that throws, and elements left in use when the pools go.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTVectorMemoryManager.h"
#include "framework/foundation/ZTAllocator.h"

using namespace vectortest;

namespace {

// Yields 0 when there is no default allocator. The tests use only differences between two
// readings, so whatever was allocated earlier does not matter.
int64_t VirtualBytes() {
    auto allocator = ZTAllocator::GetDefault();
    return allocator ? allocator->GetVirtualTotal() : 0;
}

// alive goes up only once a constructor has got past the throw. C++ runs no destructor for an
// object whose constructor threw, so the count stays balanced.
struct Counted {
    static inline int32_t alive = 0;
    static inline bool failNext = false;
    double payload[3] = {};
    Counted() {
        if (failNext) {
            // Cleared before the throw, so one setting fails exactly one construction and the next
            // New succeeds.
            failNext = false;
            throw std::runtime_error("constructor fails");
        }
        ++alive;
    }
    ~Counted() { --alive; }
};

// Blocks are counted in the default allocator while it exists.
class VectorPoolTest : public ::testing::Test {
protected:
    // googletest calls SetUp before the test body and TearDown after it. Pools that are locals of
    // a test are therefore gone before the allocator is released.
    void SetUp() override { ZTAllocator::AcquireDefault(); }
    void TearDown() override { ZTAllocator::ReleaseDefault(); }
};

} // namespace

TEST_F(VectorPoolTest, BlocksDoubleAndAreCountedInTheFrameworkAllocator) {
    if (ZTVectorChunkPool::kPlainAllocation) GTEST_SKIP() << "new/delete build: no blocks";
    ZTVectorMemoryManager memory;
    ZTVectorCurvePool* pool = memory.GetBezierCurvePool();
    EXPECT_EQ(pool, memory.GetBezierCurvePool()) << "made once";
    // Read after the pool is made, so the difference below covers only what New takes.
    const int64_t before = VirtualBytes();
    std::vector<ZTVectorCurve*> points;
    points.push_back(pool->New());
    const int64_t firstBlock = VirtualBytes() - before;
    EXPECT_GE(firstBlock, int64_t(256 * sizeof(ZTVectorBezierCurve))) << "256 chunks at once";
    // Starts at 1 because the first point is already taken: 1 + 255 fills the block of 256
    // exactly.
    for (int32_t i = 1; i < 256; ++i) points.push_back(pool->New());
    EXPECT_EQ(VirtualBytes() - before, firstBlock) << "the first block holds 256";
    points.push_back(pool->New());
    const int64_t secondBlock = VirtualBytes() - before - firstBlock;
    EXPECT_GE(secondBlock, int64_t(512 * sizeof(ZTVectorBezierCurve))) << "the 257th takes a block of 512";
    EXPECT_LT(secondBlock, 2 * firstBlock + 4096);
    for (ZTVectorCurve* p : points) pool->Delete(p);
    EXPECT_EQ(VirtualBytes() - before, firstBlock + secondBlock) << "memory stays with the pool";

    // Last in, first out.
    ZTVectorCurve* a = pool->New();
    ZTVectorCurve* b = pool->New();
    // a was handed out before b and b is still in use, so getting a back shows that the order of
    // freeing counts, not the order of first use.
    pool->Delete(a);
    EXPECT_EQ(pool->New(), a);
    pool->Delete(b);
    EXPECT_EQ(pool->New(), b);
}

TEST_F(VectorPoolTest, EachPoolStartsWithItsCountAndTheMemoryManagerFreesEveryBlock) {
    if (ZTVectorChunkPool::kPlainAllocation) GTEST_SKIP() << "new/delete build: no blocks";
    const int64_t before = VirtualBytes();
    const struct {
        // start is the number of chunks expected in the first block. The lambdas capture nothing,
        // so they convert to plain function pointers and bring the different pool types to one
        // base.
        int32_t start;
        ZTVectorPoolBase* (*get)(ZTVectorMemoryManager&);
        size_t size;
    } pools[] = {
        {32, [](ZTVectorMemoryManager& m) -> ZTVectorPoolBase* { return m.GetCurvePool(); }, sizeof(ZTVectorCurve)},
        {256, [](ZTVectorMemoryManager& m) -> ZTVectorPoolBase* { return m.GetSplineCurvePool(); }, sizeof(ZTVectorSplineCurve)},
        {32, [](ZTVectorMemoryManager& m) -> ZTVectorPoolBase* { return m.GetCubicBezierCurvePool(); }, sizeof(ZTVectorCubicBezierCurve)},
        {64, [](ZTVectorMemoryManager& m) -> ZTVectorPoolBase* { return m.GetStrokePool(); }, sizeof(ZTVectorStroke)},
        {8, [](ZTVectorMemoryManager& m) -> ZTVectorPoolBase* { return m.GetFillPool(); }, sizeof(ZTVectorFill)},
        {8, [](ZTVectorMemoryManager& m) -> ZTVectorPoolBase* { return m.GetBalloonPool(); }, sizeof(ZTVectorBalloon)},
        {8, [](ZTVectorMemoryManager& m) -> ZTVectorPoolBase* { return m.GetRulerPool(); }, sizeof(ZTVectorRuler)},
    };
    {
        // The inner scope ends the memory manager's life before the last check, while the
        // allocator still exists.
        ZTVectorMemoryManager memory;
        for (const auto& p : pools) {
            ZTVectorPoolBase* pool = p.get(memory);
            // Read after the getter, so making the pool is not counted, but before the first
            // Allocate, which has to take the block.
            const int64_t mark = VirtualBytes();
            std::vector<void*> taken;
            for (int32_t i = 0; i < p.start; ++i) taken.push_back(pool->Allocate());
            const int64_t block = VirtualBytes() - mark;
            EXPECT_GE(block, int64_t(p.start * p.size));
            // With a start of 8 the block must hold 8 elements but stay below 9 elements plus 4096
            // bytes, which leaves some room for overhead.
            EXPECT_LT(block, int64_t((p.start + 1) * p.size + 4096)) << "one block of the start count";
            taken.push_back(pool->Allocate());
            EXPECT_GT(VirtualBytes() - mark, block) << "the next element takes a new block";
            // Left in use: the memory manager frees the blocks without destructing them.
        }
        EXPECT_GT(VirtualBytes(), before);
    }
    EXPECT_EQ(VirtualBytes(), before) << "every block goes back with the memory manager";
}

TEST_F(VectorPoolTest, AThrowingConstructorGivesItsChunkBack) {
    ZTVectorPool<Counted, Counted> pool(4);
    Counted* a = pool.New();
    // a is kept only as an address to compare with later; it is not dereferenced again.
    pool.Delete(a);
    Counted::failNext = true;
    EXPECT_THROW(pool.New(), std::runtime_error);
    EXPECT_EQ(Counted::alive, 0);
    Counted* b = pool.New();
    // Plain new and delete promise no particular address, so the comparison holds only for pools
    // with blocks.
    if (!ZTVectorChunkPool::kPlainAllocation) {
        EXPECT_EQ(b, a) << "the chunk went back to the free list";
    }
    EXPECT_EQ(Counted::alive, 1);
    pool.Delete(b);
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(VectorPoolTest, ObjectsPickTheirPointPoolByTheirFlagsInOrder) {
    VectorFile file;
    auto manager = file.Manager(kScratch);
    ZTVectorMemoryManager* memory = manager->GetMemoryManager();
    // 0xA0 is 0x80 with 0x20 and gives the Bezier pool; 0xC0 is 0x80 with 0x40 and gives the cubic
    // one. So 0x80 decides only when neither lower bit is set, and 0x10 alone changes nothing.
    const struct {
        uint32_t flags;
        ZTVectorCurvePool* pool;
    } cases[] = {
        {0x0, memory->GetCurvePool()},          {0x20, memory->GetBezierCurvePool()},
        {0xA0, memory->GetBezierCurvePool()},   {0x40, memory->GetCubicBezierCurvePool()},
        {0xC0, memory->GetCubicBezierCurvePool()}, {0x80, memory->GetSplineCurvePool()},
        {0x10, memory->GetCurvePool()},
    };
    for (const auto& c : cases) {
        ZTVectorObject* o = manager->NewStroke(c.flags);
        EXPECT_EQ(o->GetCurvePool(), c.pool) << std::hex << c.flags;
        ZTVectorCurve* p = o->AppendCurve();
        EXPECT_EQ(p->GetOwner(), o);
        // Checks both directions: a point with the Bezier kind bits must be a ZTVectorBezierCurve,
        // and a point with other bits must not be one.
        EXPECT_EQ(p->GetKindBits() == ZTVectorObject::kBezier, dynamic_cast<ZTVectorBezierCurve*>(p) != nullptr);
    }
}
