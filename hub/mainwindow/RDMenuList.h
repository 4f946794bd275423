#pragma once
// The list of the hub's pages in the menu area: headings and entries with an icon and a title, drawn by
// the list itself inside a scroll view. An entry under the mouse is tinted, the marked page entry stays
// tinted, and a click on an entry that can be chosen raises MenuEntrySelectedNotification with its number.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {
class ZTGraphicContext;
class ZTPiece;
}

namespace Zantor::Rhodane {

extern ZTIdentifier MenuEntrySelectedNotification;
// The chosen entry's number (unsigned) on that notification.
extern ZTIdentifier MenuEntryKindKey;

class RDMenuList : public ZTView {
public:
    using ZTView::HitTest;
    struct SMenuInfo {
        int32_t number = 0;
        std::shared_ptr<ZTString> title;
        std::shared_ptr<ZTPiece> icon;
        SRect entry{0, 0, 0, 0};
        // Relative to the entry's top-left corner.
        SRect text{0, 0, 0, 0};
        int32_t selected = 0;
        // 0 inert, 1 a command (chosen, never marked), 2 a page (chosen and marked).
        int32_t kind = 0;
        int32_t heading = 0;
        int32_t disabled = 0;
    };

    RDMenuList();
    ~RDMenuList() override;

    void SetFrame(const SRect& frame) override;
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;

    const std::vector<std::shared_ptr<SMenuInfo>>& GetEntries() const noexcept { return m_entries; }
    int32_t GetHoverIndex() const noexcept { return m_hover; }
    int32_t GetPressedIndex() const noexcept { return m_pressed; }
    // -1 when no entry has the number.
    int32_t FindByNumber(int32_t number) const;
    // A negative index clears the mark; otherwise 0 unless SelectEntry succeeds.
    int32_t SelectAtIndex(int32_t index);
    // 0 for headings, disabled and inert entries or a bad index; 1 (unchanged) for a command entry; a page
    // entry becomes the only marked one.
    int32_t SelectEntry(int32_t index);
    // SelectEntry, then the notification.
    int32_t ChooseEntry(int32_t index);
    int32_t GetContentHeight();
    // The entry under a point of the list's own coordinates, -1 for none; onText tells whether the point
    // lies in its title's rectangle.
    int32_t HitTest(const SPoint& point, bool* onText = nullptr);

private:
    void BuildEntries();
    void Layout();
    void PlaceEntries();
    SPoint ScrollPosition();
    void DrawEntry(ZTGraphicContext& context, const ZTEvent& event, const SMenuInfo& info, const SRect& shifted,
                   bool hover);

    std::vector<std::shared_ptr<SMenuInfo>> m_entries;
    int32_t m_hover = -1;
    SPoint m_pressPoint{-1, -1};
    int32_t m_pressed = -1;
    int32_t m_laidOut = 0;
};

// The list inside a new scroll view; the scroll view is what other code keeps.
std::shared_ptr<ZTView> CreateMenuList();
// Each false when the scroll view holds no menu list.
bool RefreshMenuList(const std::shared_ptr<ZTView>& menuView, int32_t value);
bool SelectMenuEntryByNumber(const std::shared_ptr<ZTView>& menuView, int32_t number);
// Raises the unread-notice count that entry 1 shows and redraws the list.
void AddUnreadNotices(const std::shared_ptr<ZTView>& menuView, int32_t count);
// 0 when the scroll view holds no menu list.
int32_t GetMenuContentHeight(const std::shared_ptr<ZTView>& menuView);
std::shared_ptr<RDMenuList> GetMenuList(const std::shared_ptr<ZTView>& menuView);
// The number of a MenuEntrySelectedNotification; 1000 and false without one.
bool ReadMenuEntryNumber(const ZTEvent& event, uint32_t& out);

} // namespace Zantor::Rhodane
