#pragma once
// Fixed-size entries handed out from chained blocks of 200, so that many small allocations cost one each
// per block and a torn-down owner can give whole blocks back.
#include <cstddef>
#include <new>
#include <utility>

#include "Source/ZTVessikLib/CrState.h"

namespace Hevrin {

template <class T>
class CrBlockPool {
public:
    static constexpr int kBlockEntries = 200;

    CrBlockPool() = default;
    ~CrBlockPool() { FreeBlocks(true); }
    CrBlockPool(const CrBlockPool&) = delete;
    CrBlockPool& operator=(const CrBlockPool&) = delete;

    // Null (error state: out of memory) when no block can be had.
    template <class... Args>
    T* Alloc(Args&&... args) {
        if (!m_free && !AddBlock()) return nullptr;
        Slot* slot = m_free;
        m_free = slot->next;
        slot->used = true;
        ++m_used;
        return new (slot->storage) T(std::forward<Args>(args)...);
    }

    void Free(T* entry) noexcept {
        if (!entry) return;
        entry->~T();
        Slot* slot = reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(entry) - offsetof(Slot, storage));
        slot->used = false;
        slot->next = m_free;
        m_free = slot;
        --m_used;
    }

    // Empty blocks go back to the system; the free list is chained again from the blocks kept.
    void Trim() noexcept { FreeBlocks(false); }

    int BlockCount() const noexcept {
        int n = 0;
        for (Block* b = m_blocks; b; b = b->next) ++n;
        return n;
    }
    int UsedCount() const noexcept { return m_used; }

private:
    struct Slot {
        Slot* next;
        bool used;
        alignas(T) unsigned char storage[sizeof(T)];
    };
    struct Block {
        Block* next;
        Slot slots[kBlockEntries];
    };

    bool AddBlock() noexcept {
        Block* block = new (std::nothrow) Block;
        if (!block) {
            CrSetError(kCrDetailOutOfMemory);
            return false;
        }
        block->next = m_blocks;
        m_blocks = block;
        for (int i = kBlockEntries - 1; i >= 0; --i) {
            block->slots[i].used = false;
            block->slots[i].next = m_free;
            m_free = &block->slots[i];
        }
        return true;
    }

    void FreeBlocks(bool all) noexcept {
        m_free = nullptr;
        Block** link = &m_blocks;
        while (Block* block = *link) {
            bool anyUsed = false;
            for (const Slot& s : block->slots) anyUsed = anyUsed || s.used;
            if (all || !anyUsed) {
                if (anyUsed)
                    for (Slot& s : block->slots)
                        if (s.used) reinterpret_cast<T*>(s.storage)->~T();
                *link = block->next;
                delete block;
                continue;
            }
            for (int i = kBlockEntries - 1; i >= 0; --i)
                if (!block->slots[i].used) {
                    block->slots[i].next = m_free;
                    m_free = &block->slots[i];
                }
            link = &block->next;
        }
        if (all) m_used = 0;
    }

    Block* m_blocks = nullptr;
    Slot* m_free = nullptr;
    int m_used = 0;
};

} // namespace Hevrin
