#pragma once
// A vertical list of rows, each a caption with an optional icon, check box and separator gap below. At
// most one row is selected; the row under the pointer is highlighted; the navigation keys move the
// selection. A list box always lives as the content of a scroll view, which carries its identifier, sends
// its notifications and holds the scroll position; it draws and hit-tests its rows shifted by that position.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

extern ZTIdentifier kNotifyListBoxItemClicked;
extern ZTIdentifier kNotifyListBoxCheckChanged;
extern ZTIdentifier kNotifyListBoxReleasedOutside;
extern ZTIdentifier kNotifyListBoxKeySelection;
extern ZTIdentifier kParamListBoxChangedCheck;
extern ZTIdentifier kParamListBoxOnCheckBox;
extern ZTIdentifier kParamListBoxOnIcon;

struct SChangedCheck {
    int32_t index = -1;
    int32_t state = 2;
};

// One row as callers describe it.
class ZTListBoxItem {
public:
    ZTListBoxItem();
    // Every field but the empty text; the text is shared, not duplicated.
    ZTListBoxItem(const ZTListBoxItem& other);
    ZTListBoxItem& operator=(const ZTListBoxItem& other);
    virtual ~ZTListBoxItem();

    // The empty text while no text is set.
    const ZTString& GetText() const;
    void SetText(const ZTString& text);
    const ZTFont& GetFont() const noexcept { return font; }
    const ZTRGBColor& GetColor() const noexcept { return color; }
    void SetPiece(const ZTPiece& piece) { icon = piece; }
    void SetCheckState(int32_t state) noexcept { checkState = state; }
    int32_t GetCheckState() const noexcept { return checkState; }
    int32_t GetSeparator() const noexcept { return separator; }

    std::shared_ptr<ZTString> text;
    ZTString emptyText;
    ZTFont font;
    int32_t ownColor = 0;
    ZTRGBColor color;
    ZTPiece icon;
    int32_t checkState = 2;
    int32_t separator = 0;
};

using ZTListBoxItems = std::vector<ZTListBoxItem>;
using ZTListBoxItemsPtr = std::shared_ptr<ZTListBoxItems>;

class ZTListBox : public ZTView {
public:
    struct SRow {
        SRect row{0, 0, 0, 0};
        SRect icon{0, 0, 0, 0};
        SRect checkBox{0, 0, 0, 0};
        SRect text{0, 0, 0, 0};
        std::shared_ptr<ZTString> caption;
        // Shared with every row drawn in the interface font.
        std::shared_ptr<const ZTFont> font;
        int32_t ownColor = 0;
        ZTRGBColor color;
        ZTPiece picture;
        int32_t captionHeight = 0;
        int32_t checkState = 2;
        int32_t separator = 0;
    };

    ZTListBox();
    ~ZTListBox() override;

    // A list box installed in a new scroll view; answers the scroll view.
    static std::shared_ptr<ZTView> Create();
    static const char* GetClassName() noexcept { return "ZTListBox"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleMouseWheel(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;
    uint32_t HandleKeyInput(ZTEvent& event) override;

    void SetItems(const ZTListBoxItems& items);
    void SetSelection(int32_t index);
    int32_t GetSelection() const noexcept { return m_selected; }
    void SetMode(int32_t mode) noexcept { m_mode = mode; }
    int32_t GetMode() const noexcept { return m_mode; }
    int32_t GetRowHeight() const noexcept { return m_rowHeight; }
    bool HasSeparator() const;
    void BeginTracking();
    void ScrollToItem(int32_t index, bool atTop);
    void ScrollItemIntoView(int32_t index);
    int32_t HitTestItem(const SPoint& point);
    bool IsPointInIcon(const SPoint& point, int32_t index);
    bool IsPointInCheckBox(const SPoint& point, int32_t index);
    void Relayout();

    int32_t GetHoverIndex() const noexcept { return m_hover; }
    int32_t GetPressedIndex() const noexcept { return m_pressed; }
    bool IsTracking() const noexcept { return m_tracking; }
    size_t GetRowCount() const noexcept { return m_rows.size(); }
    const SRow& GetRow(size_t index) const { return m_rows[index]; }

private:
    bool IsValid(int32_t index) const noexcept { return index >= 0 && size_t(index) < m_rows.size(); }
    SPoint ScrollPosition();
    // Rows [first, last) whose vertical band meets content rows [top, bottom).
    std::pair<size_t, size_t> RowsBetween(int32_t top, int32_t bottom) const;
    void SetHover(int32_t index);
    void ToggleCheck(int32_t index, int32_t onCheckBox, int32_t onIcon);

    std::vector<SRow, ZTSTLHeapAllocator<SRow>> m_rows;
    int32_t m_rowHeight = 1;
    bool m_tracking = false;
    bool m_pressedOnIcon = false;
    bool m_pressedOnCheckBox = false;
    bool m_begunByOwner = false;
    int32_t m_hover = -1;
    int32_t m_pressed = -1;
    int32_t m_selected = -1;
    uint32_t m_options = 0;
    int32_t m_mode = 1;
};

void SetChangedCheckParameters(ZTEvent& event, int32_t index, int32_t state, uint32_t onCheckBox, uint32_t onIcon);
bool GetChangedCheckParameters(const ZTEvent& event, int32_t& index, int32_t& state, uint32_t& onCheckBox,
                               uint32_t& onIcon);

// Accessors on the list box behind a view (default answers when it is none).
int32_t GetListBoxRowHeight(const std::shared_ptr<ZTView>& view);
bool SetListBoxSelection(const std::shared_ptr<ZTView>& view, int32_t index);
int32_t GetListBoxSelection(const std::shared_ptr<ZTView>& view);
bool ListBoxHasSeparator(const std::shared_ptr<ZTView>& view);
void SetListBoxMode(const std::shared_ptr<ZTView>& view, int32_t mode);
int32_t GetListBoxMode(const std::shared_ptr<ZTView>& view);
void SetListBoxItems(const std::shared_ptr<ZTView>& view, const ZTListBoxItemsPtr& items);
// The same through the scroll view holding the list box.
void SetScrolledListBoxItems(const std::shared_ptr<ZTView>& scrollView, const ZTListBoxItems& items);
void SetScrolledListBoxSelection(const std::shared_ptr<ZTView>& scrollView, int32_t index);
int32_t GetScrolledListBoxSelection(const std::shared_ptr<ZTView>& scrollView);
void SetScrolledListBoxMode(const std::shared_ptr<ZTView>& scrollView, int32_t mode);
void ScrollListBoxToItem(const std::shared_ptr<ZTView>& scrollView, int32_t index, bool atTop);
void BeginListBoxTracking(const std::shared_ptr<ZTView>& scrollView);
int32_t FitHeightToListBoxRows(const std::shared_ptr<ZTView>& scrollView, int32_t height);
// Whole rows of that height within a height (1 when none fits); any height when rows have separators.
int32_t FitHeightToRows(int32_t rowHeight, bool separator, int32_t height);
ZTListBoxItemsPtr CopyListBoxItems(const ZTListBoxItems& items);
// The captions of a layout section's items (entry 3 the count, entry 4 the item records, each naming a
// module string in its entry 1), never more than the records held; answers the count the section gives.
int32_t ReadLayoutItemTexts(std::vector<std::shared_ptr<ZTString>>& out, ZTImportResourceStream& record,
                            const std::shared_ptr<ZTResource>& package);
ZTListBoxItemsPtr MakeListBoxItems(const std::vector<std::shared_ptr<ZTString>>& texts);
bool GetScrollViewContentSize(const std::shared_ptr<ZTView>& scrollView, SSize& out);
void GetScrollViewFrameForContent(const std::shared_ptr<ZTView>& scrollView, SRect& out, const SRect& content);

} // namespace Zantor
