#pragma once
// The view that shows a set of tags as a wrapping flow of pill-shaped labels. A click toggles a tag; with
// the style bits the view also offers an add button (an entry in place adds a selected tag) and a delete
// mark on the hovered tag. It is the content view of a scroll view; owners hold only that scroll view and
// act through the *TagCloudList* functions, which do nothing when the content is not a tag cloud.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTDrawEventParameter;
class ZTFont;
class ZTGraphicContext;
class ZTPiece;

// The caller's record; the list keeps it only weakly.
struct STagCloudListItem {
    int32_t value = 0;
    std::shared_ptr<ZTString> caption;
    std::shared_ptr<ZTString> name;
    std::shared_ptr<ZTPiece> icon;
    uint8_t sortKey = 0;
    int32_t selected = 0;
    int32_t enabled = 1;
};

// What the list hands out.
struct SReceiveTagCloudListItem {
    int32_t value = 0;
    std::shared_ptr<ZTString> name;
    uint8_t sortKey = 0;
    int32_t selected = 0;
    int32_t enabled = 0;
    int32_t index = -1;
};

using STagCloudListItems = std::vector<std::shared_ptr<STagCloudListItem>>;
using SReceiveTagCloudListItems = std::vector<std::shared_ptr<SReceiveTagCloudListItem>>;

// Notifications leave through the scroll view as control notifications of these sender ids, with the tag
// concerned under TagCloudListItemParameter (shared pointer to an SReceiveTagCloudListItem).
extern ZTIdentifier TagCloudListSelectionChanged;
extern ZTIdentifier TagCloudListTagAdded;
extern ZTIdentifier TagCloudListTagRemoved;
extern ZTIdentifier TagCloudListItemParameter;

class ZTTagCloudList : public ZTView {
public:
    using ZTView::GetStyle;
    using ZTView::HitTest;
    using ZTView::SetStyle;
    enum : uint32_t {
        AddButtonStyle = 0x01,
        DeleteMarkStyle = 0x02,
        AlternativePicturesStyle = 0x04,
    };

    // One shown tag; the icon, text and delete-mark rectangles are relative to the tag's top-left corner.
    struct SInternalTagInfo {
        std::shared_ptr<ZTString> shownText;
        std::shared_ptr<ZTString> name;
        std::shared_ptr<ZTPiece> icon;
        int32_t value = 0;
        uint8_t sortKey = 0;
        int32_t selected = 0;
        int32_t enabled = 0;
        SRect tagRect{0, 0, 0, 0};
        SRect iconRect{0, 0, 0, 0};
        SRect textRect{0, 0, 0, 0};
        SRect deleteRect{0, 0, 0, 0};
        std::weak_ptr<STagCloudListItem> item;
    };
    using Tags = std::vector<std::shared_ptr<SInternalTagInfo>>;

    ZTTagCloudList();
    ~ZTTagCloudList() override;
    void GetClassName(ZTString& out) const override;
    void SetFrame(const SRect& frame) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;

    // Neither lays out nor redraws: the owner calls Layout.
    void SetItems(const STagCloudListItems& items);
    void AddItems(const STagCloudListItems& items);
    void GetItems(SReceiveTagCloudListItems& out) const;
    void GetSelectedItems(SReceiveTagCloudListItems& out) const;
    std::shared_ptr<SReceiveTagCloudListItem> GetItem(int32_t index) const;
    void RemoveItemAt(int32_t index);
    void SetItemSelected(int32_t index, int32_t value);
    void SetItemEnabled(int32_t index, int32_t value);
    // An index outside the list is ignored; the modifiers play no part.
    void ToggleItem(int32_t index, uint32_t modifiers, int32_t notify);
    void SetStyle(uint32_t style);
    uint32_t GetStyle() const noexcept { return m_style; }
    // Sorts by key (larger first, stable), flows the tags into rows and reports the content size.
    void Layout();
    // The part under a point of the view: 0 none, 1 the add button, 2 a tag, 3 its text, 4 its delete mark.
    int32_t HitTest(const SPoint& point, int32_t& index) const;

    const Tags& GetTags() const noexcept { return m_tags; }
    const SRect& GetAddButtonRect() const noexcept { return m_addButtonRect; }
    const SRect& GetAddEntryRect() const noexcept { return m_addEntryRect; }
    int32_t GetHoverIndex() const noexcept { return m_hoverIndex; }
    int32_t GetHoverPart() const noexcept { return m_hoverPart; }

private:
    std::shared_ptr<SInternalTagInfo> MakeTagInfo(const STagCloudListItem& item) const;
    void UpdateHover(uint32_t kind, const SPoint& point);
    void AddTagFromEntry();
    void Notify(uint32_t kind, const std::shared_ptr<SReceiveTagCloudListItem>& record);
    void DrawTag(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                 const SInternalTagInfo& tag, const SRect& r, bool hovered) const;

    Tags m_tags;
    int32_t m_hoverIndex = -1;
    int32_t m_hoverPart = 0;
    SRect m_addButtonRect{0, 0, 0, 0};
    SRect m_addEntryRect{0, 0, 0, 0};
    uint32_t m_style = 0;
    int32_t m_pressedDelete = -1;
    // Left caps, middles and right caps, each normal, disabled and selected.
    std::shared_ptr<ZTPiece> m_alternative[3][3];
};

std::shared_ptr<ZTTagCloudList> AsTagCloudList(const std::shared_ptr<ZTView>& view);
// A scroll view showing a new, empty tag cloud.
std::shared_ptr<ZTView> CreateTagCloudList();

// Each runs the list's operation and answers true when the scroll view's content is a tag cloud.
bool SetTagCloudListItems(const std::shared_ptr<ZTView>& scrollView, const STagCloudListItems& items);
bool GetTagCloudListItems(const std::shared_ptr<ZTView>& scrollView, SReceiveTagCloudListItems& out);
bool GetSelectedTagCloudListItems(const std::shared_ptr<ZTView>& scrollView, SReceiveTagCloudListItems& out);
bool LayoutTagCloudList(const std::shared_ptr<ZTView>& scrollView);
bool SetTagCloudListItemSelected(const std::shared_ptr<ZTView>& scrollView, int32_t index, int32_t value);
bool SetTagCloudListItemEnabled(const std::shared_ptr<ZTView>& scrollView, int32_t index, int32_t value);
bool SetTagCloudListStyle(const std::shared_ptr<ZTView>& scrollView, uint32_t style);

} // namespace Zantor
