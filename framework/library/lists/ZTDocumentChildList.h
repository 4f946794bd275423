#pragma once
// The scrolled item area of a document list: one cell per document, a grid of tiles (modes 4, 257, 258) or
// thumbnails (16) or a detail list with one row per document (32). It is sparse: the controller announces a
// total count and delivers items for the cells the list asks for while drawing; thumbnails are asked for
// at each drawing of an item and let go when its cell leaves the view. It lives as the content of a
// scroll view that does not move it and talks to its controller only by notifications sent from that
// scroll view, answered within the call. Items stay ordered by index; the items holding thumbnails and the
// pending cells are kept in ordered sets, so a draw touches only the rows it shows. UI thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/lists/SDocumentListItemData.h"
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
class ZTVOffscreen;

using SDocumentListItemRequestThumbnail = SListItemRequestThumbnail;

// One column of the detail mode, in design pixels.
struct SChildListColumn {
    int32_t kind = 0;
    int32_t width = 0;
    int32_t defaultWidth = 0;
    int32_t minimumWidth = 0;
};

class ZTDocumentChildList : public ZTView {
public:
    struct SBadge {
        int32_t shown = 0;
        int32_t pressed = 0;
    };
    struct SListItem {
        int32_t index = -1;
        int32_t id = 0;
        std::shared_ptr<ZTVOffscreen> thumbnail;
        // Title, file kind, update time, tags, system tags; an empty text is an empty pointer.
        std::shared_ptr<ZTString> texts[5];
        int32_t uploaded = 0, updated = 0, downloadNotYet = 0, editing = 0, catalogFlag = 0;
        int32_t selected = 0;
        int32_t favorite = 0;
        // A (Fanzine), B (Kindle), C (EPUB), D (net print).
        SBadge badges[4];
        int32_t statusShown = 0;
        int32_t statusKind = 0;
        int32_t fileMissing = 0;

        void Assign(const SDocumentListItemData& data);
        bool HasBadges() const noexcept;
    };
    using Item = std::shared_ptr<SListItem>;
    using Items = std::vector<Item>;

    // Style bits.
    static constexpr uint32_t kStyleDraggable = 0x1;
    static constexpr uint32_t kStyleOpenByDoubleClick = 0x2;
    static constexpr uint32_t kStyleMultiple = 0x10;
    static constexpr uint32_t kStyleCheckBoxes = 0x20;
    static constexpr uint32_t kStyleOwnColours = 0x80000000;
    // Display modes.
    static constexpr int32_t kModeTiles = 4;
    static constexpr int32_t kModeThumbnails = 16;
    static constexpr int32_t kModeDetails = 32;
    static constexpr int32_t kModeLargeGrid = 257;
    static constexpr int32_t kModeSmallGrid = 258;
    // Badge slots.
    enum : int32_t { kBadgeA = 0, kBadgeB, kBadgeC, kBadgeD };
    // Parts.
    enum : int32_t {
        kPartNone = 0,
        kPartItem,
        kPartMessage,
        kPartCheckBox,
        kPartTileBadgeA,
        kPartTileBadgeB,
        kPartTileBadgeC,
        kPartTileBadgeD,
        kPartMenuButton,
        kPartStatus,
        kPartCorner,
        kPartDetailBadgeB,
        kPartDetailBadgeA,
        kPartDetailBadgeC,
        kPartDetailBadgeD,
    };
    // Modifier bits of the mouse events.
    static constexpr int32_t kShiftBit = 2;
    static constexpr int32_t kControlBit = 4;

    // Notifications (sent from the hosting scroll view) and their parameters.
    static ZTIdentifier kDocChildListCurrentChanged;
    static ZTIdentifier kDocChildListSelectionChanged;
    static ZTIdentifier kDocChildListOpenItem;
    static ZTIdentifier kDocChildListItemMenu;
    static ZTIdentifier kDocChildListMessageClicked;
    static ZTIdentifier kDocChildListBadgeA;
    static ZTIdentifier kDocChildListBadgeB;
    static ZTIdentifier kDocChildListBadgeC;
    static ZTIdentifier kDocChildListBadgeD;
    static ZTIdentifier kDocChildListStatusClicked;
    static ZTIdentifier kDocChildListCornerClicked;
    static ZTIdentifier kDocChildListKind1Click;
    static ZTIdentifier kDocChildListKind2Click;
    static ZTIdentifier kDocChildListKind3Click;
    static ZTIdentifier kDocChildListBeginDrag;
    static ZTIdentifier kDocChildListRequestThumbnail;
    static ZTIdentifier kDocChildListRequestItems;
    static ZTIdentifier kDocChildListCancelItems;
    static ZTIdentifier kDocChildListRequestRange;
    // int64_t.
    static ZTIdentifier kDocChildListParamDocumentId;
    // SPoint.
    static ZTIdentifier kDocChildListParamPoint;
    // std::shared_ptr<SDocumentListItemRequestThumbnail>.
    static ZTIdentifier kDocChildListParamThumbnailRequest;
    // std::shared_ptr<std::vector<int32_t>>.
    static ZTIdentifier kDocChildListParamSelectedIds;
    static ZTIdentifier kDocChildListParamIndexes;
    // std::shared_ptr<std::vector<std::shared_ptr<ZTFreeFormData>>>.
    static ZTIdentifier kDocChildListParamDragEntries;
    // Sent to the list: lay out again and redraw; bring the current cell into view.
    static ZTIdentifier kDocChildListRelayout;
    static ZTIdentifier kDocChildListScrollToCurrent;

    ZTDocumentChildList();
    ~ZTDocumentChildList() override;
    // A new child list inside a new scroll view; answers the scroll view.
    static std::shared_ptr<ZTView> Create();

    void GetClassName(ZTString& out) const override;
    void SetFrame(const SRect& frame) override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleRightButton(ZTEvent& event) override;

    // Items (none lays out or redraws unless said).
    void AddItem(const SDocumentListItemData& data);
    void SetItemAt(const SDocumentListItemData& data, int32_t index);
    void ClearItems();
    void UpdateItem(const SDocumentListItemData& data);
    void RemoveItems(const std::vector<int32_t>& ids);
    void ReorderItems(std::vector<int32_t>& missingIds, const std::vector<int32_t>& orderedIds);
    int32_t GetItems(std::shared_ptr<Items>& result, int32_t from, int32_t to, bool selectedOnly) const;
    Item FindItem(int32_t index) const;
    Item FindItemById(int32_t id) const;
    void SelectItem(int32_t index, bool clearOthers);
    void CollectSelectedIds(std::vector<int32_t>& ids) const;
    int32_t GetVisibleRanges(std::vector<std::pair<int32_t, int32_t>>& ranges, const SRect& rect) const;
    void GetColumns(std::vector<SChildListColumn>& columns) const { columns = m_columnsSpec; }
    void SetColumns(const std::vector<SChildListColumn>& columns);
    void SetDisplayMode(int32_t mode);
    void SetListKind(int32_t kind);
    int32_t GetListKind() const noexcept { return m_listKind; }
    void SetListStyle(uint32_t style) noexcept { m_style = style; }
    uint32_t GetListStyle() const noexcept { return m_style; }
    int32_t GetDisplayMode() const noexcept { return m_displayMode; }
    int32_t GetItemHeight() const noexcept { return m_itemHeight; }
    int32_t GetItemWidth() const noexcept { return m_itemWidth; }
    int32_t GetThumbnailSize() const noexcept { return m_thumbnailSize; }
    void SetCellSize(int32_t width, int32_t height);
    void SetMinimumCount(int32_t count);
    int32_t GetMinimumCount() const noexcept { return m_minimumCount; }
    const std::shared_ptr<Items>& GetItemVector() const noexcept { return m_items; }
    void DiscardThumbnails();
    void DropThumbnail(int32_t id);
    void GetCurrentItemId(bool& found, int32_t& id) const;
    void SetMessage(const ZTString& text) { m_message = text; }
    void UpdateLayout();
    void ScrollToCurrent();

    // Geometry (content space).
    SRect GetCellRect(int32_t index) const noexcept { return m_grid.GetCellRect(index); }
    SRect GetItemRect(int32_t index) const noexcept;
    SRect GetCheckBoxRect(const SRect& cell) const noexcept;
    // The part code under a view-space point, and the cell's index (-1 for none).
    int32_t HitTestPart(const SPoint& point, int32_t& index) const;

    // Part rectangles of a cell (or a row without its divider line), in the space the cell is given in.
    void GetThumbnailRects(const SRect& cell, SRect& thumbnail, SRect& label) const;
    SRect GetMenuButtonRect(const SRect& cell) const;
    SRect GetStatusRect(const SRect& cell, const SListItem& item) const;
    SRect GetCornerIconRect(const SRect& cell) const;
    // B, C, A, D in this order.
    void GetDetailBadgeRects(const SRect& cell, const bool shown[4], SRect out[4]) const;

    // Input helpers.
    void CollectMissingIndexes(std::vector<int32_t>& indexes, int32_t from, int32_t to) const;
    void CreateDragImage();
    uint32_t OnDragFeedback(ZTEvent& event);

    // State, for the controller and tests.
    const ZTListCellGrid& GetGrid() const noexcept { return m_grid; }
    int32_t GetCount() const noexcept { return m_grid.GetCount(); }
    int32_t GetColumnCount() const noexcept { return m_grid.GetColumns(); }
    int32_t GetCellWidth() const noexcept { return m_grid.GetCellWidth(); }
    int32_t GetCellHeight() const noexcept { return m_grid.GetCellHeight(); }
    int32_t GetCurrentIndex() const noexcept { return m_currentIndex; }
    int32_t GetHoverIndex() const noexcept { return m_hoverIndex; }
    int32_t GetHoverPart() const noexcept { return m_hoverPart; }
    const std::vector<int32_t>& GetPendingIndexes() const noexcept { return m_pending.Order(); }
    const SRect& GetMessageRect() const noexcept { return m_messageRect; }
    size_t GetThumbnailHolderCount() const noexcept { return m_thumbnailHolders.size(); }
    int32_t IsPressPending() const noexcept { return m_pressPending; }
    int32_t IsBandActive() const noexcept { return m_bandActive; }
    const std::shared_ptr<ZTGhostWindow>& GetGhostWindow() const noexcept { return m_ghostWindow; }
    SPoint GetGhostHotSpot() const noexcept { return m_ghostHotSpot; }
    // The ghost image of the last drag, kept for tests.
    const std::shared_ptr<ZTVOffscreen>& GetLastGhostImage() const noexcept { return m_lastGhostImage; }

private:
    enum { kIconCorner, kIconCornerFavorite, kIconMenu, kIconUnused, kIconStatusOff, kIconStatusOn, kIconStatusCloud,
           kIconMissing, kIconCount };

    SPoint ScrollPosition() const;
    void SetThumbnail(const Item& item, const std::shared_ptr<ZTVOffscreen>& image);
    void ForgetItem(const Item& item);
    void Send(const ZTIdentifier& id, ZTEvent& event);
    void SendIndexes(const ZTIdentifier& id, const std::vector<int32_t>& indexes);
    void SendItemId(const ZTIdentifier& id, int32_t itemId);
    void SendPlain(const ZTIdentifier& id);
    void SendMenu(int32_t itemId, const SPoint& point);
    std::shared_ptr<ZTVOffscreen> RequestThumbnail(const SListItem& item, int32_t width, int32_t height);
    // The first column of a kind walking from the left edge: (left, right), or false.
    bool ColumnSpan(int32_t kind, int32_t left, int32_t& x0, int32_t& x1) const;

    // Drawing.
    void DrawCell(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font, const Item& item,
                  const SRect& C, const ZTRGBColor& listBackground);
    void DrawThumbnail(ZTGraphicContext& context, const Item& item, const SRect& T, int32_t width, int32_t height);
    void DrawTileItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                      const Item& item, const SRect& C, int32_t part);
    void DrawTileTexts(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                       const SListItem& item, const SRect& C, const SRect& T, bool badges, int32_t& x, int32_t& y);
    void DrawTileBadges(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                        const SListItem& item, int32_t x, int32_t y);
    void DrawThumbnailItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                           const Item& item, const SRect& C, int32_t part);
    void DrawDetailRow(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                       const Item& item, const SRect& R, int32_t part);
    void DrawBadgeLabel(ZTGraphicContext& context, const ZTString& text, const SRect& r, const ZTFont& font);
    void DrawIcon(ZTGraphicContext& context, const ZTPiece& icon, int32_t x, int32_t y, const ZTRGBColor& tint,
                  uint8_t amount);
    void MeasureStatusTexts(const ZTFont& font);

    // Input.
    void InvalidateCell(int32_t index);
    void InvalidateMoved(const SRect& rect);
    void OnPress(const SPoint& p, int32_t modifiers);
    void OnRelease(const SPoint& p, int32_t modifiers);
    void OnDoubleClick(const SPoint& p, int32_t modifiers);
    // Answers whether the press is to be recorded.
    bool PressItem(int32_t part, int32_t i, const SPoint& p, int32_t modifiers);
    void PressCheckBox(int32_t i, const SPoint& p);
    // Parts 8 to 14: answers true when a notification went out.
    bool ClickSmallPart(int32_t part, int32_t i, const SPoint& p);
    void TrackBand(const SPoint& p);
    void StartDrag(const SPoint& p);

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
    int32_t m_savedDisplayMode = 0;
    uint32_t m_style = 0;
    int32_t m_itemWidth = 0;
    int32_t m_itemHeight = 0;
    int32_t m_thumbnailSize = 0;
    SRect m_messageRect{0, 0, 0, 0};
    // Press and button state.
    int32_t m_pressPending = 0;
    int32_t m_badgePressed[4] = {0, 0, 0, 0};
    SPoint m_pressPoint{0, 0};
    int32_t m_badgeItemIndex[4] = {-1, -1, -1, -1};
    std::shared_ptr<ZTGhostWindow> m_ghostWindow;
    SPoint m_ghostHotSpot{0, 0};
    int32_t m_bandActive = 0;
    SPoint m_bandStart{0, 0};
    SRect m_bandPrevious{0, 0, 0, 0};
    SRect m_bandCurrent{0, 0, 0, 0};
    int32_t m_listKind = 0;
    std::vector<SChildListColumn> m_columnsSpec;
    // Width and height of the badge labels A to D.
    SSize m_badgeLabelSizes[4] = {};
    ZTPiece m_icons[kIconCount];
    // "OFF" and "ON".
    SSize m_statusTextSizes[2] = {};
    std::shared_ptr<ZTVOffscreen> m_lastGhostImage;
};

std::shared_ptr<ZTDocumentChildList> AsDocumentChildList(const std::shared_ptr<ZTView>& view);

} // namespace Zantor
