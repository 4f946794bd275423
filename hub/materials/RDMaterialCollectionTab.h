#pragma once
// The strip of two tabs above the collection lists: the user's own collections and all others. It
// highlights the tab under the pointer, reports a press on the other tab, and shows a small picture beside
// the second tab while that list has changes the user has not looked at.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor::Rhodane {

// Sent by the strip with the newly selected kind under ParamCollectionTabKind.
extern ZTIdentifier NotifyCollectionTabSelected;
extern ZTIdentifier ParamCollectionTabKind;

class RDMaterialCollectionTab : public ZTView {
public:
    enum TabKind : int32_t { kOwnCollections = 0, kOtherCollections = 1 };

    static std::shared_ptr<RDMaterialCollectionTab> Create();

    void SetFrame(const SRect& frame) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    void GetClassName(ZTString& out) const override { out = ZTString("RDMaterialCollectionTab"); }

    // No notification, no redraw.
    void SetSelectedKind(TabKind kind) noexcept { m_selected = kind; }
    void IncrementChangeCount() noexcept { ++m_changes; }

    TabKind GetSelectedKind() const noexcept { return m_selected; }
    int32_t GetHoverTab() const noexcept { return m_hover; }
    int32_t GetChangeCount() const noexcept { return m_changes; }
    const SRect& GetTabRect(TabKind kind) const noexcept { return kind == kOwnCollections ? m_first : m_second; }

private:
    void Layout();

    TabKind m_selected = kOwnCollections;
    int32_t m_hover = -1;
    SRect m_first{0, 0, 0, 0};
    SRect m_second{0, 0, 0, 0};
    int32_t m_changes = 0;
};

// Runs the operation when the view is a tab strip: 1, else 0.
int32_t WithCollectionTab(const std::shared_ptr<ZTView>& view, const std::function<void(RDMaterialCollectionTab&)>& operation);

} // namespace Zantor::Rhodane
