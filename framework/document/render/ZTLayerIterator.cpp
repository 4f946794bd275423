/*
 * Walks a layer tree by keeping the layer last returned, its parent and its index in that parent,
 * so no stack is needed. Next moves to the following sibling and lets Descend go down to its
 * deepest first child, or climbs to the parent when no sibling is left. Layers must not be moved
 * during a walk, since the saved index would no longer match.
 */
#include "framework/document/render/ZTLayerIterator.h"

#include "framework/document/canvas/ZTLayer.h"

namespace Zantor {

ZTLayerIterator::ZTLayerIterator(const std::shared_ptr<ZTLayer>& start) : m_parent(start) {}

ZTLayerIterator::~ZTLayerIterator() = default;

void ZTLayerIterator::Descend() {
    while (m_current->IsFolder() && m_current->GetChildCount() > 0) {
        m_parent = m_current;
        m_current = m_current->GetChildAt(0);
        m_index = 0;
    }
}

bool ZTLayerIterator::Next(std::shared_ptr<ZTLayer>& out) {
    if (!m_parent) {
        m_current.reset();
        out.reset();
        return false;
    }
    if (m_first) {
        m_first = 0;
        m_current = m_parent;
        m_index = 0;
        Descend();
        if (m_current == m_parent) {
            // The start has no children: it is its own walked subtree.
            m_parent = m_current->GetParent();
            m_index = m_parent ? m_parent->IndexOfChild(m_current) : 0;
        }
        out = m_current;
        return true;
    }
    // With a root holding folder A (a, b) and layer C, the calls return a, b, A, C, root. After b
    // the index is 1 of 2 children, so the walk climbs to A and looks up A's own index, 0, which
    // makes C the next sibling.
    if (m_index < m_parent->GetChildCount() - 1) {
        ++m_index;
        m_current = m_parent->GetChildAt(m_index);
        Descend();
        out = m_current;
        return true;
    }
    m_current = m_parent;
    m_parent = m_current->GetParent();
    m_index = m_parent ? m_parent->IndexOfChild(m_current) : 0;
    out = m_current;
    return true;
}

} // namespace Zantor
