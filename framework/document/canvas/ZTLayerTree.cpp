// The tree operations of a layer and the rules that decide through its ancestors whether it counts as
// visible, selected, locked or editable, where it draws, and on which layer a clipping layer clips.
#include "framework/document/canvas/ZTLayer.h"

namespace Zantor {

// Compares pointers among direct children only and gives the first match. A layer deeper in the
// tree yields -1.
int32_t ZTLayer::IndexOfChild(const std::shared_ptr<ZTLayer>& layer) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i] == layer) return int32_t(i);
    return -1;
}

bool ZTLayer::ContainsDescendant(const std::shared_ptr<ZTLayer>& layer) const {
    for (const auto& child : m_children)
        if (child == layer || child->ContainsDescendant(layer)) return true;
    return false;
}

bool ZTLayer::AppendChild(const std::shared_ptr<ZTLayer>& child) {
    return InsertChild(child, GetChildCount());
}

// A negative index inserts at the front, an index equal to the child count appends, and a larger
// one is refused. With three children, -2 becomes 0, 3 appends and 4 returns false. The child must
// not be null, since its parent link is written.
bool ZTLayer::InsertChild(const std::shared_ptr<ZTLayer>& child, int32_t index) {
    if (!IsFolder() || (m_attributes & LayerBits::kAttrLocked) || index > GetChildCount()) return false;
    m_children.insert(m_children.begin() + (index < 0 ? 0 : index), child);
    child->m_parent = m_self;
    return true;
}

// Makes none of InsertChild's folder, lock or index checks, so it also fills a folder whose
// kAttrLocked is set.
void ZTLayer::AppendChildUnchecked(const std::shared_ptr<ZTLayer>& child) {
    m_children.push_back(child);
    child->m_parent = m_self;
}

bool ZTLayer::IsVisibleInHierarchy() {
    for (auto layer = GetShared(); layer; layer = layer->GetParent()) {
        if (!layer->IsVisible()) return false;
        if (layer->IsClipping()) {
            // A clipping layer disappears with its base, a sibling that this upward walk would
            // otherwise not test. Without a base no condition is added.
            auto base = layer->GetClipBase();
            if (base && (!base->IsVisible() || base->TestAttributeFlags(LayerBits::kAttrHidden))) return false;
        }
        if (layer->TestAttributeFlags(LayerBits::kAttrHidden)) return false;
    }
    return true;
}

bool ZTLayer::IsSelectedInHierarchy() const {
    if (IsSelected()) return true;
    for (auto layer = GetParent(); layer; layer = layer->GetParent())
        if (layer->IsSelected()) return true;
    return false;
}

bool ZTLayer::IsEditable() {
    constexpr uint32_t kBlocking = LayerBits::kAttrNotEditable | LayerBits::kAttrHidden;
    auto owner = ZTElement::GetParent();
    if (!IsVisible() || HasOwnLock() || (owner && owner->IsLocked())) return false;
    if (m_type & LayerBits::kTypeCanvasOwned) return false;
    if (m_attributes & kBlocking) return false;
    // One hidden, locked or blocked ancestor is enough to refuse; kTypeCanvasOwned is tested on
    // the layer itself only.
    for (auto layer = GetParent(); layer; layer = layer->GetParent())
        if (!layer->IsVisible() || layer->HasOwnLock() || layer->TestAttributeFlags(kBlocking)) return false;
    return true;
}

std::shared_ptr<ZTVOffscreen> ZTLayer::GetDrawTarget(SPoint& origin) {
    if (!IsEditable()) return nullptr;
    // With bits 2 and 4 of m_select both clear, the layer's own render offscreen is the target.
    // Bit 2 asks for the mask, which must also be owned and have visibility bit 2 set; a value of
    // 4 alone gives no target.
    if (!(m_select & 6)) {
        if (!(m_type & LayerBits::kTypeRenderOwn)) return nullptr;
        origin = GetRenderOffscreenOrigin();
        return m_renderOffscreen;
    }
    if ((m_select & 2) && (m_type & LayerBits::kTypeMaskOwn) && (m_visibility & 2)) {
        origin = GetMaskOffscreenOrigin();
        return m_maskOffscreen;
    }
    return nullptr;
}

void ZTLayer::SetLocked(bool on) {
    // kAttrLocked on the layer or an ancestor freezes the lock bit, so unlocking is refused as
    // silently as locking.
    for (auto layer = GetShared(); layer; layer = layer->GetParent())
        if (layer->TestAttributeFlags(LayerBits::kAttrLocked)) return;
    Apply(m_lock, 1, on);
}

bool ZTLayer::IsPassThrough() const {
    auto self = m_self.lock();
    return m_composite == LayerBits::kCompositePassThrough && !HasLayerEffect(self) && !IsLayerPreviewColorTypeInUse(self);
}

std::shared_ptr<ZTLayer> ZTLayer::GetClipBase() {
    if (!IsClipping()) return nullptr;
    auto parent = GetParent();
    if (GetUIntOrZero(LayerParam::kOutputAttribute) != 0) return nullptr;
    if (parent && parent->GetUIntOrZero(LayerParam::kFolderCompositeGroup) != 0) return nullptr;
    if (!parent) return nullptr;
    const int32_t at = parent->IndexOfChild(GetShared());
    // Walks from the sibling just before this layer towards index 0. Other clipping layers are
    // passed over and the first non-clipping one decides alone: with children A, B, C where B and
    // C clip, C skips B and gets A. If A does not qualify the result is empty, even when a
    // suitable layer lies before A.
    for (int32_t i = at - 1; i >= 0; --i) {
        const auto& child = parent->GetChildAt(i);
        if (child->IsClipping()) continue;
        const bool qualifies = !child->TestTypeFlags(LayerBits::kTypeFilter) &&
                               !(child->IsFolder() && child->IsPassThrough()) && !IsSelectAreaLayer(child) &&
                               !child->HasParameter(LayerParam::kClipExcluded2300) &&
                               !child->HasParameter(LayerParam::kClipExcluded2520) &&
                               child->GetUIntOrZero(LayerParam::kClipGroup) == GetUIntOrZero(LayerParam::kClipGroup) &&
                               child->GetUIntOrZero(LayerParam::kOutputAttribute) == 0;
        return qualifies ? child : nullptr;
    }
    return nullptr;
}

} // namespace Zantor
