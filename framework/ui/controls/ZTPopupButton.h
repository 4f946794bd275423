#pragma once
// A choice of one item among a short list: a single button showing the selected item and an arrow that
// opens the list below or above it (style 0), a row of icon segments with an arrow segment (style 1), or
// icon-and-text segments (style 2, drawn as style 1 when they do not fit). In check mode the items are
// independent flags. Wheel and arrow keys change the selection with the list closed.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTDrawEventParameter;
class ZTGraphicContext;
class ZTWindow;

extern ZTIdentifier kPropertyPopupButtonItems;
extern ZTIdentifier kPropertyPopupButtonSelectedIndex;
extern ZTIdentifier kPropertyPopupButtonDisplayStyle;
extern ZTIdentifier kPropertyPopupButtonCheckMode;
extern ZTIdentifier kPropertyPopupButtonArrowOnly;
extern ZTIdentifier kPropertyPopupButtonMaxListHeight;
extern ZTIdentifier kPropertyPopupButtonEmptyItem;
extern ZTIdentifier kPropertyPopupButtonSegmentRects;
extern ZTIdentifier kPropertyPopupButtonToolTip;
extern ZTIdentifier kNotifyPopupButtonSelected;
extern ZTIdentifier kNotifyPopupButtonCheckChanged;

using ZTRectListPtr = std::shared_ptr<std::vector<SRect>>;

class ZTPopupButton : public ZTView {
public:
    ZTPopupButton();
    ~ZTPopupButton() override;

    static std::shared_ptr<ZTPopupButton> Create();
    static const char* GetClassName() noexcept { return "ZTPopupButton"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    void SetFrame(const SRect& frame) override;
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;
    uint32_t HandleKey(ZTEvent& event) override;
    void UpdatePreferredSize() override;

    // Typed accessors on the property store (no class check); an empty view does nothing and answers the
    // default.
    static int32_t GetSelectedIndex(const std::shared_ptr<ZTView>& view);
    static void SetSelectedIndex(const std::shared_ptr<ZTView>& view, int32_t index);
    static void SetItems(const std::shared_ptr<ZTView>& view, const ZTListBoxItems& items);
    static void SetItemTexts(const std::shared_ptr<ZTView>& view, const std::vector<std::shared_ptr<ZTString>>& texts);
    static ZTListBoxItemsPtr GetItems(const std::shared_ptr<ZTView>& view);
    static bool GetItemCheckState(const std::shared_ptr<ZTView>& view, int32_t index, int32_t& out);
    static void SetItemCheckState(const std::shared_ptr<ZTView>& view, int32_t index, int32_t state);
    static void SetDisplayStyle(const std::shared_ptr<ZTView>& view, uint32_t style);
    static uint32_t GetDisplayStyle(const std::shared_ptr<ZTView>& view);
    static int32_t GetCheckMode(const std::shared_ptr<ZTView>& view);
    static void SetArrowOnly(const std::shared_ptr<ZTView>& view, uint32_t options);
    static uint32_t GetArrowOnly(const std::shared_ptr<ZTView>& view);
    static void SetMaxListHeight(const std::shared_ptr<ZTView>& view, int32_t height);
    static int32_t GetMaxListHeight(const std::shared_ptr<ZTView>& view);

    bool SegmentsFit();
    int32_t GetSegmentsWidth();
    void Relayout();
    void UpdateSegmentToolTips();
    SRect MeasureFittingRect();

    // The item list in its popup window.
    bool OpenList(bool byKeyboard);
    uint32_t HandleListEvent(ZTEvent& event);
    void ConnectViewHandler(const std::shared_ptr<ZTView>& view);
    void ConnectViewKindHandler(const std::shared_ptr<ZTView>& view, uint32_t kind);
    void ConnectWindowHandler(const std::shared_ptr<ZTWindow>& window);
    const std::shared_ptr<ZTWindow>& GetListWindow() const noexcept { return m_listWindow; }

    int32_t GetHover() const noexcept { return m_hover; }
    int32_t GetHoveredSegment() const noexcept { return m_hoveredSegment; }
    void SetDoubleArrow(int32_t on) noexcept { m_doubleArrow = on; }

private:
    int32_t EffectiveStyle();
    void CloseList();
    void DrawSingle(ZTGraphicContext& context, const ZTDrawEventParameter& parameter, uint32_t state,
                    const ZTRGBColor& arrow, const ZTRGBColor& text, bool enabled);
    void DrawSegments(ZTGraphicContext& context, const ZTDrawEventParameter& parameter, uint32_t state,
                      const ZTRGBColor& arrow, const ZTRGBColor& text, bool enabled, int32_t style);

    std::shared_ptr<ZTWindow> m_listWindow;
    int32_t m_leftHeld = 0;
    int32_t m_rightHeld = 0;
    int32_t m_upHeld = 0;
    int32_t m_downHeld = 0;
    int32_t m_navigationKey = 0;
    int32_t m_navigationStart = -1;
    int32_t m_hover = 0;
    int32_t m_hoveredSegment = -1;
    int64_t m_listOpenTime = 0;
    int32_t m_doubleArrow = 0;
};

// One item as the segment layout sees it: its icon (0 for none) and its measured text width.
struct SPopupSegmentItem {
    int32_t iconWidth = 0;
    int32_t iconHeight = 0;
    int32_t textWidth = 0;
};

// The segment rectangles of style 1 or 2 (none for style 0 or no items): item segments right-aligned,
// in style 1 followed by the arrow segment at the right edge.
std::vector<SRect> ComputePopupSegments(int32_t style, int32_t width, int32_t height, int32_t selected,
                                        const std::vector<SPopupSegmentItem>& items);

// Where the item list opens: its height and whether below the button (else above).
struct SPopupListPlacement {
    int32_t height = 0;
    bool below = true;
};
// button: the button on the screen; rows: the list's row height and whether it has a separator.
SPopupListPlacement PlacePopupList(const SRect& button, const SRect& workArea, int32_t contentHeight,
                                   int32_t maxHeight, int32_t rowHeight, bool separator);

// Vector and item properties stored with exactly their type (no copy of the vector is made).
bool SetViewRectList(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTRectListPtr& rects);
bool GetViewRectList(const std::shared_ptr<ZTView>& view, uint32_t id, ZTRectListPtr& out);
bool SetViewListBoxItems(const std::shared_ptr<ZTView>& view, uint32_t id, const ZTListBoxItemsPtr& items);
bool GetViewListBoxItems(const std::shared_ptr<ZTView>& view, uint32_t id, ZTListBoxItemsPtr& out);
bool GetViewListBoxItem(const std::shared_ptr<ZTView>& view, uint32_t id, ZTListBoxItem& out);

} // namespace Zantor
