#pragma once
// The tree part shared by bones, nodes and skeletons: a weak link up, shared links to the first child and
// the next sibling. Traversals come twice, read-only (const) and modifiable, with one behaviour.
#include <cstdint>
#include <memory>
#include <vector>

namespace Velkor {

// A position of a pre-order walk over a subtree: the walk's root and the current node. From a node to its
// first child, else its next sibling, else up (never above the walk's root) to the first ancestor with a
// next sibling and on to that sibling; past the last node both pointers are empty (the end position).
template <class N>
class TreeNodeIterator {
public:
    using Pointer = std::shared_ptr<N>;

    TreeNodeIterator() = default;
    TreeNodeIterator(const Pointer& root, const Pointer& current) : m_root(root), m_current(current) {}

    const Pointer& operator*() const noexcept { return m_current; }
    N* operator->() const noexcept { return m_current.get(); }
    const Pointer& GetRoot() const noexcept { return m_root; }

    TreeNodeIterator& operator++();
    TreeNodeIterator& Next() { return ++*this; }

    // The end position.
    void Clear() noexcept {
        m_root.reset();
        m_current.reset();
    }
    void SetCurrent(const Pointer& node) { m_current = node; }

    bool operator==(const TreeNodeIterator& other) const noexcept {
        return m_root == other.m_root && m_current == other.m_current;
    }

private:
    Pointer m_root;
    Pointer m_current;
};

// The node after the subtree of node, never outside the walk's range: a sibling of the walk's root or of
// a node past it is not the range's. Empty, with the iterator at the end, when the walk is over.
template <class N>
std::shared_ptr<N> ClimbToNextNode(TreeNodeIterator<N>& it, std::shared_ptr<N> node) {
    while (node && node != it.GetRoot()) {
        if (auto sibling = node->GetNextSibling()) return sibling;
        auto parent = node->GetParent();
        if (!parent || parent == it.GetRoot()) break;
        node = parent;
    }
    it.Clear();
    return nullptr;
}

template <class N>
void NextNodeInPreorder(TreeNodeIterator<N>& it) {
    const auto current = *it;
    if (!current) return;
    if (auto child = current->GetFirstChild()) {
        it.SetCurrent(child);
        return;
    }
    if (auto next = ClimbToNextNode(it, current)) it.SetCurrent(next);
}

template <class N>
TreeNodeIterator<N>& TreeNodeIterator<N>::operator++() {
    NextNodeInPreorder(*this);
    return *this;
}

template <class I>
class VKITreeNodeT {
public:
    using Ptr = std::shared_ptr<I>;
    using ConstPtr = std::shared_ptr<const I>;
    using Iterator = TreeNodeIterator<I>;
    using ConstIterator = TreeNodeIterator<const I>;

    virtual ~VKITreeNodeT() = default;
    // The parent link is empty or expired.
    virtual bool IsRoot() const = 0;
    virtual bool IsLeaf() const = 0;
    virtual bool IsDescendantOf(const ConstPtr& node) const = 0;
    virtual ConstPtr GetRoot() const = 0;
    virtual Ptr GetRoot() = 0;
    virtual ConstPtr GetParent() const = 0;
    virtual Ptr GetParent() = 0;
    virtual int32_t GetChildCount() const = 0;
    // Empty past the end.
    virtual ConstPtr GetChild(int32_t index) const = 0;
    virtual Ptr GetChild(int32_t index) = 0;
    virtual std::vector<ConstPtr> GetChildren() const = 0;
    virtual std::vector<Ptr> GetChildren() = 0;
    virtual ConstIterator BeginSubtree() const = 0;
    virtual Iterator BeginSubtree() = 0;
    ConstIterator EndSubtree() const { return ConstIterator(); }
    Iterator EndSubtree() { return Iterator(); }
    virtual void SetParent(const std::weak_ptr<I>& parent) = 0;
    virtual void SetNextSibling(const Ptr& node) = 0;
    // Unlinks a child of this node; false when it is none.
    virtual bool RemoveChild(const Ptr& child) = 0;
    virtual ConstPtr GetNextSibling() const = 0;
    virtual Ptr GetNextSibling() = 0;
    virtual ConstPtr GetFirstChild() const = 0;
    virtual Ptr GetFirstChild() = 0;
    // Refuse an empty child, this node and its ancestors, and a child already here; detach from a former
    // parent and link last.
    virtual bool AddChild(const Ptr& child) = 0;
    // As AddChild, but a child already here is moved; an index past the end links last.
    virtual bool InsertChild(uint32_t index, const Ptr& child) = 0;
};

} // namespace Velkor
