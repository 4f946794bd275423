#pragma once
// Pools of vector elements: one per point kind and per object kind. An element lives from Allocate to
// Release; its memory goes back to the system only with the pool. Lists see a pool through the face of
// their element base (ZTVectorPoolOf), so that an object list never needs its kind's class.
#include <cstdint>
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
        m_chunks.Give(typed);
    }

    const ZTVectorChunkPool& GetChunks() const { return m_chunks; }

private:
    T* Make() {
        void* chunk = m_chunks.Take();
        try {
            return new (chunk) T();
        } catch (...) {
            // The chunk was never an element: it goes back to the free list, then the failure goes on.
            m_chunks.Give(chunk);
            throw;
        }
    }

    ZTVectorChunkPool m_chunks;
};

class ZTVectorCurve;
class ZTVectorObject;
using ZTVectorCurvePool = ZTVectorPoolOf<ZTVectorCurve>;
using ZTVectorObjectPool = ZTVectorPoolOf<ZTVectorObject>;

} // namespace Zantor
