#pragma once
// The scrolling list of a collection's members below the collection header: a row per member with its
// thumbnail, its name as a link, its group path, state badges and, for some members, a small button. It
// holds no catalog data: it asks its controller for the rows that become visible and for each drawn row's
// thumbnail, and reports clicks, all through its scroll view. It draws and hit-tests in content coordinates.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {
class ZTDrawEventParameter;
class ZTFont;
class ZTGraphicContext;
class ZTPiece;
class ZTRGBColor;
class ZTVOffscreen;
}

namespace Zantor::Rhodane {

extern ZTIdentifier NotifyCollectionItemThumbnailRequest;
extern ZTIdentifier NotifyCollectionItemRowsNeeded;
extern ZTIdentifier NotifyCollectionItemOpen;
extern ZTIdentifier NotifyCollectionItemButton;
extern ZTIdentifier NotifyCollectionItemSelected;
extern ZTIdentifier NotifyCollectionItemPressed;
// A 64-bit item id; a shared list of ascending 32-bit rows; a shared thumbnail request.
extern ZTIdentifier ParamCollectionItemId;
extern ZTIdentifier ParamCollectionItemRows;
extern ZTIdentifier ParamCollectionItemThumbnailRequest;

// What one row shows, filled by the collection detail.
struct SMaterialItemInCollectionItemData {
    int32_t itemId = 0;
    ZTString name;
    ZTString groupPath;
    int32_t state = 0;
    int32_t flag = 0;  // the row has the button
};

// The image holder of a thumbnail: empty until answered.
struct SCollectionItemImage {
    std::shared_ptr<ZTVOffscreen> image;
};

struct SMaterialItemInCollectionRequestThumbnail {
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<SCollectionItemImage> image;
};

class RDMaterialItemInCollectionView : public ZTView {
public:
    struct SListItem {
        int32_t row = -1;
        int32_t itemId = 0;
        std::shared_ptr<SCollectionItemImage> thumbnail;
        ZTString name;
        ZTString groupPath;
        int32_t state = 0;
        int32_t buttonFlag = 0;
        int32_t nameWidth = 0;
        int32_t nameHeight = 0;
        std::shared_ptr<ZTView> nameView;
    };

    // The scroll view holding a new list as its content view.
    static std::shared_ptr<ZTView> Create();

    void SetFrame(const SRect& frame) override;
    void OnCreated() override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    void GetClassName(ZTString& out) const override { out = ZTString("RDMaterialItemInCollectionView"); }

    void UpdateLayout();
    void ScrollToTop();
    void SetTotalCount(int32_t count);
    void SetItemAt(const SMaterialItemInCollectionItemData& data, int32_t row);
    void UpdateItem(const SMaterialItemInCollectionItemData& data);
    void ForgetThumbnail(int32_t itemId);
    void RemoveItems(const std::vector<int32_t>& itemIds);
    void Clear();

    // Part numbers: 0 nothing, 1 the row, 2 the thumbnail, 3 the name, 4 the button.
    int32_t HitTestItem(const SPoint& point, int32_t& row) const;
    // The badge's width for a text (its height is 18 u).
    int32_t MeasureBadge(const ZTString& text) const;

    int32_t GetRowHeight() const noexcept { return m_rowHeight; }
    int32_t GetRowCount() const noexcept { return m_rowCount; }
    int32_t GetContentWidth() const noexcept { return m_contentWidth; }
    int32_t GetTotalCount() const noexcept { return m_totalCount; }
    int32_t GetHoverRow() const noexcept { return m_hoverRow; }
    int32_t GetHoverPart() const noexcept { return m_hoverPart; }
    bool IsPressed() const noexcept { return m_pressed != 0; }
    const std::vector<int32_t>& GetPendingRows() const noexcept { return m_pending; }
    size_t GetItemCount() const noexcept { return m_items->size(); }
    std::shared_ptr<SListItem> FindRow(int32_t row) const;
    std::shared_ptr<SListItem> FindItem(int32_t itemId) const;
    // The part's rectangle of a row in content coordinates (empty for a button the row lacks).
    SRect PartRect(const SListItem& item, int32_t part) const;

private:
    SPoint ScrollPosition() const;
    SRect RowRect(int32_t row) const;
    void Fill(SListItem& item, const SMaterialItemInCollectionItemData& data);
    void MakeNameView(SListItem& item);
    void InvalidateRow(int32_t row);
    void SendItem(uint32_t notification, int32_t itemId, bool throughScrollView);
    void DrawItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw, SListItem& item, const SRect& r,
                  int32_t hoverPart);
    int32_t DrawBadge(ZTGraphicContext& context, const ZTDrawEventParameter& draw, int32_t x, int32_t y,
                      const ZTString& text, const ZTRGBColor& fill);

    int32_t m_contentWidth = 0;
    int32_t m_rowHeight = 0;
    int32_t m_rowCount = 0;
    int32_t m_hoverRow = -1;
    int32_t m_hoverPart = 0;
    int32_t m_pressed = 0;
    SPoint m_pressPoint{0, 0};
    std::shared_ptr<std::vector<std::shared_ptr<SListItem>>> m_items =
        std::make_shared<std::vector<std::shared_ptr<SListItem>>>();
    int32_t m_totalCount = 0;
    std::vector<int32_t> m_pending;
    // The scroll position the name views were last placed for; stale after rows come, go or move.
    SPoint m_framedScroll{0, 0};
    bool m_framesStale = true;
    // The rows the last paint drew: the only ones that may hold a thumbnail.
    std::vector<std::shared_ptr<SListItem>> m_drawnItems;
    std::shared_ptr<ZTPiece> m_buttonPicture;
    ZTString m_groupLabel;
    ZTString m_buttonLabel;
    int32_t m_buttonLabelWidth = 0;
    int32_t m_buttonLabelHeight = 0;
    std::shared_ptr<ZTFont> m_smallFont;
};

// Runs the operation on the list inside the scroll view: 1, else 0.
int32_t WithItemInCollectionView(const std::shared_ptr<ZTView>& scrollView,
                                 const std::function<void(RDMaterialItemInCollectionView&)>& operation);

} // namespace Zantor::Rhodane
