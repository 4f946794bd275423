#pragma once
// The tree part of VKITreeNodeT implemented once: VKCTreeNodeItemT holds the links up and sideways,
// VKCTreeNodeBaseT the first child and the child operations, VKCTreeInnerNodeT is what node classes
// derive from, VKCTreeNodeT a node of an interface with tree operations only. Nodes live in shared
// pointers only.
#include "velkor/core/VKITreeNodeT.h"

namespace Velkor {

template <class I>
class VKCTreeNodeItemT : public I, public std::enable_shared_from_this<VKCTreeNodeItemT<I>> {
public:
    using Ptr = std::shared_ptr<I>;
    using ConstPtr = std::shared_ptr<const I>;
    using Iterator = TreeNodeIterator<I>;
    using ConstIterator = TreeNodeIterator<const I>;

    bool IsRoot() const override { return m_parent.expired(); }

    bool IsDescendantOf(const ConstPtr& node) const override {
        if (!node) return false;
        for (ConstPtr p = GetParent(); p; p = p->GetParent())
            if (p == node) return true;
        return false;
    }

    // Up the parent links in a loop: trees come from files and may be as deep as they are long.
    ConstPtr GetRoot() const override {
        ConstPtr node = Self();
        while (ConstPtr parent = node->GetParent()) node = std::move(parent);
        return node;
    }
    Ptr GetRoot() override {
        Ptr node = Self();
        while (Ptr parent = node->GetParent()) node = std::move(parent);
        return node;
    }
    ConstPtr GetParent() const override { return m_parent.lock(); }
    Ptr GetParent() override { return m_parent.lock(); }

    ConstIterator BeginSubtree() const override { return ConstIterator(Self(), Self()); }
    Iterator BeginSubtree() override { return Iterator(Self(), Self()); }

    void SetParent(const std::weak_ptr<I>& parent) override { m_parent = parent; }
    void SetNextSibling(const Ptr& node) override { m_nextSibling = node; }
    ConstPtr GetNextSibling() const override { return m_nextSibling; }
    Ptr GetNextSibling() override { return m_nextSibling; }

protected:
    Ptr Self() { return this->shared_from_this(); }
    ConstPtr Self() const { return this->shared_from_this(); }
    Ptr TakeNextSibling() noexcept { return std::move(m_nextSibling); }

private:
    std::weak_ptr<I> m_parent;
    Ptr m_nextSibling;
};

template <class I>
class VKCTreeNodeBaseT : public VKCTreeNodeItemT<I> {
public:
    using typename VKCTreeNodeItemT<I>::Ptr;
    using typename VKCTreeNodeItemT<I>::ConstPtr;

    // Frees the subtree and the following siblings node by node: a deep or long chain freed one
    // destructor inside the next would run out of stack. Nodes held elsewhere stay whole.
    ~VKCTreeNodeBaseT() override {
        std::vector<Ptr> pending;
        if (m_firstChild) pending.push_back(std::move(m_firstChild));
        if (Ptr next = this->TakeNextSibling()) pending.push_back(std::move(next));
        while (!pending.empty()) {
            Ptr node = std::move(pending.back());
            pending.pop_back();
            if (node.use_count() != 1) continue;
            auto* base = dynamic_cast<VKCTreeNodeBaseT*>(node.get());
            if (!base) continue;
            if (base->m_firstChild) pending.push_back(std::move(base->m_firstChild));
            if (Ptr next = base->TakeNextSibling()) pending.push_back(std::move(next));
        }
    }

    bool IsLeaf() const override { return !m_firstChild; }

    int32_t GetChildCount() const override {
        int32_t count = 0;
        for (ConstPtr c = m_firstChild; c; c = c->GetNextSibling()) ++count;
        return count;
    }
    ConstPtr GetChild(int32_t index) const override {
        ConstPtr c = m_firstChild;
        for (int32_t i = 0; c && i < index; ++i) c = c->GetNextSibling();
        return index < 0 ? nullptr : c;
    }
    Ptr GetChild(int32_t index) override {
        Ptr c = m_firstChild;
        for (int32_t i = 0; c && i < index; ++i) c = c->GetNextSibling();
        return index < 0 ? nullptr : c;
    }
    std::vector<ConstPtr> GetChildren() const override {
        std::vector<ConstPtr> children;
        for (ConstPtr c = m_firstChild; c; c = c->GetNextSibling()) children.push_back(c);
        return children;
    }
    std::vector<Ptr> GetChildren() override {
        std::vector<Ptr> children;
        for (Ptr c = m_firstChild; c; c = c->GetNextSibling()) children.push_back(c);
        return children;
    }
    ConstPtr GetFirstChild() const override { return m_firstChild; }
    Ptr GetFirstChild() override { return m_firstChild; }

    bool RemoveChild(const Ptr& child) override {
        if (!child || child->GetParent().get() != static_cast<const I*>(this)) return false;
        Ptr before;
        if (m_firstChild == child) {
            m_firstChild = child->GetNextSibling();
        } else {
            before = m_firstChild;
            while (before && before->GetNextSibling() != child) before = before->GetNextSibling();
            if (!before) return false;
            before->SetNextSibling(child->GetNextSibling());
        }
        if (m_lastChild.lock() == child) m_lastChild = before;
        child->SetParent(std::weak_ptr<I>());
        child->SetNextSibling(nullptr);
        return true;
    }

    bool AddChild(const Ptr& child) override {
        if (!Acceptable(child)) return false;
        Ptr former = child->GetParent();
        if (former.get() == static_cast<I*>(this)) return false;
        if (former) former->RemoveChild(child);
        if (Ptr last = LastChild())
            last->SetNextSibling(child);
        else
            m_firstChild = child;
        m_lastChild = child;
        child->SetParent(this->Self());
        return true;
    }

    // Links a detached child after lastChild (this node's last child, or empty when it has none) without
    // the checks of AddChild: for builders that make a tree in one pass and know it has no cycle.
    void AppendDetachedChild(const Ptr& child, const Ptr& lastChild) {
        if (lastChild)
            lastChild->SetNextSibling(child);
        else
            m_firstChild = child;
        m_lastChild = child;
        child->SetParent(this->Self());
    }

    bool InsertChild(uint32_t index, const Ptr& child) override {
        if (!Acceptable(child)) return false;
        if (Ptr former = child->GetParent()) former->RemoveChild(child);
        if (index == 0 || !m_firstChild) {
            child->SetNextSibling(m_firstChild);
            m_firstChild = child;
        } else {
            Ptr n = m_firstChild;
            for (uint32_t i = 1; i < index; ++i) {
                Ptr next = n->GetNextSibling();
                if (!next) break;
                n = next;
            }
            child->SetNextSibling(n->GetNextSibling());
            n->SetNextSibling(child);
        }
        if (!child->GetNextSibling()) m_lastChild = child;
        child->SetParent(this->Self());
        return true;
    }

private:
    // Not empty, not this node, not one of its ancestors: no cycle can form. A leaf is no one's ancestor,
    // so a tree built from the top down never walks up.
    bool Acceptable(const Ptr& child) const {
        return child && child.get() != static_cast<const I*>(this) && (child->IsLeaf() || !this->IsDescendantOf(child));
    }

    // The remembered last child while it still is one (links may be set from outside), else found by walking.
    Ptr LastChild() {
        Ptr last = m_lastChild.lock();
        if (!last || last->GetNextSibling() || last->GetParent().get() != static_cast<I*>(this)) {
            last = m_firstChild;
            while (last)
                if (Ptr next = last->GetNextSibling())
                    last = std::move(next);
                else
                    break;
        }
        return last;
    }

    Ptr m_firstChild;
    // So that appending a child does not walk its siblings.
    std::weak_ptr<I> m_lastChild;
};

template <class I>
class VKCTreeInnerNodeT : public VKCTreeNodeBaseT<I> {};

template <class I>
class VKCTreeNodeT final : public VKCTreeInnerNodeT<I> {};

} // namespace Velkor
