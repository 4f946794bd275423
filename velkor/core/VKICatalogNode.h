#pragma once
// Catalog items and groups are counted intrusively: each intrusive pointer owns a reference, and the
// object deletes itself when the last one goes. The count is atomic, so items may be shared by the job
// threads that load and save them.
#include <atomic>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace Velkor {

class VKICatalogNode {
public:
    virtual ~VKICatalogNode() = default;
    virtual void AddRef() const = 0;
    virtual void Release() const = 0;
};

inline void intrusive_ptr_add_ref(const VKICatalogNode* node) { node->AddRef(); }
inline void intrusive_ptr_release(const VKICatalogNode* node) { node->Release(); }

// The reference count under any node interface.
template <class Base>
class VKCIntrusiveHookT : public Base {
public:
    void AddRef() const override { m_references.fetch_add(1, std::memory_order_relaxed); }
    void Release() const override {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    uint32_t GetReferenceCount() const noexcept { return m_references.load(std::memory_order_relaxed); }

protected:
    VKCIntrusiveHookT() = default;
    std::atomic<uint32_t>& ReferenceCounter() const noexcept { return m_references; }
    // A copy is a new object: it starts without references.
    VKCIntrusiveHookT(const VKCIntrusiveHookT&) : Base() {}
    VKCIntrusiveHookT& operator=(const VKCIntrusiveHookT&) { return *this; }

private:
    mutable std::atomic<uint32_t> m_references{0};
};

} // namespace Velkor
