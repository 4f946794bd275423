#include "framework/ui/controls/ZTMenuTilingView.h"

#include <algorithm>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/ZTTileFace.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/platform/LabelTextsWin.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor {

ZTIdentifier kNotifyTiledMenuItemChosen;
ZTIdentifier kParamTiledMenuItemIndex;

namespace {


ZTMenuTilingView* TilingViewOf(const std::shared_ptr<ZTView>& scrollView) {
    return dynamic_cast<ZTMenuTilingView*>(ZTScrollView::GetContentView(scrollView).get());
}

struct Column {
    int32_t count = 0;
    int32_t gapAfter = 0;
};

// Groups end after a flagged tile and after the last one; small groups share a column while they fit,
// a group taller than a column is split over the fewest columns that hold it.
std::vector<Column> MakeColumns(const std::vector<int32_t>& groupEnds, int32_t rows) {
    std::vector<int32_t> groups;
    int32_t size = 0;
    for (size_t i = 0; i < groupEnds.size(); ++i) {
        ++size;
        if (groupEnds[i] || i + 1 == groupEnds.size()) {
            groups.push_back(size);
            size = 0;
        }
    }
    std::vector<Column> columns;
    int32_t running = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const int32_t count = groups[g];
        if (count <= rows) {
            running += count;
            if (g + 1 == groups.size()) continue;
            if (groups[g + 1] + running <= rows) continue;
            columns.push_back({running, 1});
            running = 0;
        } else {
            int32_t k = 1;
            while (double(count) / k > rows) ++k;
            int32_t left = count;
            for (int32_t j = 0; j < k; ++j) {
                const int32_t take = (left + (k - j) - 1) / (k - j);
                columns.push_back({take, j + 1 == k ? 1 : 0});
                left -= take;
            }
        }
    }
    if (running > 0) columns.push_back({running, 0});
    return columns;
}

} // namespace

void ComputeTiledMenuLayout(STiledMenuLayout& out, const std::vector<int32_t>& groupEnds, int32_t level,
                            int32_t W, int32_t H) {
    out.tiles.clear();
    const int32_t n = int32_t(groupEnds.size());
    if (n == 0) {
        out.contentWidth = out.contentHeight = 1;
        return;
    }
    int32_t tw = ScaleX(120), th = ScaleY(120);
    const int32_t gx = level == 0 ? ScaleX(20) : ScaleX(10), gy = ScaleY(10), gg = ScaleX(20);
    if (level > 0) {
        tw = ScaleX(215);
        th = ScaleY(60);
    }
    int32_t rows = 1;
    if (th + 2 * gy < H) rows = (H - gy) / (gy + th);
    const std::vector<Column> columns = MakeColumns(groupEnds, rows);
    const int32_t C = int32_t(columns.size());
    int32_t pc = 0, pr = 0, cw = 0, ch = 0;
    if (level == 0) {
        int32_t m = 0;
        for (const Column& c : columns) m = std::max(m, c.count);
        pc = tw + gx;
        pr = th + gy;
        cw = pc * C + gx;
        ch = pr * m + gy;
        if (cw < W) {
            tw = (W - gx) / C - gx;
            pc = tw + gx;
            cw = pc * C + gx;
        }
        if (ch < H) {
            th = std::min((H - gy) / m - gy, tw);
            pr = th + gy;
            ch = pr * m + gy;
        }
        if (2 * th < tw) {
            tw = 2 * th;
            pc = tw + gx;
            cw = pc * C + gx;
        }
    } else {
        pc = tw + gx;
        pr = th + gy;
        cw = pc * C + C * gg + gx;
        ch = pr * rows + gy;
    }
    int32_t ox = 0, oy = 0;
    if (cw < W) {
        ox = std::min((W - cw) / 2, gx);
        cw = W;
    }
    if (ch < H) {
        oy = std::min((H - ch) / 2, gy);
        ch = H;
    }
    out.contentWidth = cw;
    out.contentHeight = ch;
    int32_t x0 = 0, gaps = 0, placed = 0;
    for (const Column& column : columns) {
        if (placed + column.count > n) break;
        const int32_t x = x0 + gaps + ox + gx;
        int32_t y = gy + oy;
        for (int32_t i = 0; i < column.count; ++i, y += pr) out.tiles.push_back(SRect{x, y, x + tw, y + th});
        if (column.gapAfter) gaps += gg;
        x0 += pc;
        placed += column.count;
    }
}

ZTMenuTilingView::ZTMenuTilingView() {
    SetMouseAcceptance(3);
    SetFocusAcceptance(2);
}

ZTMenuTilingView::~ZTMenuTilingView() {
    m_hover.reset();
    m_pressed.reset();
    m_history.clear();
    m_items.clear();
    m_owner.reset();
    m_menu.reset();
}

std::shared_ptr<ZTView> ZTMenuTilingView::Create() {
    auto tiles = CreateControl<ZTMenuTilingView>();
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, tiles);
    ZTScrollView::SetScrollBarPlacement(scroll, 1);
    return scroll;
}

void ZTMenuTilingView::GetClassName(ZTString& out) const { out = ZTString("ZTMenuTilingView"); }

SPoint ZTMenuTilingView::ScrollPosition() {
    SPoint p{0, 0};
    ContentGetScrollPosition(GetSelf(), p);
    return p;
}

bool ZTMenuTilingView::BuildItems(const std::shared_ptr<ZTMenu>& menu) {
    if (!menu) return false;
    std::vector<STiledMenuItem> items;
    for (int32_t i = 0; i < menu->GetCount(); ++i) {
        const auto item = menu->GetItem(i);
        if (!item) continue;
        if (item->GetSeparator()) {
            if (!items.empty()) items.back().groupEnd = 1;
            continue;
        }
        STiledMenuItem r;
        r.menuItem = item;
        r.title = item->GetCaption();
        item->GetPicture(r.icon);
        r.index = i;
        r.ellipsis = item->GetNumber() ? 1 : 0;
        if (item->GetSubmenu()) {
            r.enabled = 1;
            r.hasSubmenu = 1;
        } else {
            r.enabled = item->GetEnabled() ? 1 : 0;
            r.checked = item->GetChecked() ? 1 : 0;
            r.commandItem = 1;
            ZTCommandEventParameter answer;
            if (QueryMenuItemCommand(*this, *item, answer)) {
                if (answer.GetEnabledGiven()) r.enabled = answer.GetEnabled() ? 1 : 0;
                if (answer.GetCheckedGiven()) r.checked = answer.GetChecked() ? 1 : 0;
                if (answer.GetTextGiven()) r.title = answer.GetText();
            }
        }
        items.push_back(std::move(r));
    }
    if (items.empty()) return false;
    m_items = std::move(items);
    ContentSetScrollPosition(GetSelf(), 0, 0);
    LayoutTiles();
    return true;
}

void ZTMenuTilingView::ShowMenu(const std::shared_ptr<ZTMenu>& menu) {
    if (!BuildItems(menu)) return;
    if (m_menu) m_history.push_back(m_menu);
    m_menu = menu;
}

void ZTMenuTilingView::GoBack() {
    if (!m_history.empty()) {
        --m_level;
        if (BuildItems(m_history.back())) {
            m_menu = m_history.back();
            m_history.pop_back();
            return;
        }
    }
    Dismiss();
}

void ZTMenuTilingView::Dismiss() { SendSimpleCommand(kCommandDismissPopup); }

void ZTMenuTilingView::LayoutTiles() {
    const auto self = GetSelf();
    if (m_items.empty()) {
        ContentSetContentSize(self, 1, 1);
        return;
    }
    std::vector<int32_t> ends;
    ends.reserve(m_items.size());
    for (const auto& tile : m_items) ends.push_back(tile.groupEnd);
    const SRect b = GetBounds();
    STiledMenuLayout layout;
    ComputeTiledMenuLayout(layout, ends, m_level, b.right - b.left, b.bottom - b.top);
    ContentSetContentSize(self, layout.contentWidth, layout.contentHeight);
    // Columns past the tile count leave the rest where they were.
    for (size_t i = 0; i < layout.tiles.size() && i < m_items.size(); ++i) m_items[i].rectangle = layout.tiles[i];
    Invalidate();
}

void ZTMenuTilingView::NotifyFrameChanged() {
    ZTView::NotifyFrameChanged();
    LayoutTiles();
}

uint32_t ZTMenuTilingView::GetTileState(const STiledMenuItem& tile) const {
    uint32_t state = 2;
    if (tile.enabled) {
        state = 3;
        if (m_hover && tile.menuItem == m_hover) state = m_pressed && tile.menuItem == m_pressed ? 23 : 7;
        if (tile.checked) state |= kTileChecked;
    }
    if (tile.hasSubmenu) state |= kTileSubmenu;
    if (tile.commandItem) state |= kTilePathEllipsis;
    return state;
}

uint32_t ZTMenuTilingView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto context = draw.GetGraphicContext();
    const auto font = context && !m_items.empty() ? FindInterfaceFont() : nullptr;
    if (font) {
        const SPoint scroll = ScrollPosition();
        const int32_t layout = m_level < 1 ? 1 : 2;
        for (const auto& tile : m_items) {
            SRect r = tile.rectangle;
            r.left -= scroll.x;
            r.right -= scroll.x;
            r.top -= scroll.y;
            r.bottom -= scroll.y;
            ZTString title;
            Legacy::MakeMnemonicLabel(title, tile.title, tile.ellipsis != 0, 0);
            DrawTileFace(*context, r, tile.icon, title, 5, GetTileState(tile), layout, draw.GetColor(5),
                         draw.GetColor(15), draw.GetColor(16), draw.GetColor(6), *font);
        }
    }
    return ZTView::Draw(event);
}

const STiledMenuItem* ZTMenuTilingView::TileAt(const SPoint& p, bool usableOnly) const {
    for (const auto& tile : m_items) {
        if (!tile.rectangle.ContainsPoint(p)) continue;
        if (usableOnly && !(tile.menuItem->GetSubmenu() || tile.menuItem->GetCommand())) continue;
        return &tile;
    }
    return nullptr;
}

uint32_t ZTMenuTilingView::HandleMouseMove(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    const SPoint scroll = ScrollPosition();
    const STiledMenuItem* tile = TileAt(SPoint{p.x + scroll.x, p.y + scroll.y}, false);
    const auto hover = tile ? tile->menuItem : nullptr;
    if (hover != m_hover) {
        m_hover = hover;
        Invalidate();
    }
    if ((mouse.GetButtons() & 1) && m_dragArmed)
        ContentSetScrollPosition(GetSelf(), m_pressScroll.x + m_pressPoint.x - p.x, m_pressScroll.y);
    return 1;
}

uint32_t ZTMenuTilingView::HandleLeftButton(ZTEvent& event) {
    const auto self = GetSelf();
    const uint32_t kind = event.GetKind();
    const SPoint p = ZTMouseEventParameter(event).GetPoint();
    const SPoint scroll = ScrollPosition();
    const SPoint content{p.x + scroll.x, p.y + scroll.y};
    if (kind == LeftButtonDownEvent) {
        if (const STiledMenuItem* tile = TileAt(content, true)) {
            m_pressed = tile->menuItem;
            m_hover = tile->menuItem;
            Invalidate();
        } else if (!m_dragArmed) {
            SetMouseCapture();
            m_pressPoint = p;
            m_pressScroll = scroll;
            m_dragArmed = 1;
        }
        return 1;
    }
    if (kind != LeftButtonUpEvent) return 1;
    const STiledMenuItem* under = TileAt(content, false);
    if (m_pressed && under && under->menuItem == m_pressed) {
        const auto item = m_pressed;
        ZTEvent chosen;
        SetTiledMenuChosenIndex(chosen, under->index);
        ContentNotifyScrollViewWith(self, kNotifyTiledMenuItemChosen, chosen);
        if (const uint32_t command = item->GetCommand()) {
            SendCommand(command, uint32_t(item->GetArgument()));
        } else {
            ++m_level;
            ShowMenu(item->GetSubmenu());
        }
    }
    ReleaseMouseCapture();
    m_dragArmed = 0;
    m_pressed.reset();
    return 1;
}

uint32_t ZTMenuTilingView::HandleCaptureLost(ZTEvent&) {
    m_dragArmed = 0;
    return 1;
}

uint32_t ZTMenuTilingView::HandleKeyInput(ZTEvent& event) {
    if (event.GetKind() != KeyDownEvent) return 0;
    if (uint32_t(ZTKeyboardEventParameter(event).GetKeyCode()) != kKeyEscape) return 0;
    Dismiss();
    return 1;
}

void ShowTiledMenu(const std::shared_ptr<ZTView>& scrollView, const std::shared_ptr<ZTMenu>& menu) {
    if (auto* view = TilingViewOf(scrollView)) view->ShowMenu(menu);
}

void TiledMenuGoBack(const std::shared_ptr<ZTView>& scrollView) {
    if (auto* view = TilingViewOf(scrollView)) view->GoBack();
}

void DismissTiledMenu(const std::shared_ptr<ZTView>& scrollView) {
    if (auto* view = TilingViewOf(scrollView)) view->Dismiss();
}

void SetTiledMenuLevel(const std::shared_ptr<ZTView>& scrollView, int32_t level) {
    if (auto* view = TilingViewOf(scrollView)) view->SetLevel(level);
}

void SetTiledMenuOwner(const std::shared_ptr<ZTView>& scrollView, const std::shared_ptr<void>& owner) {
    if (auto* view = TilingViewOf(scrollView)) view->SetOwner(owner);
}

std::shared_ptr<ZTMenu> GetTiledMenuCurrentMenu(const std::shared_ptr<ZTView>& scrollView) {
    auto* view = TilingViewOf(scrollView);
    return view ? view->GetCurrentMenu() : nullptr;
}

void SetTiledMenuChosenIndex(ZTEvent& event, int32_t index) {
    event.GetParameters().SetInt64Value(kParamTiledMenuItemIndex, int64_t(index));
}

bool GetTiledMenuChosenIndex(const ZTEvent& event, int32_t& index) {
    int64_t value = 0;
    if (!event.GetParameters().GetInt64Value(kParamTiledMenuItemIndex, value)) {
        index = -1;
        return false;
    }
    index = int32_t(uint32_t(uint64_t(value)));
    return true;
}

} // namespace Zantor
