/*
 * Hands out and takes back chunks of one fixed size, in one of two builds chosen by
 * QV_VECTOR_POOL_PLAIN. In the pooled build Take and Give work on a boost::pool whose blocks come
 * from the framework's allocator, and a failed block ends as a ZTAllocException. In the plain
 * build a chunk is its own operator new block, held in a set until Give or the destructor deletes
 * it.
 */
#include "framework/document/vector/ZTVectorChunkPool.h"

#include <boost/pool/pool.hpp>
#include <unordered_set>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {

constexpr int16_t kChunkNoMemoryCode = 400;

// Blocks of pages from the default allocator, counted in its virtual total.
struct SFrameworkBlockAllocator {
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    // Null on failure, so that the pool halves a large block count and tries once more.
    static char* malloc(size_type bytes) noexcept {
        try {
            return static_cast<char*>(ZTAllocator::AllocateVirtual(ZTAllocator::GetDefault(), bytes));
        } catch (const ZTAllocException&) {
            return nullptr;
        }
    }
    static void free(char* block) { ZTAllocator::Free(block); }
};

} // namespace

#ifdef QV_VECTOR_POOL_PLAIN
const bool ZTVectorChunkPool::kPlainAllocation = true;

struct ZTVectorChunkPool::Store {
    size_t chunkSize;
    std::unordered_set<void*> live;
};

ZTVectorChunkPool::ZTVectorChunkPool(size_t chunkSize, int32_t) : m_store(new Store{chunkSize, {}}) {}

ZTVectorChunkPool::~ZTVectorChunkPool() {
    for (void* chunk : m_store->live) ::operator delete(chunk);
}

void* ZTVectorChunkPool::Take() {
    void* chunk = ::operator new(m_store->chunkSize);
    try {
        // The insert can throw; the set does not know the chunk yet, so it must be deleted here or
        // it would leak.
        m_store->live.insert(chunk);
    } catch (...) {
        ::operator delete(chunk);
        throw;
    }
    return chunk;
}

void ZTVectorChunkPool::Give(void* chunk) noexcept {
    // Null, or a chunk already given back, is not in the set: erase returns 0 and nothing is
    // deleted.
    if (m_store->live.erase(chunk)) ::operator delete(chunk);
}

int32_t ZTVectorChunkPool::GetNextBlockCount() const { return 1; }
#else
const bool ZTVectorChunkPool::kPlainAllocation = false;

struct ZTVectorChunkPool::Store {
    boost::pool<SFrameworkBlockAllocator> pool;
};

// The last argument, 0, sets no upper limit on how far block sizes grow.
ZTVectorChunkPool::ZTVectorChunkPool(size_t chunkSize, int32_t startCount)
    : m_store(new Store{boost::pool<SFrameworkBlockAllocator>(chunkSize, size_t(startCount), 0)}) {}

// The pool's purge returns every block.
ZTVectorChunkPool::~ZTVectorChunkPool() = default;

void* ZTVectorChunkPool::Take() {
    void* chunk = m_store->pool.malloc();
    if (!chunk)
        throw ZTAllocException(kChunkNoMemoryCode, __FILE__, __LINE__, "no block for vector chunks",
                               int64_t(m_store->pool.get_requested_size()) * m_store->pool.get_next_size());
    return chunk;
}

void ZTVectorChunkPool::Give(void* chunk) noexcept {
    // The pool writes its free-list link into the chunk itself, so null must not reach it.
    if (chunk) m_store->pool.free(chunk);
}

int32_t ZTVectorChunkPool::GetNextBlockCount() const { return int32_t(m_store->pool.get_next_size()); }
#endif

} // namespace Zantor
