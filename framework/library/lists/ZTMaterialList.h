#pragma once
// The scrolled area of the material window: one cell per material, a grid of thumbnails with names (modes
// 257 and 258) or cards with up to six text lines (mode 4). The list is sparse: the controller announces a
// total count and delivers items for the cells the list asks for; thumbnails are asked for while drawing and
// let go when their cells leave the view. It is the content of a scroll view that does not move it, and it
// talks to its controller only by notifications sent from that scroll view, answered within the call.
// Items stay ordered by index, and the items holding thumbnails and the pending cells are kept in ordered
// sets, so that a draw touches only the rows it shows and the cells it releases. UI thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/lists/SMaterialListItemData.h"
#include "framework/library/lists/ListItemVectors.h"
#include "framework/library/lists/ListViewSupport.h"
#include "framework/library/lists/ZTListCellGrid.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTDrawEventParameter;
class ZTFont;
class ZTFreeFormData;
class ZTGhostWindow;
class ZTGraphicContext;
class ZTPiece;
class ZTVOffscreen;

using SMaterialListItemRequestThumbnail = SListItemRequestThumbnail;

class ZTMaterialList : public ZTView {
public:
    struct SListItem {
        int32_t index = -1;
        int32_t id = 0;
        std::shared_ptr<ZTVOffscreen> thumbnail;
        std::shared_ptr<ZTString> name;
        std::shared_ptr<ZTString> detailTexts[5];
        std::shared_ptr<ZTString> secondName;
        int32_t secondNameFirst = 0;
        int32_t badgeB = 0, badgeD = 0, badgeC = 0, badgeA = 0;
        int32_t needsUpdate = 0, secondState = 0;
        int32_t selected = 0;
        int32_t cloudState = 0;
        int32_t warning = 0;
        int32_t hoverMark = 0;

        static void Assign(SListItem& item, const SMaterialListItemData& data);
        bool HasBadges() const noexcept { return badgeA || badgeB || badgeC || badgeD; }
    };
    using Item = std::shared_ptr<SListItem>;
    using Items = std::vector<Item>;

    // Style bits.
    static constexpr uint32_t kStyleDraggable = 0x1;
    static constexpr uint32_t kStyleOpenByDoubleClick = 0x2;
    static constexpr uint32_t kStyleMultiple = 0x10;
    static constexpr uint32_t kStyleCheckBoxes = 0x20;
    static constexpr uint32_t kStyleNotice = 0x40000000;
    static constexpr uint32_t kStyleDetail = 0x80000000;
    // Display modes.
    static constexpr int32_t kModeCards = 4;
    static constexpr int32_t kModeLargeGrid = 257;
    static constexpr int32_t kModeSmallGrid = 258;
    // Parts.
    enum : int32_t { kPartNone = 0, kPartItem, kPartMessage, kPartNotice, kPartCheckBox, kPartCloudMark, kPartHoverMark };
    // Modifier bits of the mouse events.
    static constexpr int32_t kShiftBit = 2;
    static constexpr int32_t kControlBit = 4;

    // Notifications (sent from the hosting scroll view) and their parameters.
    static ZTIdentifier kMaterialListCurrentChanged;
    static ZTIdentifier kMaterialListSelectionChanged;
    static ZTIdentifier kMaterialListOpenItem;
    static ZTIdentifier kMaterialListMessageClicked;
    static ZTIdentifier kMaterialListNoticeClicked;
    static ZTIdentifier kMaterialListCloudMarkClicked;
    static ZTIdentifier kMaterialListHoverMarkClicked;
    static ZTIdentifier kMaterialListRequestThumbnail;
    static ZTIdentifier kMaterialListRequestItems;
    static ZTIdentifier kMaterialListCancelItems;
    static ZTIdentifier kMaterialListRequestRange;
    static ZTIdentifier kMaterialListBeginDrag;
    // int64_t.
    static ZTIdentifier kMaterialListParamItemId;
    // std::shared_ptr<std::vector<int32_t>>.
    static ZTIdentifier kMaterialListParamIndexes;
    // std::shared_ptr<SMaterialListItemRequestThumbnail>.
    static ZTIdentifier kMaterialListParamThumbnailRequest;
    // std::shared_ptr<std::vector<int32_t>>.
    static ZTIdentifier kMaterialListParamSelectedIds;
    // std::shared_ptr<std::vector<std::shared_ptr<ZTFreeFormData>>>.
    static ZTIdentifier kMaterialListParamDragEntries;
    // Sent to the list by its controller: lay out again and redraw.
    static ZTIdentifier kMaterialListRelayout;

    ZTMaterialList();
    ~ZTMaterialList() override;
    // A new list inside a new scroll view; answers the scroll view.
    static std::shared_ptr<ZTView> Create();

    void GetClassName(ZTString& out) const override;
    void SetFrame(const SRect& frame) override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    // A change of the window's scale makes every thumbnail be asked for again.
    uint32_t HandleBackingPropertyChange(ZTEvent& event) override;

    // Controller's operations.
    void SetListStyle(uint32_t bits) noexcept { m_style = bits; }
    uint32_t GetListStyle() const noexcept { return m_style; }
    void SetDisplayMode(int32_t mode);
    int32_t GetDisplayMode() const noexcept { return m_displayMode; }
    int32_t GetItemHeight() const noexcept { return m_itemHeight; }
    int32_t GetItemWidth() const noexcept { return m_itemWidth; }
    int32_t GetThumbnailSize() const noexcept { return m_thumbnailSize; }
    void SetMessage(const ZTString& text) { m_message = text; }
    const ZTString& GetMessageText() const noexcept { return m_message; }
    void ScrollToTop(int32_t redraw);
    void UpdateLayout();

    // Items (all leave layout and redraw to the caller unless said).
    void SetMinimumCount(int32_t n);
    int32_t GetMinimumCount() const noexcept { return m_minimumCount; }
    void AddItem(const SMaterialListItemData& data);
    void UpdateItem(const SMaterialListItemData& data);
    void SetItemAt(const SMaterialListItemData& data, int32_t index);
    void RemoveItems(const std::vector<int32_t>& ids);
    void ReorderItems(const std::vector<int32_t>& ids, std::vector<int32_t>& missing);
    void ClearItems();
    const std::shared_ptr<Items>& GetItemVector() const noexcept { return m_items; }
    std::shared_ptr<Items> GetItems(int32_t lo, int32_t hi, int32_t selectedOnly, int32_t* size = nullptr) const;
    Item FindItem(int32_t index) const;
    Item FindItemById(int32_t id) const;
    void DropThumbnail(int32_t id);
    void DiscardThumbnails();

    // Selection.
    void SelectItem(int32_t index, int32_t clearOthers);
    void CollectSelectedIds(std::vector<int32_t>& ids) const;
    bool GetCurrentItemId(int32_t& id) const;
    void GetVisibleRanges(std::vector<std::pair<int32_t, int32_t>>& ranges, const SRect& rect) const;
    void CollectMissingIndexes(std::vector<int32_t>& indexes, int32_t lo, int32_t hi) const;
    void RequestRange(const std::vector<int32_t>& indexes);

    // Geometry (content space unless said).
    SRect GetCellRect(int32_t index) const noexcept { return m_grid.GetCellRect(index); }
    SRect GetItemRect(int32_t index) const noexcept;
    SRect GetCheckBoxRect(const SRect& cell) const noexcept;
    SRect GetThumbnailRect(const SRect& cell) const noexcept;
    SRect GetCloudMarkRect(const SRect& cell) const;
    SRect GetHoverMarkRect(const SRect& cell) const;
    bool IsHoverMarkShown(const SListItem& item) const noexcept;
    // (part, index) of a point in view space.
    std::pair<int32_t, int32_t> HitTestPart(const SPoint& point) const;

    // Dragging.
    void CreateDragImage();
    void StartDrag(const std::vector<std::shared_ptr<ZTFreeFormData>>& entries);
    uint32_t OnDragFeedback(ZTEvent& event);

    // State, for the controller and tests.
    const ZTListCellGrid& GetGrid() const noexcept { return m_grid; }
    int32_t GetCount() const noexcept { return m_grid.GetCount(); }
    int32_t GetColumns() const noexcept { return m_grid.GetColumns(); }
    int32_t GetCellWidth() const noexcept { return m_grid.GetCellWidth(); }
    int32_t GetCellHeight() const noexcept { return m_grid.GetCellHeight(); }
    int32_t GetCurrentIndex() const noexcept { return m_currentIndex; }
    int32_t GetHoverIndex() const noexcept { return m_hoverIndex; }
    int32_t GetHoverPart() const noexcept { return m_hoverPart; }
    const std::vector<int32_t>& GetPendingIndexes() const noexcept { return m_pending.Order(); }
    const SRect& GetMessageRect() const noexcept { return m_messageRect; }
    const SRect& GetNoticeRect() const noexcept { return m_noticeRect; }
    size_t GetThumbnailHolderCount() const noexcept { return m_thumbnailHolders.size(); }
    int32_t IsPressed() const noexcept { return m_pressed; }
    int32_t IsBanding() const noexcept { return m_banding; }
    const std::shared_ptr<ZTGhostWindow>& GetDragWindow() const noexcept { return m_dragWindow; }
    SPoint GetDragHotSpot() const noexcept { return m_dragHotSpot; }
    // The drag image of the last drag (kept for tests), and the number it showed.
    const std::shared_ptr<ZTVOffscreen>& GetLastDragImage() const noexcept { return m_lastDragImage; }

private:
    SPoint ScrollPosition() const;
    SRect MovedCell(int32_t index, const SPoint& scroll) const;
    void SetThumbnail(const Item& item, const std::shared_ptr<ZTVOffscreen>& image);
    void ForgetItem(const Item& item);
    void SendIndexes(const ZTIdentifier& id, const std::vector<int32_t>& indexes);
    void SendItemId(const ZTIdentifier& id, int32_t itemId);
    void SendPlain(const ZTIdentifier& id);
    std::shared_ptr<ZTVOffscreen> RequestThumbnail(const SListItem& item, int32_t width, int32_t height,
                                                   const std::shared_ptr<ZTVOffscreen>& current);
    void DrawItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font, const Item& item,
                  const SRect& cell, int32_t part);
    void DrawTexts(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                   const SListItem& item, const SRect& cell, const SRect& thumb);
    void InvalidateCell(int32_t index);
    void InvalidateMoved(const SRect& rect);
    void OnPress(const SPoint& p, int32_t modifiers);
    void OnRelease(const SPoint& p, int32_t modifiers);
    void OnDoubleClick(const SPoint& p, int32_t modifiers);
    void PressItem(int32_t d, int32_t modifiers, bool& record);
    void PressCheckBox(int32_t d);

    ZTString m_message;
    ZTListCellGrid m_grid;
    int32_t m_hoverIndex = -1;
    int32_t m_hoverPart = 0;
    std::shared_ptr<Items> m_items;
    int32_t m_minimumCount = 0;
    int32_t m_currentIndex = -1;
    listitems::PendingCells m_pending;
    std::set<SListItem*> m_thumbnailHolders;
    int32_t m_displayMode = 0;
    uint32_t m_style = 0;
    int32_t m_itemWidth = 0;
    int32_t m_itemHeight = 0;
    int32_t m_thumbnailSize = 0;
    SRect m_messageRect{0, 0, 0, 0};
    SRect m_noticeRect{0, 0, 0, 0};
    int32_t m_pressed = 0;
    SPoint m_pressPoint{0, 0};
    std::shared_ptr<ZTGhostWindow> m_dragWindow;
    SPoint m_dragHotSpot{0, 0};
    SPoint m_bandOrigin{0, 0};
    SRect m_previousBand{0, 0, 0, 0};
    SRect m_band{0, 0, 0, 0};
    int32_t m_banding = 0;
    std::shared_ptr<ZTVOffscreen> m_lastDragImage;
};

std::shared_ptr<ZTMaterialList> AsMaterialList(const std::shared_ptr<ZTView>& view);

// Runs the operation on the material list inside a scroll view; false (nothing called) when the content is
// missing or of another class.
template <class Operation>
bool WithMaterialList(const std::shared_ptr<ZTView>& scrollView, Operation operation);

} // namespace Zantor

#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor {

template <class Operation>
bool WithMaterialList(const std::shared_ptr<ZTView>& scrollView, Operation operation) {
    const auto list = AsMaterialList(ZTScrollView::GetContentView(scrollView));
    if (!list) return false;
    operation(*list);
    return true;
}

} // namespace Zantor
