// The material list's answers to the pointer: hover feedback, selection by click, Control and Shift clicks,
// check boxes and the rubber band, the clickable lines and marks, opening by double click, and dragging the
// selected materials out with a translucent image that follows the pointer. Decisions reach the controller
// as notifications; the list never changes materials itself.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDropSourceEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTHighGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/platform/ZTGhostWindowServices.h"
#include "framework/ui/window/ZTDragDrop.h"
#include "framework/ui/window/ZTGhostWindow.h"

namespace Zantor {

namespace materiallistinput {

constexpr int32_t kDragThreshold = 15;
constexpr int32_t kDragEffects = 7;
constexpr uint8_t kGhostOpacity = 192;
constexpr double kBadgeFontSize = 12.0;
constexpr int kBadgeFontStyle = 1;

SRect FromPoints(const SPoint& a, const SPoint& b) {
    return SRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

} // namespace materiallistinput

using namespace materiallistinput;

void ZTMaterialList::SelectItem(int32_t index, int32_t clearOthers) {
    m_currentIndex = index;
    if (clearOthers)
        for (const Item& item : *m_items) item->selected = 0;
    if (index >= 0)
        if (const Item item = FindItem(index)) item->selected = 1;
}

void ZTMaterialList::CollectSelectedIds(std::vector<int32_t>& ids) const {
    ids.clear();
    for (const Item& item : *m_items)
        if (item->selected) ids.push_back(item->id);
}

bool ZTMaterialList::GetCurrentItemId(int32_t& id) const {
    if (m_currentIndex < 0) return false;
    const Item item = FindItem(m_currentIndex);
    if (!item) return false;
    id = item->id;
    return true;
}

void ZTMaterialList::GetVisibleRanges(std::vector<std::pair<int32_t, int32_t>>& ranges, const SRect& rect) const {
    m_grid.GetVisibleRanges(ranges, rect);
}

void ZTMaterialList::CollectMissingIndexes(std::vector<int32_t>& indexes, int32_t lo, int32_t hi) const {
    indexes.clear();
    if (m_items->empty()) return;
    if (lo < 0) lo = 0;
    if (hi < 0) hi = m_items->back()->index;
    // The items are ordered by index: walk both together.
    auto it = std::lower_bound(m_items->begin(), m_items->end(), lo,
                               [](const Item& item, int32_t index) { return item->index < index; });
    for (int32_t i = lo; i <= hi; ++i) {
        while (it != m_items->end() && (*it)->index < i) ++it;
        if (it == m_items->end() || (*it)->index != i) indexes.push_back(i);
    }
}

void ZTMaterialList::RequestRange(const std::vector<int32_t>& indexes) { SendIndexes(kMaterialListRequestRange, indexes); }

// The first selected item after the index, else the last one before it, else -1.
int32_t ZTMaterialList::NearestSelectedAround(int32_t index) const {
    for (const Item& item : *m_items)
        if (item->selected && item->index > index) return item->index;
    for (auto it = m_items->rbegin(); it != m_items->rend(); ++it)
        if ((*it)->selected && (*it)->index < index) return (*it)->index;
    return -1;
}

uint32_t ZTMaterialList::HandleMouseMove(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    const SPoint scroll = ScrollPosition();
    const SRect bounds = GetBounds();
    if (m_banding) {
        m_band = FromPoints(m_bandOrigin, p);
        SRect visible = bounds;
        visible.Offset(scroll.x, scroll.y);
        const auto [first, last] = m_grid.RowSpan(visible);
        for (int32_t i = first; i <= last; ++i) {
            const SRect cell = MovedCell(i, scroll);
            if (!RectsMeet(cell, bounds)) continue;
            const Item item = FindItem(i);
            if (!item) continue;
            if (RectsMeet(cell, m_band))
                item->selected = 1;
            else if (RectsMeet(cell, m_previousBand))
                item->selected = 0;
        }
        m_previousBand = m_band;
        Invalidate();
        return 1;
    }
    std::pair<int32_t, int32_t> hit{kPartNone, -1};
    if (m_pressed)
        hit = HitTestPart(m_pressPoint);
    else if (event.GetKind() != MouseExitedEvent)
        hit = HitTestPart(p);
    const auto [part, index] = hit;
    if (index != m_hoverIndex || part != m_hoverPart) {
        const int32_t oldIndex = m_hoverIndex, oldPart = m_hoverPart;
        m_hoverIndex = index;
        m_hoverPart = part;
        if (oldIndex >= 0) InvalidateCell(oldIndex);
        if (index >= 0 && (part == kPartItem || part == kPartCheckBox || part == kPartCloudMark || part == kPartHoverMark))
            InvalidateCell(index);
        if (part == kPartMessage || oldPart == kPartMessage) InvalidateMoved(m_messageRect);
        if (part == kPartNotice || oldPart == kPartNotice) InvalidateMoved(m_noticeRect);
    }
    if (m_pressed && m_hoverIndex >= 0 && !m_dragWindow && (m_style & kStyleDraggable)) {
        if (std::abs(m_pressPoint.x - p.x) < ScaleX(kDragThreshold) &&
            std::abs(m_pressPoint.y - p.y) < ScaleY(kDragThreshold))
            return 1;
        auto selected = std::make_shared<std::vector<int32_t>>();
        CollectSelectedIds(*selected);
        auto entries = std::make_shared<std::vector<std::shared_ptr<ZTFreeFormData>>>();
        ZTEvent begin;
        begin.GetParameters().SetHeapIntVectorValue(kMaterialListParamSelectedIds.Get(), selected);
        begin.GetParameters().SetValue(kMaterialListParamDragEntries.Get(), entries);
        ContentNotifyScrollViewWith(GetSelf(), kMaterialListBeginDrag.Get(), begin);
        if (!entries->empty()) {
            CreateDragImage();
            StartDrag(*entries);
            if (m_dragWindow) {
                m_dragWindow->Show(false);
                m_dragWindow->Close();
                m_dragWindow.reset();
                m_dragHotSpot = SPoint{0, 0};
            }
            m_pressed = 0;
            m_pressPoint = SPoint{0, 0};
        }
    }
    return 1;
}

uint32_t ZTMaterialList::HandleLeftButton(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const uint32_t kind = event.GetKind();
    if (kind == LeftButtonDownEvent)
        OnPress(mouse.GetPoint(), mouse.GetModifiers());
    else if (kind == LeftButtonUpEvent)
        OnRelease(mouse.GetPoint(), mouse.GetModifiers());
    else if (kind == LeftButtonDoubleClickEvent)
        OnDoubleClick(mouse.GetPoint(), mouse.GetModifiers());
    return 1;
}

void ZTMaterialList::PressItem(int32_t d, int32_t modifiers, bool& record) {
    const Item item = FindItem(d);
    bool changed = false;
    const bool multiple = (m_style & kStyleMultiple) != 0;
    if (multiple && (modifiers & kControlBit)) {
        if (item && item->selected) {
            item->selected = 0;
            m_currentIndex = NearestSelectedAround(d);
        } else {
            SelectItem(d, m_currentIndex < 0 ? 1 : 0);
        }
        changed = true;
    } else if (multiple && (modifiers & kShiftBit) && m_currentIndex >= 0) {
        const int32_t lo = std::min(m_currentIndex, d), hi = std::max(m_currentIndex, d);
        // Runs touching the new range from outside are dropped first, so the range replaces them.
        int32_t n = lo == hi ? lo - 1 : lo;
        for (auto it = m_items->rbegin(); it != m_items->rend(); ++it) {
            SListItem& s = **it;
            if (!s.selected || s.index > n) continue;
            if (s.index != n) break;
            s.selected = 0;
            changed = true;
            --n;
        }
        int32_t k = 0;
        for (const Item& s : *m_items) {
            if (!s->selected || s->index < hi) continue;
            if (s->index != hi + k) break;
            s->selected = 0;
            changed = true;
            ++k;
        }
        std::vector<int32_t> missing;
        CollectMissingIndexes(missing, lo, hi);
        if (!missing.empty()) {
            RequestRange(missing);
            record = false;
        }
        for (const Item& s : *m_items)
            if (s->index >= lo && s->index <= hi && !s->selected) {
                s->selected = 1;
                changed = true;
            }
    } else if (item && !item->selected) {
        SelectItem(d, 1);
        changed = true;
    }
    if (item) SendItemId(kMaterialListCurrentChanged, item->id);
    if (changed) SendPlain(kMaterialListSelectionChanged);
    Invalidate();
}

void ZTMaterialList::PressCheckBox(int32_t d) {
    const Item item = FindItem(d);
    bool nowSelected = false;
    if (item) {
        item->selected = item->selected ? 0 : 1;
        nowSelected = item->selected != 0;
    }
    m_currentIndex = nowSelected ? d : NearestSelectedAround(d);
    if (item) SendItemId(kMaterialListCurrentChanged, item->id);
    SendPlain(kMaterialListSelectionChanged);
    Invalidate();
}

void ZTMaterialList::OnPress(const SPoint& p, int32_t modifiers) {
    const auto [part, d] = HitTestPart(p);
    bool record = true;
    switch (part) {
    case kPartItem:
        PressItem(d, modifiers, record);
        break;
    case kPartMessage:
        SendPlain(kMaterialListMessageClicked);
        break;
    case kPartNotice:
        SendPlain(kMaterialListNoticeClicked);
        break;
    case kPartCheckBox:
        PressCheckBox(d);
        break;
    case kPartCloudMark:
        if (const Item item = FindItem(d); item && item->cloudState == 2) {
            SendItemId(kMaterialListCloudMarkClicked, item->id);
            record = false;
        }
        break;
    case kPartHoverMark:
        if (const Item item = FindItem(d); item && item->hoverMark) {
            SendItemId(kMaterialListHoverMarkClicked, item->id);
            record = false;
        }
        break;
    default:
        if (m_style & kStyleDetail) {
            m_bandOrigin = p;
            m_banding = 1;
            m_band = m_previousBand = FromPoints(p, p);
            SetMouseCapture();
        }
        break;
    }
    if (record) {
        m_pressed = 1;
        m_pressPoint = p;
    }
}

void ZTMaterialList::OnRelease(const SPoint& r, int32_t modifiers) {
    if (m_banding) {
        m_banding = 0;
        ReleaseMouseCapture();
        Invalidate();
        int32_t count = 0, id = -1, index = -1;
        for (const Item& item : *m_items)
            if (item->selected) {
                if (++count == 1) {
                    id = item->id;
                    index = item->index;
                }
            }
        if (count == 0)
            m_currentIndex = -1;
        else if (count == 1)
            m_currentIndex = index;
        else
            id = -1;
        SendItemId(kMaterialListCurrentChanged, count == 1 ? id : -1);
        SendPlain(kMaterialListSelectionChanged);
    }
    if (!m_pressed) return;
    const SPoint press = m_pressPoint;
    m_pressed = 0;
    m_pressPoint = SPoint{0, 0};
    if (modifiers & (kShiftBit | kControlBit)) return;
    const auto [pp, pi] = HitTestPart(press);
    const auto [rp, ri] = HitTestPart(r);
    (void)pp;
    if (rp == kPartCheckBox || pi < 0 || pi != ri) return;
    const Item item = FindItem(pi);
    if (!item) return;
    const SPoint scroll = ScrollPosition();
    SRect visible = GetBounds();
    visible.Offset(scroll.x, scroll.y);
    std::vector<std::pair<int32_t, int32_t>> ranges;
    GetVisibleRanges(ranges, visible);
    for (const auto& [start, n] : ranges)
        for (const Item& s : *m_items)
            if (s->selected && s->index >= start && s->index <= start + n) InvalidateCell(s->index);
    const int32_t old = m_currentIndex;
    SelectItem(pi, 1);
    if (old >= 0) InvalidateCell(old);
    InvalidateCell(pi);
    SendItemId(kMaterialListCurrentChanged, item->id);
    SendPlain(kMaterialListSelectionChanged);
}

void ZTMaterialList::OnDoubleClick(const SPoint& p, int32_t modifiers) {
    const auto [part, d] = HitTestPart(p);
    const Item item = d >= 0 ? FindItem(d) : nullptr;
    if (part == kPartCloudMark && item && item->cloudState == 2)
        SendItemId(kMaterialListCloudMarkClicked, item->id);
    else if (part == kPartHoverMark && item && item->hoverMark)
        SendItemId(kMaterialListHoverMarkClicked, item->id);
    else if ((m_style & kStyleOpenByDoubleClick) && (modifiers & (kShiftBit | kControlBit)) == 0 &&
             part == kPartItem && item)
        SendItemId(kMaterialListOpenItem, item->id);
}

void ZTMaterialList::CreateDragImage() {
    if (m_currentIndex < 0) {
        for (const Item& item : *m_items)
            if (item->selected) {
                m_currentIndex = item->index;
                break;
            }
        if (m_currentIndex < 0) return;
    }
    const Item current = FindItem(m_currentIndex);
    if (!current) return;
    const double s = GetScaleFactor();
    std::shared_ptr<ZTVOffscreen> image = current->thumbnail;
    if (!image && m_thumbnailSize >= 1) {
        const int32_t side = int32_t(m_thumbnailSize * s);
        image = RequestThumbnail(*current, side, side, nullptr);
    }
    if (!image) return;
    const int32_t w = int32_t(image->GetWidth() / s), h = int32_t(image->GetHeight() / s);
    auto offscreen = ZTVOffscreen::Create();
    offscreen->InitColor(int32_t((w + 6) * s), int32_t((h + 6) * s), 1);
    {
        const auto context = CreateGraphicContext(offscreen, s);
        context->BeginDraw();
        context->SetOrigin(SPoint{0, 0});
        context->SetClipRect(SRect{0, 0, w + 6, h + 6});
        std::vector<ZTRGBColor> colours;
        ZTApplicationColor::CopyColors(colours);
        const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
        const ZTChannel opaque(uint8_t(255));
        context->FillRect(0, 0, w + 6, h + 6, white, opaque);
        context->FillRoundRect(0, 0, w + 6, h + 6, 1, colours.size() > 5 ? colours[5] : white, opaque);
        context->DrawOffscreenScaled(3, 3, w, h, *image, 0, 0, image->GetWidth(), image->GetHeight(), opaque, 2);
        int32_t selected = 0;
        for (const Item& item : *m_items) selected += item->selected ? 1 : 0;
        if (selected >= 2) {
            if (const auto base = GetFont(FontIdInterface)) {
                ZTFont font(*base);
                font.SetStyle(kBadgeFontStyle);
                font.SetSize(kBadgeFontSize);
                char digits[16];
                std::snprintf(digits, sizeof digits, "%d", selected);
                const ZTString text(digits);
                int32_t tw = 0, th = 0;
                font.MeasureText(text, 0, tw, th);
                const int32_t bw = ScaleX(6) + tw, bh = ScaleY(24);
                context->FrameRoundedRect(1, 1, bw + 1, bh + 1, white, opaque);
                context->FillRoundRect(2, 2, bw, bh, 1, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)), opaque);
                context->DrawTextInRect(1, bh / 2 - th / 2 + 1, bw + 1, bh / 2 + th / 2 + 1, text, font, 14, 0, white,
                                        opaque);
            }
        }
        context->EndDraw();
    }
    m_lastDragImage = offscreen;
    m_dragHotSpot = SPoint{(w + 6) / 2, h + 6 - ScaleY(4)};
    auto window = CreateGhostWindow();
    if (!window) return;
    ShowImageInGhostWindow(window, offscreen, s);
    window->SetOpacity(ZTChannel(kGhostOpacity));
    m_dragWindow = window;
}

void ZTMaterialList::StartDrag(const std::vector<std::shared_ptr<ZTFreeFormData>>& entries) {
    // The drop-target events of the drag may reach this view while the loop runs, re-entrantly.
    DoDragDrop(entries, kDragEffects, [this](ZTEvent& e) { return OnDragFeedback(e); });
}

uint32_t ZTMaterialList::OnDragFeedback(ZTEvent& event) {
    if (event.GetKind() != DragFeedbackQuestionEvent) return 0;
    if (m_dragWindow) {
        const SPoint at = ZTDropSourceEventParameter(event).GetPoint();
        m_dragWindow->MoveTo(SPoint{at.x - m_dragHotSpot.x, at.y - m_dragHotSpot.y});
        if (!m_dragWindow->IsVisible()) m_dragWindow->Show(true);
    }
    return 1;
}

} // namespace Zantor
