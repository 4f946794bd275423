#pragma once
// A touch menu laid out as big tiles in a grid: columns fill left to right, separators split the items into
// groups, and it scrolls horizontally. A sub-menu tile replaces the grid with its menu and remembers the
// one it replaced; a command tile sends its command. The view is placed in a scroll view, as its content, with one
// bar along the bottom, and outside code reaches it only through that scroll view.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTEvent;
class ZTMenu;
class ZTMenuItem;

// Sent from the scroll view when a tile is chosen, before the choice acts; carries the item's index.
extern ZTIdentifier kNotifyTiledMenuItemChosen;
extern ZTIdentifier kParamTiledMenuItemIndex;

struct STiledMenuItem {
    std::shared_ptr<ZTMenuItem> menuItem;
    // Unscrolled, in content coordinates.
    SRect rectangle{0, 0, 0, 0};
    ZTString title;
    ZTPiece icon;
    int32_t enabled = 0;
    int32_t checked = 0;
    int32_t hasSubmenu = 0;
    // Position in the menu, separators counted.
    int32_t index = 0;
    int32_t groupEnd = 0;
    int32_t ellipsis = 0;
    int32_t commandItem = 0;
};

// Where the layout puts its tiles and how large it makes the content.
struct STiledMenuLayout {
    std::vector<SRect> tiles;
    int32_t contentWidth = 1;
    int32_t contentHeight = 1;
};

class ZTMenuTilingView : public ZTView {
public:
    ZTMenuTilingView();
    ~ZTMenuTilingView() override;

    // The scroll view holding a new tiled view.
    static std::shared_ptr<ZTView> Create();
    void GetClassName(ZTString& out) const override;

    void NotifyFrameChanged() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;
    uint32_t HandleKeyInput(ZTEvent& event) override;

    // A menu without tiles changes nothing.
    void ShowMenu(const std::shared_ptr<ZTMenu>& menu);
    // Back to the previous menu; from the first one, or when that gives no tiles, asks to be dismissed.
    void GoBack();
    void Dismiss();
    // Nothing is laid out again.
    void SetLevel(int32_t level) noexcept { m_level = level; }
    int32_t GetLevel() const noexcept { return m_level; }
    void SetOwner(const std::shared_ptr<void>& owner) { m_owner = owner; }
    const std::shared_ptr<ZTMenu>& GetCurrentMenu() const noexcept { return m_menu; }
    const std::vector<STiledMenuItem>& GetItems() const noexcept { return m_items; }
    size_t GetHistoryDepth() const noexcept { return m_history.size(); }
    const std::shared_ptr<ZTMenuItem>& GetHoverItem() const noexcept { return m_hover; }
    const std::shared_ptr<ZTMenuItem>& GetPressedItem() const noexcept { return m_pressed; }
    bool IsDragArmed() const noexcept { return m_dragArmed != 0; }
    // Draw state of a tile: bits of the button faces plus sub-menu (0x200) and command (0x400).
    uint32_t GetTileState(const STiledMenuItem& tile) const;

    bool BuildItems(const std::shared_ptr<ZTMenu>& menu);
    void LayoutTiles();

private:
    // The first tile holding the content point, usable ones only when asked; null when none.
    const STiledMenuItem* TileAt(const SPoint& contentPoint, bool usableOnly) const;
    SPoint ScrollPosition();

    std::shared_ptr<ZTMenu> m_menu;
    std::shared_ptr<void> m_owner;
    std::vector<STiledMenuItem> m_items;
    std::vector<std::shared_ptr<ZTMenu>> m_history;
    int32_t m_dragArmed = 0;
    SPoint m_pressPoint{0, 0};
    SPoint m_pressScroll{0, 0};
    std::shared_ptr<ZTMenuItem> m_pressed;
    std::shared_ptr<ZTMenuItem> m_hover;
    int32_t m_level = 0;
};

// The grid of n tiles in a view of width by height at a level; group ends flag the tiles a separator follows.
void ComputeTiledMenuLayout(STiledMenuLayout& out, const std::vector<int32_t>& groupEnds, int32_t level,
                            int32_t width, int32_t height);

// Operations on the scroll view Create returns; nothing (or an empty result) for any other view.
void ShowTiledMenu(const std::shared_ptr<ZTView>& scrollView, const std::shared_ptr<ZTMenu>& menu);
void TiledMenuGoBack(const std::shared_ptr<ZTView>& scrollView);
void DismissTiledMenu(const std::shared_ptr<ZTView>& scrollView);
void SetTiledMenuLevel(const std::shared_ptr<ZTView>& scrollView, int32_t level);
void SetTiledMenuOwner(const std::shared_ptr<ZTView>& scrollView, const std::shared_ptr<void>& owner);
std::shared_ptr<ZTMenu> GetTiledMenuCurrentMenu(const std::shared_ptr<ZTView>& scrollView);

// A notification's chosen index: stored sign-extended; read back as its low 32 bits, or -1 and false.
void SetTiledMenuChosenIndex(ZTEvent& event, int32_t index);
bool GetTiledMenuChosenIndex(const ZTEvent& event, int32_t& index);

} // namespace Zantor
