#pragma once
// One list of material collections inside a scroll view: a row per collection with its name, a frame line
// and at the right end a picture for an empty collection or one that needs attention. It tracks the row
// under the pointer, selects rows on a left press and reports selections through its scroll view. The view
// does not move when the scroll view scrolls: it draws and hit-tests in content coordinates.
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
class ZTGraphicContext;
class ZTPiece;
}

namespace Zantor::Rhodane {

extern ZTIdentifier NotifyCollectionSelected;
extern ZTIdentifier NotifyCollectionSelectionChanged;
extern ZTIdentifier ParamCollectionIndex;
extern ZTIdentifier ParamCollectionUuid;
extern ZTIdentifier ParamCollectionOpen;

// One collection as the list is given it.
struct SMaterialCollectionListItemData {
    int32_t index = 0;
    int32_t origin = 0;  // 1 created, 2 downloaded, 0 other
    ZTString name;
    ZTString uuid;
    int32_t empty = 0;
    int32_t editing = 0;
    int32_t readOnly = 0;
    int32_t emptyItem = 0;
    int32_t dataFile = 0;
    int32_t itemState = 0;
};

class RDMaterialCollectionListView : public ZTView {
public:
    struct SListItem {
        int32_t index = 0;
        int32_t origin = 0;
        std::shared_ptr<ZTString> name;
        int32_t passive = 0;
        std::shared_ptr<ZTString> uuid;
        int32_t selected = 0;
        int32_t empty = 0;
        int32_t editing = 0;
        int32_t readOnly = 0;
        int32_t emptyItem = 0;
        int32_t dataFile = 0;
        int32_t itemState = 0;
        int32_t nameWidth = 0;

        void Assign(const SMaterialCollectionListItemData& data);
    };

    // The scroll view holding a new list as its content view.
    static std::shared_ptr<ZTView> Create();

    void SetFrame(const SRect& frame) override;
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    void GetClassName(ZTString& out) const override { out = ZTString("RDMaterialCollectionListView"); }

    int32_t GetItemCount() const noexcept { return int32_t(m_rows->size()); }
    // The index of the row at the selected position; false and -1 without one.
    bool GetSelection(int32_t& index) const;
    void SetSelection(int32_t row, bool exclusive);
    void SelectByUuid(const ZTString& uuid, bool clear, bool notify);
    // The hovered row's read-only flag (1 when none is hovered) and its index (-1 when none).
    int32_t UpdateHover(const SPoint& point, uint32_t kind, int32_t& index);
    void AddItem(const SMaterialCollectionListItemData& data);
    void UpdateItem(const SMaterialCollectionListItemData& data);
    void RemoveItems(const std::vector<int32_t>& indexes);
    void SortItems();
    void Clear();
    void UpdateLayout();

    int32_t GetHoverRow() const noexcept { return m_hoverRow; }
    int32_t GetSelectedRow() const noexcept { return m_selectedRow; }
    int32_t GetRowHeight() const noexcept { return m_rowHeight; }
    int32_t GetContentWidth() const noexcept { return m_contentWidth; }
    std::shared_ptr<SListItem> GetItemAt(int32_t position) const;

private:
    std::shared_ptr<SListItem> FindItemById(int32_t index) const;
    bool HitTestRow(const SPoint& point, int32_t& row) const;
    SRect RowRect(int32_t row) const;
    SPoint ScrollPosition() const;
    void DrawItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const SListItem& item, const SRect& r);
    void SendSelected(int32_t index, const std::shared_ptr<ZTString>& uuid, int32_t open);

    int32_t m_contentWidth = 0;
    int32_t m_rowHeight = 0;
    int32_t m_textInset = 0;
    int32_t m_rowCount = 0;
    int32_t m_hoverRow = -1;
    int32_t m_onRow = 0;
    int32_t m_selectedRow = -1;
    int32_t m_pressed = 0;
    SPoint m_pressPoint{0, 0};
    std::shared_ptr<std::vector<std::shared_ptr<SListItem>>> m_rows =
        std::make_shared<std::vector<std::shared_ptr<SListItem>>>();
    std::shared_ptr<ZTPiece> m_emptyPicture;
    std::shared_ptr<ZTPiece> m_markPicture;
};

// Runs the operation on the list inside the scroll view: 1, else 0.
int32_t WithCollectionListView(const std::shared_ptr<ZTView>& scrollView,
                               const std::function<void(RDMaterialCollectionListView&)>& operation);

} // namespace Zantor::Rhodane
