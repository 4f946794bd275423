#pragma once
// The intrusive, pooled, doubly linked list of vector objects and of their points. Elements carry their
// own links (m_next, m_prev); the list takes new elements from its pool and hands removed ones back, so
// walking and splicing allocate nothing.
#include <cstdint>

#include "framework/document/vector/ZTVectorPool.h"

namespace Zantor {

template <class Element>
class ZTVectorList {
public:
    explicit ZTVectorList(ZTVectorPoolOf<Element>* pool = nullptr) : m_pool(pool) {}
    virtual ~ZTVectorList() { Clear(); }
    ZTVectorList(const ZTVectorList&) = delete;
    ZTVectorList& operator=(const ZTVectorList&) = delete;

    Element* GetHead() const { return m_head; }
    Element* GetTail() const { return m_tail; }
    int32_t GetCount() const { return m_count; }
    ZTVectorPoolOf<Element>* GetPool() const { return m_pool; }
    // Only while the list is empty.
    void SetPool(ZTVectorPoolOf<Element>* pool) {
        if (!m_head) m_pool = pool;
    }

    // A new element before `before` (null: at the tail).
    Element* InsertNew(Element* before) {
        Element* element = m_pool->New();
        Link(element, before);
        return element;
    }
    Element* AppendNew() { return InsertNew(nullptr); }

    void Link(Element* element, Element* before) {
        element->m_next = before;
        element->m_prev = before ? before->m_prev : m_tail;
        (element->m_prev ? element->m_prev->m_next : m_head) = element;
        (before ? before->m_prev : m_tail) = element;
        ++m_count;
    }
    void Unlink(Element* element) {
        (element->m_prev ? element->m_prev->m_next : m_head) = element->m_next;
        (element->m_next ? element->m_next->m_prev : m_tail) = element->m_prev;
        element->m_next = element->m_prev = nullptr;
        --m_count;
    }
    void Remove(Element* element) {
        Unlink(element);
        m_pool->Delete(element);
    }
    // Head to tail.
    void Clear() {
        while (Element* element = m_head) {
            m_head = element->m_next;
            element->m_next = element->m_prev = nullptr;
            m_pool->Delete(element);
        }
        m_tail = nullptr;
        m_count = 0;
    }

private:
    Element* m_head = nullptr;
    Element* m_tail = nullptr;
    int32_t m_count = 0;
    ZTVectorPoolOf<Element>* m_pool;
};

} // namespace Zantor
