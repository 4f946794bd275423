#pragma once
// Pools of vector elements: one per point kind and per object kind. An element lives from Allocate to
// Release; its memory goes back to the system only with the pool. Lists see a pool through the face of
// their element base (ZTVectorPoolOf), so that an object list never needs its kind's class.
#include <cstdint>
#include <cstring>
#include <new>

#include "framework/document/vector/ZTVectorChunkPool.h"

namespace Zantor {

class ZTVectorPoolBase {
public:
    virtual ~ZTVectorPoolBase() = default;
    // A constructed element (as its own class's address); throws ZTAllocException when no memory is left.
    virtual void* Allocate() = 0;
    virtual void Release(void* element) = 0;
};

template <class Element>
class ZTVectorPoolOf : public ZTVectorPoolBase {
public:
    virtual Element* New() = 0;
    // Runs the element's destructor and keeps its chunk for the next New.
    virtual void Delete(Element* element) noexcept = 0;
};

template <class T, class Element>
class ZTVectorPool final : public ZTVectorPoolOf<Element> {
public:
    explicit ZTVectorPool(int32_t startCount) : m_chunks(sizeof(T), startCount) {}
    // Elements still in use are not destructed: their owners are gone with the memory manager.
    ~ZTVectorPool() override = default;

    void* Allocate() override { return Make(); }
    void Release(void* element) override { Delete(static_cast<T*>(element)); }
    Element* New() override { return Make(); }
    void Delete(Element* element) noexcept override {
        if (!element) return;
        T* typed = static_cast<T*>(element);
        typed->~T();
        GiveChunk(typed);
    }

    const ZTVectorChunkPool& GetChunks() const { return m_chunks; }

private:
    static_assert(sizeof(T) >= sizeof(void*), "a free chunk holds the link to the next");

    T* Make() {
        void* chunk = TakeChunk();
        try {
            return new (chunk) T();
        } catch (...) {
            // The chunk was never an element: it goes back to the free list, then the failure goes on.
            GiveChunk(chunk);
            throw;
        }
    }
    // Released chunks are reused last in, first out from a list kept here, in front of the block store;
    // the new/delete build hands each straight back so that a sanitizer sees it.
    void* TakeChunk() {
        if (!m_free) return m_chunks.Take();
        void* chunk = m_free;
        std::memcpy(&m_free, chunk, sizeof m_free);
        return chunk;
    }
    void GiveChunk(void* chunk) noexcept {
        if (ZTVectorChunkPool::kPlainAllocation) {
            m_chunks.Give(chunk);
            return;
        }
        std::memcpy(chunk, &m_free, sizeof m_free);
        m_free = chunk;
    }

    ZTVectorChunkPool m_chunks;
    void* m_free = nullptr;
};

class ZTVectorCurve;
class ZTVectorObject;
using ZTVectorCurvePool = ZTVectorPoolOf<ZTVectorCurve>;
using ZTVectorObjectPool = ZTVectorPoolOf<ZTVectorObject>;

} // namespace Zantor
