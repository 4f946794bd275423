#pragma once
// Fixed-size chunks for the vector pools: blocks of the framework allocator carved into chunks and
// recycled last in, first out. Built with QV_VECTOR_POOL_PLAIN every chunk is its own new/delete block,
// so that a sanitizer sees each element; the pool then still frees what is left when it goes.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTVectorChunkPool {
public:
    // True in the new/delete build: no blocks, no reuse order.
    static const bool kPlainAllocation;

    // chunkSize bytes per chunk, startCount chunks in the first block; each later block doubles.
    ZTVectorChunkPool(size_t chunkSize, int32_t startCount);
    ~ZTVectorChunkPool();
    ZTVectorChunkPool(const ZTVectorChunkPool&) = delete;
    ZTVectorChunkPool& operator=(const ZTVectorChunkPool&) = delete;

    // Throws ZTAllocException when no block can be had.
    void* Take();
    void Give(void* chunk) noexcept;
    // Chunks the next new block will hold.
    int32_t GetNextBlockCount() const;

private:
    struct Store;
    std::unique_ptr<Store> m_store;
};

} // namespace Zantor
