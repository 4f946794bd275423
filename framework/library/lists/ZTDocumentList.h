#pragma once
// The view a document list controller shows: a frame around one scroll view whose content is the document
// child list, plus the column header of the detail mode, a strip of headings over the top of the view with
// the sort column marked, heading clicks reported to the controller and column widths changed by dragging
// the edge between two headings. In every other mode it is a plain frame. The controller reaches the child
// list through the forwarding operations here, each of which does nothing without a child list. UI thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTDocumentList : public ZTView {
public:
    // Header hit codes: 100 + i the heading at position i, 200 + i the resize grip right of it.
    static constexpr int32_t kHitHeading = 100;
    static constexpr int32_t kHitGrip = 200;

    // Sent when a heading is clicked; the column's kind as int64_t.
    static ZTIdentifier kDocListHeaderClicked;
    static ZTIdentifier kDocListParamColumnKind;

    ZTDocumentList();
    ~ZTDocumentList() override;
    static std::shared_ptr<ZTDocumentList> Create();

    void GetClassName(ZTString& out) const override;
    void OnCreated() override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;

    // The header code of a view-space point; 0 outside detail mode.
    int32_t HitTestHeader(const SPoint& point) const;
    SRect GetHeaderRect() const;

    // Forwarding to the child list.
    const std::shared_ptr<ZTView>& GetScrollView() const noexcept { return m_scrollView; }
    std::shared_ptr<ZTDocumentChildList> GetChildList() const;
    int32_t GetDisplayMode() const;
    int32_t GetItemHeight() const;
    void SetListStyle(uint32_t flags);
    void SetSortColumn(int32_t kind, int32_t descending);
    int32_t GetSortKind() const noexcept { return m_sortKind; }
    int32_t GetSortDescending() const noexcept { return m_sortDescending; }
    void GetColumns(std::vector<SChildListColumn>& columns) const;
    // Six widths, one per column kind 0 to 5: 0 or less restores the default, less than the minimum
    // gives the minimum.
    void SetColumnWidths(const int32_t widths[6]);
    void AddItem(const SDocumentListItemData& data);
    void SetItemAt(const SDocumentListItemData& data, int32_t index);
    void RemoveItems(const std::vector<int32_t>& ids);
    void ClearItems();
    void RelayoutChildList();
    // Places the scroll view in the bounds, below the header in detail mode.
    void LayoutScrollView(const SRect& bounds);

    // State, for tests.
    int32_t IsPressActive() const noexcept { return m_pressActive; }
    int32_t GetPressCode() const noexcept { return m_pressCode; }
    int32_t GetHoverCode() const noexcept { return m_hoverCode; }

private:
    int32_t ScrollX() const;
    void DrawHeader(ZTEvent& event);
    void DragGrip(const SPoint& point);

    std::shared_ptr<ZTView> m_scrollView;
    int32_t m_pressActive = 0;
    int32_t m_pressCode = 0;
    int32_t m_hoverCode = 0;
    int32_t m_sortKind = -1;
    int32_t m_sortDescending = 0;
};

} // namespace Zantor
