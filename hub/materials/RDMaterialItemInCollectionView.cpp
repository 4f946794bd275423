#include "hub/materials/RDMaterialItemInCollectionView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTClickText.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "hub/materials/RDLocalPageExchange.h"
#include "hub/services/RDHubPictures.h"

namespace Zantor::Rhodane {

ZTIdentifier NotifyCollectionItemThumbnailRequest;
ZTIdentifier NotifyCollectionItemRowsNeeded;
ZTIdentifier NotifyCollectionItemOpen;
ZTIdentifier NotifyCollectionItemButton;
ZTIdentifier NotifyCollectionItemSelected;
ZTIdentifier NotifyCollectionItemPressed;
ZTIdentifier ParamCollectionItemId;
ZTIdentifier ParamCollectionItemRows;
ZTIdentifier ParamCollectionItemThumbnailRequest;

namespace {

constexpr uint32_t kButtonPicture = 0xa0005;
constexpr uint32_t kGroupLabelId = 0x1b000d;
constexpr uint32_t kButtonLabelId = 0x1b0016;
constexpr uint32_t kAlignLeft = 9, kAlignCentre = 10, kAlignRight = 11;

int32_t X(int32_t v) { return ScaleX(v); }
int32_t Y(int32_t v) { return ScaleY(v); }

const ZTRGBColor kWhite(uint8_t(255), uint8_t(255), uint8_t(255));
const ZTRGBColor kGreen(uint8_t(61), uint8_t(171), uint8_t(76));
const ZTRGBColor kGrey(uint8_t(77), uint8_t(77), uint8_t(77));
const ZTRGBColor kBrown(uint8_t(115), uint8_t(76), uint8_t(35));
const ZTRGBColor kRed(uint8_t(183), uint8_t(40), uint8_t(44));
const ZTChannel kOpaque(uint8_t(255));

// The interface font stands for the system's GUI font.
std::shared_ptr<ZTFont> RowFont() {
    try {
        return GetFont(FontIdInterface);
    } catch (...) {
        return nullptr;
    }
}

// Badge texts, fetched once for the process; an empty one is fetched again.
const ZTString& BadgeText(uint32_t id) {
    static std::map<uint32_t, ZTString> texts;
    ZTString& text = texts[id];
    if (text.GetLength() == 0) text = GetHubModuleText(id);
    return text;
}

bool Intersects(const SRect& a, const SRect& b) {
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

bool Inside(const SRect& r, const SPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

SRect Offset(const SRect& r, const SPoint& by) {
    return SRect{r.left - by.x, r.top - by.y, r.right - by.x, r.bottom - by.y};
}

} // namespace

int32_t WithItemInCollectionView(const std::shared_ptr<ZTView>& scrollView,
                                 const std::function<void(RDMaterialItemInCollectionView&)>& operation) {
    auto* view = dynamic_cast<RDMaterialItemInCollectionView*>(ZTScrollView::GetContentView(scrollView).get());
    if (!view) return 0;
    operation(*view);
    return 1;
}

std::shared_ptr<ZTView> RDMaterialItemInCollectionView::Create() {
    auto view = std::make_shared<RDMaterialItemInCollectionView>();
    ZTView::CompleteCreation(view);
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, view);
    return scroll;
}

void RDMaterialItemInCollectionView::OnCreated() {
    ZTView::OnCreated();
    m_buttonPicture = std::make_shared<ZTPiece>();
    GetHubPicture(*m_buttonPicture, kButtonPicture);
    if (const auto font = RowFont()) {
        m_smallFont = std::make_shared<ZTFont>(*font);
        m_smallFont->SetSize(font->GetSize() * 0.9);
    }
    m_groupLabel = GetHubModuleText(kGroupLabelId);
    m_groupLabel.Append(ZTString(" : "));
    m_buttonLabel = GetHubModuleText(kButtonLabelId);
    if (m_smallFont) m_smallFont->MeasureText(m_buttonLabel, 0, m_buttonLabelWidth, m_buttonLabelHeight);
}

// ---- geometry ----

SPoint RDMaterialItemInCollectionView::ScrollPosition() const {
    SPoint p{0, 0};
    if (!ContentGetScrollPosition(GetSelf(), p)) p = SPoint{0, 0};
    return p;
}

SRect RDMaterialItemInCollectionView::RowRect(int32_t row) const {
    return SRect{0, row * m_rowHeight, m_contentWidth, (row + 1) * m_rowHeight};
}

SRect RDMaterialItemInCollectionView::PartRect(const SListItem& item, int32_t part) const {
    const SRect r = RowRect(item.row);
    switch (part) {
    case 1: return r;
    case 2: return SRect{r.left + X(10), r.top + Y(10), r.left + X(10) + X(60), r.top + Y(10) + Y(60)};
    case 3: {
        const int32_t left = r.left + X(10) + X(60) + X(10);
        return SRect{left, r.top + Y(10), left + item.nameWidth, r.top + Y(10) + item.nameHeight};
    }
    case 4: {
        if (!item.buttonFlag) return SRect{0, 0, 0, 0};
        const int32_t right = r.right - X(10), top = r.top + Y(10) + Y(10) + Y(24);
        return SRect{right - X(24), top, right, top + Y(24)};
    }
    default: return SRect{0, 0, 0, 0};
    }
}

void RDMaterialItemInCollectionView::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    UpdateLayout();
}

void RDMaterialItemInCollectionView::UpdateLayout() {
    int32_t candidate = 0;
    for (const auto& item : *m_items)
        if (item && item->buttonFlag) candidate = X(350);
    m_rowHeight = Y(80);
    m_framesStale = true;
    m_rowCount = std::max(int32_t(m_items->size()), m_totalCount);
    const SRect b = GetBounds();
    m_contentWidth = std::max(candidate, b.right - b.left);
    ContentSetContentSize(GetSelf(), m_contentWidth, m_rowHeight * m_rowCount);
}

void RDMaterialItemInCollectionView::ScrollToTop() { ContentSetScrollPosition(GetSelf(), 0, 0); }

int32_t RDMaterialItemInCollectionView::HitTestItem(const SPoint& point, int32_t& row) const {
    row = -1;
    const SPoint s = ScrollPosition();
    const SPoint c{point.x + s.x, point.y + s.y};
    if (c.x < 0 || c.y < 0 || m_rowHeight <= 0) return 0;
    const int32_t r = c.y / m_rowHeight;
    if (r >= m_rowCount || c.x > m_contentWidth) return 0;
    const auto item = FindRow(r);
    if (!item) return 0;
    row = r;
    for (int32_t part : {2, 3, 4})
        if (Inside(PartRect(*item, part), c)) return part;
    return 1;
}

// ---- rows ----

// The items are kept in row order.
std::shared_ptr<RDMaterialItemInCollectionView::SListItem> RDMaterialItemInCollectionView::FindRow(int32_t row) const {
    const auto& items = *m_items;
    const auto at = std::lower_bound(items.begin(), items.end(), row,
                                     [](const std::shared_ptr<SListItem>& item, int32_t r) { return item->row < r; });
    return at != items.end() && (*at)->row == row ? *at : nullptr;
}

std::shared_ptr<RDMaterialItemInCollectionView::SListItem> RDMaterialItemInCollectionView::FindItem(
    int32_t itemId) const {
    for (const auto& item : *m_items)
        if (item && item->itemId == itemId) return item;
    return nullptr;
}

void RDMaterialItemInCollectionView::SetTotalCount(int32_t count) {
    if (count == m_totalCount) return;
    m_totalCount = count;
    m_pending.clear();
}

void RDMaterialItemInCollectionView::Fill(SListItem& item, const SMaterialItemInCollectionItemData& data) {
    item.name = data.name;
    item.groupPath = data.groupPath;
    item.state = data.state;
    item.buttonFlag = data.flag;
    item.itemId = data.itemId;
    if (const auto font = RowFont()) {
        font->MeasureText(data.name.GetLength() != 0 ? data.name : ZTString("A"), 0, item.nameWidth,
                          item.nameHeight);
    } else {
        item.nameWidth = X(18);
        item.nameHeight = Y(18);
    }
}

void RDMaterialItemInCollectionView::MakeNameView(SListItem& item) {
    if (item.row < 0) return;
    m_framesStale = true;
    if (item.nameView) {
        item.nameView->RemoveFromParent();
        item.nameView.reset();
    }
    auto link = ZTClickText::Create();
    link->SetText(item.name);
    const ZTRGBColor color = ZTApplicationColor::GetColor(6);
    link->SetColors(color, color);
    link->SetFrame(PartRect(item, 3));
    link->SetResizeFlags(7);
    link->SetVisible(true);
    link->SetEnabled(true);
    std::weak_ptr<ZTView> weak = GetSelf();
    const int32_t id = item.itemId;
    link->ConnectSenderHandler(
        [weak, id](ZTEvent&) -> uint32_t {
            auto self = std::static_pointer_cast<RDMaterialItemInCollectionView>(weak.lock());
            if (self) self->SendItem(NotifyCollectionItemOpen, id, true);
            return self ? 1 : 0;
        },
        kNotifyClickTextClicked);
    AddSubview(link);
    item.nameView = link;
}

void RDMaterialItemInCollectionView::SetItemAt(const SMaterialItemInCollectionItemData& data, int32_t row) {
    auto& items = *m_items;
    const auto at = std::lower_bound(items.begin(), items.end(), row,
                                     [](const std::shared_ptr<SListItem>& item, int32_t r) { return item->row < r; });
    m_framesStale = true;
    if (at != items.end() && (*at)->row == row) {
        Fill(**at, data);
        MakeNameView(**at);
        return;
    }
    auto item = std::make_shared<SListItem>();
    Fill(*item, data);
    item->row = row;
    MakeNameView(*item);
    items.insert(at, item);
}

void RDMaterialItemInCollectionView::UpdateItem(const SMaterialItemInCollectionItemData& data) {
    if (const auto item = FindItem(data.itemId)) {
        Fill(*item, data);
        MakeNameView(*item);
    }
}

void RDMaterialItemInCollectionView::ForgetThumbnail(int32_t itemId) {
    if (const auto item = FindItem(itemId)) item->thumbnail.reset();
}

void RDMaterialItemInCollectionView::RemoveItems(const std::vector<int32_t>& itemIds) {
    if (itemIds.empty() || m_items->empty()) return;
    auto& items = *m_items;
    for (int32_t id : itemIds) {
        auto it = std::find_if(items.begin(), items.end(), [id](const auto& item) { return item && item->itemId == id; });
        if (it == items.end()) continue;
        if ((*it)->nameView) (*it)->nameView->RemoveFromParent();
        m_framesStale = true;
        it = items.erase(it);
        for (; it != items.end(); ++it)
            if (*it) --(*it)->row;
    }
}

void RDMaterialItemInCollectionView::Clear() {
    for (const auto& item : *m_items)
        if (item && item->nameView) item->nameView->RemoveFromParent();
    m_items->clear();
    m_drawnItems.clear();
    m_pending.clear();
    m_hoverRow = -1;
}

// ---- input ----

void RDMaterialItemInCollectionView::SendItem(uint32_t notification, int32_t itemId, bool throughScrollView) {
    ZTEvent event;
    event.GetParameters().SetInt64Value(ParamCollectionItemId, int64_t(itemId));
    if (throughScrollView)
        ContentNotifyScrollViewWith(GetSelf(), notification, event);
    else
        NotifyWith(notification, event);
}

uint32_t RDMaterialItemInCollectionView::HandleEvent(ZTEvent& event) {
    // A link's click that came up from a name view.
    if (event.GetKind() == ControlNotificationEvent && GetSenderId(event) == kNotifyClickTextClicked.Get()) {
        const auto sender = GetSenderView(event);
        for (const auto& item : *m_items)
            if (item && sender && item->nameView == sender) {
                SendItem(NotifyCollectionItemOpen, item->itemId, true);
                break;
            }
    }
    return ZTView::HandleEvent(event);
}

void RDMaterialItemInCollectionView::InvalidateRow(int32_t row) {
    if (row < 0) return;
    InvalidateRect(Offset(RowRect(row), ScrollPosition()));
}

uint32_t RDMaterialItemInCollectionView::HandleMouseMove(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind != MouseMovedEvent && kind != MouseEnteredEvent && kind != MouseExitedEvent) return 0;
    int32_t row = -1, part = 0;
    if (m_pressed || kind != MouseExitedEvent) part = HitTestItem(ZTMouseEventParameter(event).GetPoint(), row);
    if (row == m_hoverRow && part == m_hoverPart) return 1;
    const int32_t oldRow = m_hoverRow, oldPart = m_hoverPart;
    m_hoverPart = part;
    m_hoverRow = FindRow(row) ? row : -1;
    if (m_hoverRow != oldRow) {
        InvalidateRow(oldRow);
        InvalidateRow(m_hoverRow);
    }
    if (m_hoverPart != oldPart) {
        if (oldPart == 4) InvalidateRow(oldRow);
        if (m_hoverPart == 4) InvalidateRow(m_hoverRow);
    }
    SetCursor(GetFrameworkCursor(part == 2 ? CursorKey9.Get() : CursorKey1.Get()));
    return 1;
}

uint32_t RDMaterialItemInCollectionView::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const SPoint p = ZTMouseEventParameter(event).GetPoint();
    if (kind == LeftButtonDownEvent) {
        int32_t row = -1;
        const int32_t part = HitTestItem(p, row);
        const auto item = FindRow(row);
        if (part == 2 && item) {
            SendItem(NotifyCollectionItemOpen, item->itemId, true);
            return 1;
        }
        if (part >= 1 && part <= 4 && item) {
            SendItem(NotifyCollectionItemSelected, item->itemId, true);
            ContentNotifyScrollView(GetSelf(), NotifyCollectionItemPressed);
            Invalidate();
        }
        m_pressed = 1;
        m_pressPoint = p;
        return 1;
    }
    if (kind == LeftButtonUpEvent) {
        if (!m_pressed) return 1;
        const SPoint press = m_pressPoint;
        m_pressed = 0;
        m_pressPoint = SPoint{0, 0};
        int32_t releaseRow = -1, pressRow = -1;
        const int32_t releasePart = HitTestItem(p, releaseRow), pressPart = HitTestItem(press, pressRow);
        if (releasePart >= 1 && releasePart <= 4 && releasePart == pressPart && releaseRow == pressRow &&
            releasePart == 4)
            if (const auto item = FindRow(releaseRow)) SendItem(NotifyCollectionItemButton, item->itemId, true);
        return 1;
    }
    return kind == LeftButtonDoubleClickEvent ? 1 : 0;
}

// ---- drawing ----

int32_t RDMaterialItemInCollectionView::MeasureBadge(const ZTString& text) const {
    int32_t w = 0, h = 0;
    if (m_smallFont) m_smallFont->MeasureText(text, 0, w, h);
    const int32_t s = X(32);
    if (s > 0 && w % s != 0) w = (w / s + 1) * s;
    return std::max(w, 2 * s);
}

int32_t RDMaterialItemInCollectionView::DrawBadge(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                                   int32_t x, int32_t y, const ZTString& text,
                                                   const ZTRGBColor& fill) {
    const int32_t width = MeasureBadge(text), height = Y(18);
    const SRect badge{x, y - height, x + width, y};
    context.FillRect(badge.left, badge.top, badge.right, badge.bottom, fill, kOpaque);
    if (m_smallFont) {
        int32_t w = 0, h = 0;
        m_smallFont->MeasureText(text, 0, w, h);
        const int32_t d = RoundToNearest(double(badge.bottom - h - badge.top) / 2.0);
        context.DrawTextInRect(badge.left, badge.top + d, badge.right, badge.top + d + h, text, *m_smallFont,
                               kAlignCentre, 1, draw.GetColor(6), kOpaque);
    }
    return width;
}

void RDMaterialItemInCollectionView::DrawItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                              SListItem& item, const SRect& r, int32_t hoverPart) {
    // Thumbnail, answered while the row draws.
    auto request = std::make_shared<SMaterialItemInCollectionRequestThumbnail>();
    request->width = X(60);
    request->height = Y(60);
    request->image = item.thumbnail;
    ZTEvent ask;
    ask.GetParameters().SetInt64Value(ParamCollectionItemId, int64_t(item.itemId));
    ask.GetParameters().SetValue(ParamCollectionItemThumbnailRequest, request);
    ContentNotifyScrollViewWith(GetSelf(), NotifyCollectionItemThumbnailRequest, ask);
    item.thumbnail = request->image;
    const SRect thumb{r.left + X(10), r.top + Y(10), r.left + X(10) + X(60), r.top + Y(10) + Y(60)};
    if (item.thumbnail && item.thumbnail->image) {
        context.FillRect(thumb.left, thumb.top, thumb.right, thumb.bottom, kWhite, kOpaque);
        context.DrawOffscreen(thumb.left, thumb.top, *item.thumbnail->image, 0, 0, X(60), Y(60), kOpaque, 2);
    }

    // Group line.
    int32_t lineHeight = 0, unused = 0;
    if (m_smallFont) m_smallFont->MeasureText(ZTString("A"), 0, unused, lineHeight);
    const int32_t textLeft = r.left + X(60) + X(10) + X(10);
    const int32_t lineTop = r.top + Y(10) + item.nameHeight + Y(3);
    const int32_t lineRight = item.buttonFlag ? r.right - X(10) - X(24) - m_buttonLabelWidth - X(2) : r.right;
    if (m_smallFont) {
        ZTString line = m_groupLabel;
        line.Append(item.groupPath);
        context.DrawTextInRect(textLeft, lineTop, lineRight, lineTop + lineHeight, line, *m_smallFont, kAlignLeft, 1,
                               draw.GetColor(6), kOpaque);
    }

    // Badges on the thumbnail's bottom line.
    const int32_t baseline = r.top + Y(10) + Y(60);
    int32_t x = textLeft;
    auto badge = [&](uint32_t id, const ZTRGBColor& fill) { x += DrawBadge(context, draw, x, baseline, BadgeText(id), fill); };
    switch (item.state) {
    case 1: badge(0x1b000e, kGreen), badge(0x1b000f, kGrey); break;
    case 2: badge(0x1b000e, kGreen), badge(0x1b0010, kBrown); break;
    case 4: badge(0x1b000e, kGreen), badge(0x1b0011, kRed); break;
    case 3: badge(0x1b0013, kGrey); break;
    default:
        if (item.buttonFlag) badge(0x1b0012, kGrey);
        break;
    }

    // The button and its label.
    if (!item.buttonFlag) return;
    const int32_t right = r.right - X(10), top = r.top + Y(10) + Y(10) + Y(24);
    const SRect button{right - X(24), top, right, top + Y(24)};
    uint32_t state = 3;
    if (hoverPart == 4) state = m_pressed ? 23 : 7;
    if (m_buttonPicture)
        if (const auto font = RowFont())
            DrawButton(context, button, *m_buttonPicture, ZTString(), 1, state, draw.GetColor(5), draw.GetColor(15),
                       draw.GetColor(16), draw.GetColor(6), *font);
    if (m_smallFont) {
        const int32_t labelTop = button.top + (Y(24) - lineHeight) / 2;
        context.DrawTextInRect(button.left - X(2) - m_buttonLabelWidth, labelTop, button.left - X(2),
                               labelTop + lineHeight, m_buttonLabel, *m_smallFont, kAlignRight, 1, draw.GetColor(6),
                               kOpaque);
    }
}

uint32_t RDMaterialItemInCollectionView::Draw(ZTEvent& event) {
    ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return 1;
    const SPoint s = ScrollPosition();
    const SRect R = draw.GetUpdateRect();
    context->FillRect(R.left, R.top, R.right, R.bottom, draw.GetColor(18), kOpaque);
    if (m_framesStale || s.x != m_framedScroll.x || s.y != m_framedScroll.y) {
        for (const auto& item : *m_items)
            if (item->nameView) item->nameView->SetFrame(Offset(PartRect(*item, 3), s));
        m_framedScroll = s;
        m_framesStale = false;
    }
    // Only the rows that meet the update are painted; a thumbnail is kept only for them.
    int32_t first = 0, end = 0;
    if (m_rowHeight > 0) {
        first = std::clamp((R.top + s.y) / m_rowHeight - 1, 0, m_rowCount);
        end = std::clamp((R.bottom + s.y) / m_rowHeight + 1, first, m_rowCount);
    }
    auto requested = std::make_shared<std::vector<int32_t>>();
    const int32_t ix = std::max(1, X(1)), iy = std::max(1, Y(1));
    auto item = std::lower_bound(m_items->begin(), m_items->end(), first,
                                 [](const std::shared_ptr<SListItem>& held, int32_t r) { return held->row < r; });
    std::vector<std::shared_ptr<SListItem>> drawn;
    for (int32_t i = first; i < end; ++i) {
        const SRect r = Offset(RowRect(i), s);
        const bool held = item != m_items->end() && (*item)->row == i;
        if (!Intersects(r, R)) {
            if (held) ++item;
            continue;
        }
        if (held) {
            drawn.push_back(*item++);
            context->FillRect(r.left + ix, r.top + iy, r.right - ix, r.bottom - iy, draw.GetColor(5), kOpaque);
            DrawItem(*context, draw, *drawn.back(), r, i == m_hoverRow ? m_hoverPart : 0);
            m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), i), m_pending.end());
        } else if (std::find(m_pending.begin(), m_pending.end(), i) == m_pending.end()) {
            m_pending.push_back(i);
            requested->push_back(i);
        }
    }
    // Thumbnails are only ever taken while a row draws, so the rows drawn last time are the only others
    // that may hold one.
    for (const auto& before : m_drawnItems)
        if (std::find(drawn.begin(), drawn.end(), before) == drawn.end()) before->thumbnail.reset();
    m_drawnItems = std::move(drawn);
    if (!requested->empty()) {
        ZTEvent rows;
        rows.GetParameters().SetHeapIntVectorValue(ParamCollectionItemRows, requested);
        ContentNotifyScrollViewWith(GetSelf(), NotifyCollectionItemRowsNeeded, rows);
    }
    return ZTView::Draw(event);
}

} // namespace Zantor::Rhodane
