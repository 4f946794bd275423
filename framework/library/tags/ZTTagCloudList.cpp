/*
 * Shows tags as a wrapping set of pills inside a scroll view and lets the user select, delete and
 * add them. AddItems copies each item into an internal record and measures it at the origin under
 * the current style; Layout then sorts the records and moves them into rows. So the style comes
 * first, then the items, then Layout. Drawing and hit testing both subtract the scroll position
 * from the laid out rectangles, and clicks report a copied record through the scroll view. The
 * functions at the end reach the list through that scroll view.
 */
#include "framework/library/tags/ZTTagCloudList.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTTextEntryWindow.h"

namespace Zantor {

ZTIdentifier TagCloudListSelectionChanged;
ZTIdentifier TagCloudListTagAdded;
ZTIdentifier TagCloudListTagRemoved;
ZTIdentifier TagCloudListItemParameter;

namespace {

constexpr uint32_t kAddPicture = 0x23000B;
// Per state (normal, disabled, selected): left cap, middle, right cap, right cap with the delete mark.
constexpr uint32_t kCapPictures[3][4] = {{0x23000D, 0x23000E, 0x23000F, 0x230010},
                                         {0x230011, 0x230012, 0x230013, 0x230014},
                                         {0x230015, 0x230016, 0x230017, 0x230018}};
// Per part (left cap, middle, right cap): normal, disabled, selected.
constexpr uint32_t kAlternativePictures[3][3] = {
    {0x230019, 0x23001C, 0x23001F}, {0x23001A, 0x23001D, 0x230020}, {0x23001B, 0x23001E, 0x230021}};
// The file-name entry kind: no ":" or "\" in a tag.
constexpr int32_t kFileNameEntry = 6;
constexpr int32_t kEntryLength = 1024;

// Indexed by state, then part. The list's own m_alternative is the other way round, by part and
// then state.
struct SPictures {
    std::shared_ptr<ZTPiece> caps[3][4];
    std::shared_ptr<ZTPiece> add;
};

// Read again when the packages change.
SPictures& Pictures() {
    // One set is shared by all lists. An outdated set is only emptied here and filled again by the
    // list constructor, so its pointers can be null and users go through Usable.
    static SPictures pictures;
    static ZTResourceCacheStamp stamp;
    if (stamp.Outdated()) pictures = SPictures();
    return pictures;
}

// The result is never null, even after a failed load. The callers load only where a pointer is
// null, so a missing picture is not tried again for each new list.
std::shared_ptr<ZTPiece> LoadPicture(uint32_t id) {
    auto piece = std::make_shared<ZTPiece>();
    // A missing picture leaves the piece empty: the tags fall back to round rectangles.
    try {
        GetResourcePiece(*piece, id, GetFrameworkResource());
    } catch (const ZTException&) {
        *piece = ZTPiece();
    }
    return piece;
}

// Covers both ways a picture can be absent: a null pointer and the empty piece left by a failed
// load.
bool Usable(const std::shared_ptr<ZTPiece>& piece) {
    return piece && piece->GetWidth() > 0 && piece->GetHeight() > 0;
}

int32_t WidthOf(const std::shared_ptr<ZTPiece>& piece) { return Usable(piece) ? piece->GetWidth() : 0; }
int32_t HeightOf(const std::shared_ptr<ZTPiece>& piece) { return Usable(piece) ? piece->GetHeight() : 0; }

// The right and bottom edges are outside, so a point on the border of two touching rectangles
// belongs to one of them only.
bool Contains(const SRect& r, const SPoint& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool Meets(const SRect& a, const SRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Makes a string of its own for each record, so a change to one side does not reach the other.
// Null stays null.
std::shared_ptr<ZTString> Copy(const std::shared_ptr<ZTString>& text) {
    return text ? std::make_shared<ZTString>(*text) : nullptr;
}

} // namespace

ZTTagCloudList::ZTTagCloudList() {
    SPictures& p = Pictures();
    for (size_t state = 0; state < 3; ++state)
        if (!p.caps[state][0])
            for (size_t i = 0; i < 4; ++i) p.caps[state][i] = LoadPicture(kCapPictures[state][i]);
    if (!p.add) p.add = LoadPicture(kAddPicture);
    SetDropAcceptance(1);
    SetMouseAcceptance(GetMouseAcceptance() | 8);
}

ZTTagCloudList::~ZTTagCloudList() = default;

void ZTTagCloudList::GetClassName(ZTString& out) const { out = ZTString("ZTTagCloudList"); }

// The rows depend on the width, so each new frame wraps the tags again.
void ZTTagCloudList::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    Layout();
}

// Measures the new tags but neither places nor repaints them: until Layout runs they all sit at
// the origin.
void ZTTagCloudList::SetItems(const STagCloudListItems& items) {
    m_tags.clear();
    AddItems(items);
}

void ZTTagCloudList::AddItems(const STagCloudListItems& items) {
    for (const auto& item : items) {
        if (!item) continue;
        auto tag = MakeTagInfo(*item);
        // Held weakly, as the lock in GetItem shows: the list does not keep the caller's item
        // alive, and the copied name takes over once it is gone.
        tag->item = item;
        m_tags.push_back(tag);
    }
}

// Works out all rectangles of one tag with its top left corner at 0, 0. Layout later moves tagRect
// alone; the text, icon and delete rectangles stay relative to that corner, and HitTest and
// DrawTag rely on this.
std::shared_ptr<ZTTagCloudList::SInternalTagInfo> ZTTagCloudList::MakeTagInfo(const STagCloudListItem& item) const {
    auto tag = std::make_shared<SInternalTagInfo>();
    if (item.name) {
        tag->name = Copy(item.name);
        // The caption is what the user sees and what gets measured, while the name is what GetItem
        // reports.
        tag->shownText = Copy(item.caption ? item.caption : item.name);
    }
    if (item.icon) tag->icon = std::make_shared<ZTPiece>(*item.icon);
    tag->value = item.value;
    tag->sortKey = item.sortKey;
    tag->selected = item.selected;
    tag->enabled = item.enabled;

    int32_t tw = 0, th = 0;
    if (tag->shownText)
        if (const auto font = GetFont(FontIdInterface)) font->MeasureText(*tag->shownText, 0, tw, th);
    int32_t iw = 0, ih = 0;
    if (Usable(tag->icon)) {
        iw = tag->icon->GetWidth();
        ih = tag->icon->GetHeight();
    }
    // Text and icon always take the next whole step above their sum.
    const int32_t q = ScaleX(17);
    // With a step of 17, a 40 wide text and no icon, 40 / 17 + 1 = 3 steps give 51. With a 16 wide
    // icon the sum 56 takes 4 steps, 68, of which 52 are left for the text.
    const int32_t text = ((tw + iw) / q + 1) * q - iw;

    int32_t capLeft = 0, capRight = 0, capHeight = 0;
    if (m_style & AlternativePicturesStyle) {
        capLeft = WidthOf(m_alternative[0][0]);
        capRight = WidthOf(m_alternative[2][0]);
        capHeight = HeightOf(m_alternative[0][0]);
    } else {
        // Sizes come from the normal state alone, so selecting or disabling a tag does not change
        // its width. With the delete style the wider marked cap is reserved from the start,
        // because DrawTag swaps it in on hover and the tag must not grow then.
        const auto& caps = Pictures().caps[0];
        capLeft = WidthOf(caps[0]);
        capRight = WidthOf(caps[(m_style & DeleteMarkStyle) ? 3 : 2]);
        capHeight = HeightOf(caps[0]);
    }
    if ((capLeft || capRight) && capHeight) {
        // Caps of 8 and 20 around a 51 wide text without an icon make a tag 79 wide, with the text
        // from 8 to 59. A text 13 high in a cap 24 high starts at 12 - 6 = 6.
        tag->tagRect = SRect{0, 0, capLeft + capRight + text + iw, capHeight};
        const int32_t left = capLeft + iw, top = capHeight / 2 - th / 2;
        tag->textRect = SRect{left, top, left + text, top + th};
    } else {
        // Padded like the caps would be: the icon inside on the left, the delete mark's room on the right,
        // so that neither the icon overhangs the tag nor the text covers the mark.
        const int32_t left = ScaleX(4) + iw, right = (m_style & DeleteMarkStyle) ? ScaleX(24) : 0;
        const int32_t v = ScaleY(6);
        tag->tagRect = SRect{0, 0, left + text + right, v + th};
        tag->textRect = SRect{left, 0, left + text, v + th};
    }
    // The icon ends where the text begins and is centred on the text's height: for a text from 0
    // to 20, an icon 16 high runs from 2 to 18.
    const int32_t iconTop = (tag->textRect.top + tag->textRect.bottom) / 2 - ih / 2;
    tag->iconRect = SRect{tag->textRect.left - iw, iconTop, tag->textRect.left, iconTop + ih};
    if (m_style & DeleteMarkStyle) {
        const int32_t w = ScaleX(16), h = ScaleY(16);
        // The mark ends 3 short of the right edge and is 16 wide, so unscaled it takes 19 of the
        // 24 reserved in the branch without caps and keeps 5 clear of the text.
        const int32_t x = tag->tagRect.right - ScaleX(3), y = (tag->tagRect.bottom - tag->tagRect.top - h) / 2;
        tag->deleteRect = SRect{x - w, y, x, y + h};
    }
    return tag;
}

void ZTTagCloudList::GetItems(SReceiveTagCloudListItems& out) const {
    out.clear();
    for (size_t i = 0; i < m_tags.size(); ++i) out.push_back(GetItem(int32_t(i)));
}

void ZTTagCloudList::GetSelectedItems(SReceiveTagCloudListItems& out) const {
    out.clear();
    for (size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i]->selected) out.push_back(GetItem(int32_t(i)));
}

// Returns a fresh copy, or null for an index out of range. The index in it is the tag's place at
// this moment; sorting in Layout or removing a tag can make it stale.
std::shared_ptr<SReceiveTagCloudListItem> ZTTagCloudList::GetItem(int32_t index) const {
    if (index < 0 || index >= int32_t(m_tags.size())) return nullptr;
    const SInternalTagInfo& tag = *m_tags[size_t(index)];
    auto out = std::make_shared<SReceiveTagCloudListItem>();
    out->value = tag.value;
    out->sortKey = tag.sortKey;
    out->selected = tag.selected;
    out->enabled = tag.enabled;
    out->index = index;
    const auto item = tag.item.lock();
    // A name changed in the caller's living item is reported here, although the tag still shows
    // the text copied when it was added.
    out->name = Copy(item && item->name ? item->name : tag.name);
    return out;
}

// Leaves the other tags where they are, so the caller has to run Layout to close the gap.
void ZTTagCloudList::RemoveItemAt(int32_t index) {
    if (index >= 0 && index < int32_t(m_tags.size())) m_tags.erase(m_tags.begin() + index);
}

// A quiet change: no notice and no repaint, unlike ToggleItem.
void ZTTagCloudList::SetItemSelected(int32_t index, int32_t value) {
    if (index >= 0 && index < int32_t(m_tags.size())) m_tags[size_t(index)]->selected = value;
}

void ZTTagCloudList::SetItemEnabled(int32_t index, int32_t value) {
    if (index >= 0 && index < int32_t(m_tags.size())) m_tags[size_t(index)]->enabled = value;
}

void ZTTagCloudList::ToggleItem(int32_t index, uint32_t, int32_t notify) {
    if (index < 0 || index >= int32_t(m_tags.size())) return;
    SInternalTagInfo& tag = *m_tags[size_t(index)];
    tag.selected = tag.selected ? 0 : 1;
    // The record is taken after the flip, so listeners receive the new selected state.
    if (notify) Notify(TagCloudListSelectionChanged, GetItem(index));
    Invalidate();
}

// Tags already in the list keep the rectangles measured under the old style, so the style has to
// be set before the items are added.
void ZTTagCloudList::SetStyle(uint32_t style) {
    m_style = style;
    if (!(style & AlternativePicturesStyle)) return;
    for (size_t part = 0; part < 3; ++part)
        if (!m_alternative[part][0])
            for (size_t state = 0; state < 3; ++state)
                m_alternative[part][state] = LoadPicture(kAlternativePictures[part][state]);
}

void ZTTagCloudList::Layout() {
    // Highest sort key first. The stable sort keeps tags with equal keys in their present order,
    // so repeated layouts do not shuffle them. Indexes taken before this call may name other tags
    // afterwards.
    std::stable_sort(m_tags.begin(), m_tags.end(), [](const auto& a, const auto& b) { return a->sortKey > b->sortKey; });
    SRect bounds = GetBounds();
    const auto& add = Pictures().add;
    if (Usable(add)) {
        m_addButtonRect.right = bounds.right;
        m_addButtonRect.bottom = bounds.bottom;
        m_addButtonRect.left = bounds.right - (add->GetWidth() + ScaleX(2));
        m_addButtonRect.top = bounds.bottom - (add->GetHeight() + ScaleY(2));
        // Takes the button's whole column away from the rows, not just the corner, since the
        // button stays in place while the tags scroll past.
        if (m_style & AddButtonStyle) bounds.right = m_addButtonRect.left;
    } else {
        m_addButtonRect = SRect{0, 0, 0, 0};
    }
    const int32_t hs = ScaleX(3), vs = ScaleY(5);
    bounds.Inflate(-hs, -vs);
    int32_t x = bounds.left, y = bounds.top, rowHeight = 0;
    SRect content{0, 0, 0, 0};
    for (size_t i = 0; i < m_tags.size(); ++i) {
        SRect& r = m_tags[i]->tagRect;
        // The size is taken from the rectangle itself and kept, so Layout can run any number of
        // times without measuring again.
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        // A tag wider than the space stays alone on its row and overhangs.
        if (x + w > bounds.right && i > 0) {
            y += rowHeight + vs;
            x = bounds.left;
            rowHeight = 0;
        }
        r = SRect{x, y, x + w, y + h};
        rowHeight = std::max(rowHeight, h);
        x += w + hs;
        // Starts from the first tag so that the zero rectangle does not enter the union.
        if (i == 0)
            content = r;
        else
            content.Union(r);
    }
    const int32_t addWidth = m_addButtonRect.right - m_addButtonRect.left;
    m_addEntryRect.left = bounds.left;
    // Reserves a place one row below the last tag, where AddTagFromEntry opens its entry field.
    m_addEntryRect.top = y + rowHeight + vs;
    m_addEntryRect.right = bounds.right - addWidth;
    m_addEntryRect.bottom = m_addEntryRect.top + ScaleY(16);
    if (m_tags.empty()) {
        ContentSetContentSize(GetSelf(), 0, 0);
    } else {
        // Gives back the margin taken off the bounds, so the last row and the widest row keep
        // their gap when scrolled to the end.
        content.Inflate(hs, vs);
        ContentSetContentSize(GetSelf(), content.right - content.left, content.bottom - content.top);
    }
}

// Answers 0 for nothing, 1 for the add button, 2 for a tag's body, 3 for its text and 4 for its
// delete mark. The index is -1 for the first two.
int32_t ZTTagCloudList::HitTest(const SPoint& point, int32_t& index) const {
    index = -1;
    // Tested first and without the scroll offset, because the button is fixed in the view and
    // drawn over the tags.
    if ((m_style & AddButtonStyle) && Contains(m_addButtonRect, point)) return 1;
    SPoint scroll{0, 0};
    ContentGetScrollPosition(GetSelf(), scroll);
    for (size_t i = 0; i < m_tags.size(); ++i) {
        const SInternalTagInfo& tag = *m_tags[i];
        SRect r = tag.tagRect;
        // From content to view coordinates: a tag laid out at 100 with the view scrolled by 40 is
        // hit at 60.
        r.Offset(-scroll.x, -scroll.y);
        if (!Contains(r, point)) continue;
        index = int32_t(i);
        const SPoint inside{point.x - r.left, point.y - r.top};
        if (Contains(tag.textRect, inside)) return 3;
        if ((m_style & DeleteMarkStyle) && Contains(tag.deleteRect, inside)) return 4;
        return 2;
    }
    return 0;
}

void ZTTagCloudList::UpdateHover(uint32_t kind, const SPoint& point) {
    int32_t index = -1, part = 0;
    if (kind != MouseExitedEvent) part = HitTest(point, index);
    // The index alone is not enough: the add button and empty space both have -1 and differ only
    // in the part. Moves within one part cause no repaint.
    if (index == m_hoverIndex && part == m_hoverPart) return;
    m_hoverIndex = index;
    m_hoverPart = part;
    Invalidate();
}

uint32_t ZTTagCloudList::HandleMouseMove(ZTEvent& event) {
    UpdateHover(event.GetKind(), ZTMouseEventParameter(event).GetPoint());
    return 1;
}

uint32_t ZTTagCloudList::HandleLeftButton(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    int32_t index = -1;
    if (event.GetKind() == LeftButtonDownEvent) {
        switch (HitTest(mouse.GetPoint(), index)) {
        case 1:
            AddTagFromEntry();
            break;
        case 2:
        case 3:
            // A disabled tag toggles too.
            ToggleItem(index, uint32_t(mouse.GetModifiers()), 1);
            break;
        case 4:
            // The press only arms the deletion. Capturing the mouse brings the release here even
            // from outside the view.
            m_pressedDelete = index;
            SetMouseCapture();
            break;
        default:
            break;
        }
    } else if (event.GetKind() == LeftButtonUpEvent && m_pressedDelete >= 0) {
        ReleaseMouseCapture();
        const int32_t pressed = m_pressedDelete;
        m_pressedDelete = -1;
        // The tag goes only if the release lands on the mark of the same tag, so sliding off
        // before letting go cancels it.
        if (HitTest(mouse.GetPoint(), index) == 4 && index == pressed) {
            // Copied before the removal, since afterwards the index names the next tag or none.
            // Listeners are told after Layout and so find the list already without the tag.
            const auto record = GetItem(index);
            RemoveItemAt(index);
            Layout();
            Notify(TagCloudListTagRemoved, record);
            Invalidate();
        }
    }
    return 1;
}

void ZTTagCloudList::AddTagFromEntry() {
    const auto self = GetSelf();
    SSize size{0, 0};
    ContentGetContentSize(self, size);
    const int32_t entryHeight = m_addEntryRect.bottom - m_addEntryRect.top;
    // The entry's place lies below the last row, outside the content, so the content has to grow
    // before the view can scroll there.
    ContentSetContentSize(self, size.width, size.height + entryHeight + ScaleY(4));
    ContentSetScrollPosition(self, 0, m_addEntryRect.top);
    SPoint scroll{0, 0};
    // Read back instead of assumed, because the scroll view may stop short of the requested place,
    // and the entry must sit where the row really appears.
    ContentGetScrollPosition(self, scroll);
    SRect place = m_addEntryRect;
    place.Inflate(-ScaleX(2), -ScaleY(2));
    place.Offset(-scroll.x, -scroll.y);
    SRect screen = place;
    ConvertRectToScreen(screen, place);
    ZTString text;
    EditTextInPlace(text, ZTString(), screen, 0, kFileNameEntry, kEntryLength, 1, self);
    // Empty text adds no tag and sends no notice; the room made for the entry is given up again.
    if (text.GetLength() == 0) {
        ContentSetContentSize(self, size.width, size.height + ScaleY(4));
        return;
    }
    auto item = std::make_shared<STagCloudListItem>();
    item->name = std::make_shared<ZTString>(text);
    item->selected = 1;
    item->enabled = 1;
    AddItems({item});
    // Has to come before Layout: the new tag is surely the last one only until the sort moves it.
    Notify(TagCloudListTagAdded, GetItem(int32_t(m_tags.size()) - 1));
    Layout();
    Invalidate();
}

// Sends the record under TagCloudListItemParameter by way of the scroll view, which is the view
// the creator of the list holds.
void ZTTagCloudList::Notify(uint32_t kind, const std::shared_ptr<SReceiveTagCloudListItem>& record) {
    ZTEvent notice;
    notice.GetParameters().SetValue(TagCloudListItemParameter.Get(), record);
    ContentNotifyScrollViewWith(GetSelf(), kind, notice);
}

uint32_t ZTTagCloudList::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    const auto font = GetFont(FontIdInterface);
    if (context && font) {
        const SRect update = draw.GetUpdateRect();
        const ZTChannel opaque(uint8_t(255));
        if (m_style & AlternativePicturesStyle)
            context->FillRect(update.left, update.top, update.right, update.bottom, draw.GetColor(18), opaque);
        SPoint scroll{0, 0};
        ContentGetScrollPosition(GetSelf(), scroll);
        for (size_t i = 0; i < m_tags.size(); ++i) {
            SRect r = m_tags[i]->tagRect;
            r.Offset(-scroll.x, -scroll.y);
            // Tags outside the update rectangle are skipped, which keeps repainting a long list
            // cheap.
            if (Meets(r, update)) DrawTag(*context, draw, *font, *m_tags[i], r, int32_t(i) == m_hoverIndex);
        }
        const auto& add = Pictures().add;
        // Drawn after the tags and without the scroll offset, so it stays on top in its corner.
        // The hover background goes down before the picture, which is centred in the rectangle.
        if ((m_style & AddButtonStyle) && Usable(add)) {
            const SRect& b = m_addButtonRect;
            const ZTRGBColor colour = draw.GetColor(5);
            if (m_hoverPart == 1) context->FillRoundRect(b.left, b.top, b.right, b.bottom, 1, colour, opaque);
            add->Draw(*context, b.left + (b.right - b.left - add->GetWidth()) / 2,
                      b.top + (b.bottom - b.top - add->GetHeight()) / 2, 0, 0, add->GetWidth(), add->GetHeight(), 1,
                      colour, ZTChannel(uint8_t(0)), opaque);
        }
    }
    return ZTView::Draw(event);
}

void ZTTagCloudList::DrawTag(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                             const SInternalTagInfo& tag, const SRect& r, bool hovered) const {
    const ZTChannel opaque(uint8_t(255)), none(uint8_t(0));
    // Disabled wins over hovered, and hovered over selected. The alpha is used by the round
    // rectangle alone; the pictures are drawn opaque and take just the tint.
    ZTRGBColor fill = draw.GetColor(5);
    uint8_t alpha = 255;
    if (!tag.enabled) {
        fill = ZTRGBColor(uint8_t(192), uint8_t(192), uint8_t(192));
    } else if (hovered) {
        fill = draw.GetColor(15);
        alpha = 144;
    } else if (tag.selected) {
        fill = draw.GetColor(15);
        alpha = 96;
    }
    // Hover has no pictures of its own: a hovered tag keeps those of its state and changes in tint
    // and right cap.
    const size_t state = !tag.enabled ? 1 : tag.selected ? 2 : 0;
    // Left cap, the middle tiled with one pixel of overlap, right cap.
    auto drawThree = [&](const ZTPiece& left, const ZTPiece& middle, const ZTPiece& right, int32_t mode,
                         const ZTRGBColor& tint) {
        left.Draw(context, r.left, r.top, 0, 0, left.GetWidth(), left.GetHeight(), mode, tint, none, opaque);
        const int32_t rightX = r.right - right.GetWidth();
        // A middle one pixel wide would give a step of 0 and a loop without end, hence the lower
        // bound of 1.
        const int32_t step = std::max(1, middle.GetWidth() - 1);
        // With a left cap of 8, a middle of 10 and the right cap at 71, the pieces start at 7, 16
        // and so on up to 70, and the last is cut to one pixel so that it does not run under the
        // right cap.
        for (int32_t x = r.left + left.GetWidth() - 1; x < rightX; x += step)
            middle.Draw(context, x, r.top, 0, 0, std::min(middle.GetWidth(), rightX - x), middle.GetHeight(), mode,
                        tint, none, opaque);
        right.Draw(context, rightX, r.top, 0, 0, right.GetWidth(), right.GetHeight(), mode, tint, none, opaque);
    };
    if (m_style & AlternativePicturesStyle) {
        if (Usable(m_alternative[0][state]) && Usable(m_alternative[1][state]) && Usable(m_alternative[2][state]))
            drawThree(*m_alternative[0][state], *m_alternative[1][state], *m_alternative[2][state], 0,
                      ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)));
    } else {
        const auto& caps = Pictures().caps[state];
        // The cap with the mark appears only under the pointer. It is aligned to the right edge,
        // and the middle fills whatever the narrower plain cap leaves.
        const auto& right = caps[(hovered && (m_style & DeleteMarkStyle)) ? 3 : 2];
        if (Usable(caps[0]) && Usable(caps[1]) && Usable(right)) {
            drawThree(*caps[0], *caps[1], *right, 1, fill);
        } else {
            context.FillRoundRect(r.left, r.top, r.right, r.bottom, 1, fill, ZTChannel(alpha));
            if (hovered && (m_style & DeleteMarkStyle)) {
                SRect mark = tag.deleteRect;
                // deleteRect is relative to the tag, so it is moved to the tag's place on the
                // view, as the icon and text are below.
                mark.Offset(r.left, r.top);
                context.FillRect(mark.left, mark.top, mark.right, mark.bottom,
                                 ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)), opaque);
            }
        }
    }
    if (Usable(tag.icon))
        tag.icon->Draw(context, r.left + tag.iconRect.left, r.top + tag.iconRect.top, 0, 0, tag.icon->GetWidth(),
                       tag.icon->GetHeight(), 0, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), none, opaque);
    if (tag.shownText) {
        SRect text = tag.textRect;
        text.Offset(r.left, r.top);
        const bool alternative = (m_style & AlternativePicturesStyle) != 0;
        const ZTRGBColor ink = draw.GetColor(alternative ? 6 : 10);
        // Only the alternative style fades the text of a disabled tag; in the other style the grey
        // fill shows the state.
        const uint8_t inkAlpha = alternative && !tag.enabled ? 64 : 255;
        context.DrawTextInRect(text.left, text.top, text.right, text.bottom, *tag.shownText, font, 10, 1, ink,
                               ZTChannel(inkAlpha));
    }
}

std::shared_ptr<ZTTagCloudList> AsTagCloudList(const std::shared_ptr<ZTView>& view) {
    return std::dynamic_pointer_cast<ZTTagCloudList>(view);
}

// Returns the scroll view and not the list. Callers keep it and pass it to the functions below,
// which look up the list inside.
std::shared_ptr<ZTView> CreateTagCloudList() {
    auto list = std::shared_ptr<ZTTagCloudList>(new ZTTagCloudList());
    ZTView::CompleteCreation(list);
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, list);
    return scroll;
}

namespace {

// Runs the operation on the list inside a scroll view. False means that the content is not a tag
// list and nothing ran; true says only that the list was found, so an index out of range still
// gives true.
template <class Operation>
bool CallTagCloudList(const std::shared_ptr<ZTView>& scrollView, Operation operation) {
    const auto list = AsTagCloudList(ZTScrollView::GetContentView(scrollView));
    if (!list) return false;
    operation(*list);
    return true;
}

} // namespace

// LayoutTagCloudList has to follow, as the new tags are measured but not yet placed.
bool SetTagCloudListItems(const std::shared_ptr<ZTView>& scrollView, const STagCloudListItems& items) {
    return CallTagCloudList(scrollView, [&](ZTTagCloudList& l) { l.SetItems(items); });
}

// On false the output keeps its old content; on true it is cleared and filled.
bool GetTagCloudListItems(const std::shared_ptr<ZTView>& scrollView, SReceiveTagCloudListItems& out) {
    return CallTagCloudList(scrollView, [&](ZTTagCloudList& l) { l.GetItems(out); });
}

bool GetSelectedTagCloudListItems(const std::shared_ptr<ZTView>& scrollView, SReceiveTagCloudListItems& out) {
    return CallTagCloudList(scrollView, [&](ZTTagCloudList& l) { l.GetSelectedItems(out); });
}

bool LayoutTagCloudList(const std::shared_ptr<ZTView>& scrollView) {
    return CallTagCloudList(scrollView, [](ZTTagCloudList& l) { l.Layout(); });
}

// Does not repaint or notify, so a caller can change many tags in a row and refresh once.
bool SetTagCloudListItemSelected(const std::shared_ptr<ZTView>& scrollView, int32_t index, int32_t value) {
    return CallTagCloudList(scrollView, [&](ZTTagCloudList& l) { l.SetItemSelected(index, value); });
}

bool SetTagCloudListItemEnabled(const std::shared_ptr<ZTView>& scrollView, int32_t index, int32_t value) {
    return CallTagCloudList(scrollView, [&](ZTTagCloudList& l) { l.SetItemEnabled(index, value); });
}

// Call this before SetTagCloudListItems, because the style decides how wide each tag is measured.
bool SetTagCloudListStyle(const std::shared_ptr<ZTView>& scrollView, uint32_t style) {
    return CallTagCloudList(scrollView, [&](ZTTagCloudList& l) { l.SetStyle(style); });
}

} // namespace Zantor
