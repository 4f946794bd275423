// The document child list's drawing: the background, the highlights, the three item drawers (tiles,
// thumbnail grid, detail rows), the message line and the rubber band; the requests for missing items and
// their cancels (one notification each, the cancel first), the thumbnails asked at each drawing of an item,
// and the rectangles of an item's small parts, which the hit test uses as they are drawn.
#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/lists/ListDrawing.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor {

namespace documentchildlistdrawing {

// Indexed by badge number, kBadgeA to kBadgeD, like m_badgeLabelSizes. The detail column draws in
// another order (B, C, A, D), so its code goes through a small order table before it reads here.
constexpr uint32_t kBadgeLabels[4] = {0x110029, 0x11002A, 0x11002B, 0x11002C};
// Captions of the coloured buttons in tile mode, indexed by SButton::badge in DrawTileBadges.
constexpr uint32_t kTileBadgeLabels[4] = {0x11001F, 0x110020, 0x110021, 0x110022};
constexpr uint32_t kFileKindLabel = 0x11002D;
constexpr uint32_t kTagsLabel = 0x11002E;
constexpr uint32_t kUpdateLabel = 0x110035;
// Badge pictures of the grids, A to D, for modes 257 and 258.
constexpr uint32_t kBadgePictures[2][4] = {{0x10003, 0x10005, 0x10007, 0x10007}, {0x10002, 0x10004, 0x10006, 0x10006}};
const ZTChannel kOpaque(uint8_t(255));

// Takes plain ints so that literals need no cast. Each value is narrowed to eight bits, so
// arguments must stay within 0 to 255: 256 would become 0.
ZTRGBColor Rgb(int r, int g, int b) { return ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)); }

// Both line measures are at least one device pixel, so separators and cell insets do not vanish
// when scaling rounds 1 down to 0.
int32_t LineWidth() { return std::max(1, ScaleX(1)); }
int32_t LineHeight() { return std::max(1, ScaleY(1)); }

// The height of one capital letter serves as the line height for the whole list. Text boxes, line
// steps and paddings are taken as fractions or sums of it, so a different sample letter would
// shift every layout below.
int32_t HeightOfA(const ZTFont& font) {
    int32_t w = 0, h = 0;
    font.MeasureText(ZTString(u"A"), 1, w, h);
    return h;
}

// Builds "label : value". The label is copied into a string of its own first, so the appends do
// not touch the cached text.
ZTString Labelled(uint32_t label, const ZTString& value) {
    ZTString out = GetCachedListText(label);
    out.Append(ZTString(u" : "));
    out.Append(value);
    return out;
}

} // namespace documentchildlistdrawing

using namespace documentchildlistdrawing;

// Paints from back to front: background, cells, message, rubber band, then the base class.
// Requests and cancels are only collected during the walk over the rows and go out after it, so a
// controller that answers at once does not change the items while they are being visited. Without
// a graphic context only the base class runs.
uint32_t ZTDocumentChildList::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return ZTView::Draw(event);
    const auto font = GetFont(FontIdInterface);
    // The update rectangle is in view coordinates, whereas the grid and the message rectangle are
    // in content coordinates. The scroll position converts between them: subtract it to go to the
    // view, add it to go to the content.
    const SRect U = draw.GetUpdateRect();
    const SPoint scroll = ScrollPosition();
    const SRect B = GetBounds();
    const bool own = (m_style & kStyleOwnColours) != 0;
    ZTRGBColor listBackground;
    // Only lists with their own colours fill the background here. Kinds 1 to 3 pick a table entry
    // after subtracting one, so kind 2 gives (160, 204, 255); every other kind takes theme colour
    // 18.
    if (own) {
        static const ZTRGBColor kinds[3] = {Rgb(96, 181, 239), Rgb(160, 204, 255), Rgb(124, 193, 214)};
        listBackground = m_listKind >= 1 && m_listKind <= 3 ? kinds[m_listKind - 1] : draw.GetColor(18);
        context->FillRect(U.left, U.top, U.right, U.bottom, listBackground, kOpaque);
    }

    // Only the rows that meet the update rectangle are visited; the cells wholly outside the view are found
    // through the ordered sets of thumbnail holders and pending cells.
    SRect visible = B;
    // Adding the scroll position turns the view's bounds into the visible part of the content.
    // With bounds from 0 to 400 and a scroll of 1000, visible runs from 1000 to 1400, the space in
    // which m_grid keeps its cells.
    visible.Offset(scroll.x, scroll.y);
    std::vector<int32_t> requests, cancels;
    // Without a font the walk still takes place and still collects requests; only the drawing of
    // the cells is skipped.
    listitems::DrawUpdateRows(*m_items, m_grid, m_pending, U, scroll, requests,
                              [&](int32_t, const Item& item, const SRect& C) {
                                  if (font) DrawCell(*context, draw, *font, item, C, listBackground);
                              });
    // Release and withdrawal go by the whole visible area, not by the update rectangle. A hover
    // redraw updates a single cell, and using that rectangle would drop the thumbnails of all the
    // other cells still on screen.
    listitems::ReleaseThumbnailsOutside(m_thumbnailHolders, m_grid, visible);
    m_pending.WithdrawOutside(m_grid, visible, cancels);
    if (!cancels.empty()) SendIndexes(kDocChildListCancelItems, cancels);
    if (!requests.empty()) SendIndexes(kDocChildListRequestItems, requests);

    // The message rectangle scrolls with the content, so it is moved into the view before it is
    // compared with the update rectangle.
    SRect message = m_messageRect;
    message.Offset(-scroll.x, -scroll.y);
    if (font && m_messageRect.IsNotEmpty() && RectsMeet(message, U)) {
        const ZTRGBColor colour =
            m_hoverPart == kPartMessage ? (own ? Rgb(77, 77, 77) : draw.GetColor(15)) : draw.GetColor(6);
        context->DrawTextFitted(message.left, message.top, message.right, message.bottom, m_message, *font, 10, 1,
                                colour, kOpaque);
    }
    // The band is kept in view coordinates, as it comes from pointer positions, and so takes no
    // scroll offset. It is drawn after the cells with half-transparent white (128 of 255), which
    // lets the items under it show through.
    if (m_bandActive) {
        const ZTRGBColor white = Rgb(255, 255, 255);
        const SRect& b = m_bandCurrent;
        context->FillRect(b.left, b.top, b.right, b.bottom, white, ZTChannel(uint8_t(128)));
        context->FrameRect(b.left, b.top, b.right, b.bottom, 2, white, kOpaque);
    }
    return ZTView::Draw(event);
}

// Draws one cell in layers: the face of the mode, the highlight, then the contents on top. C is
// the cell in view coordinates. The contents must come last, because an opaque highlight would
// cover them.
void ZTDocumentChildList::DrawCell(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                                   const Item& item, const SRect& C, const ZTRGBColor& listBackground) {
    const int32_t lw = LineWidth(), lh = LineHeight();
    const int32_t i = item->index;
    const bool own = (m_style & kStyleOwnColours) != 0;
    // The tile face is inset by one line on each side, so neighbouring tiles are parted by a thin
    // gap in which the background shows.
    if (m_displayMode == kModeTiles) {
        static const ZTRGBColor kinds[3] = {Rgb(84, 156, 209), Rgb(142, 180, 227), Rgb(116, 177, 197)};
        const ZTRGBColor face = m_listKind >= 1 && m_listKind <= 3 ? kinds[m_listKind - 1] : draw.GetColor(5);
        context.FillRect(C.left + lw, C.top + lh, C.right - lw, C.bottom - lh, face, kOpaque);
    } else if (m_displayMode == kModeDetails) {
        // Odd and even rows mix the same two colours in different amounts, 220 and 190, which
        // gives the striping. The face stops lw above the cell's bottom and the separator line
        // takes that strip.
        ZTRGBColor row;
        MixColors(i % 2 ? 220 : 190, row, listBackground, draw.GetColor(5));
        context.FillRect(C.left, C.top, C.right, C.bottom - lw, row, kOpaque);
        context.DrawLine(C.left, C.bottom - lw, C.right, C.bottom - lw, lw, draw.GetColor(9), kOpaque);
    }
    // The current item is marked even when it is not selected. Only the ordinary list, kind 0,
    // shows highlights; picker lists show none, not even for hover.
    const bool marked = i == m_currentIndex || item->selected;
    if (m_listKind == 0 && (marked || i == m_hoverIndex)) {
        // In detail mode with own colours the highlight fills the full row face; otherwise it
        // keeps the one-line inset of a tile.
        const bool rowShape = own && m_displayMode == kModeDetails;
        const SRect h = rowShape ? SRect{C.left, C.top, C.right, C.bottom - lw}
                                 : SRect{C.left + lw, C.top + lh, C.right - lw, C.bottom - lh};
        // Own colours give marked items a solid blue. In the other cases theme colour 15 is laid
        // over the face, at 96 of 255 for a marked item and at 70 for one that is only hovered, so
        // a marked item stands out from a hovered one.
        if (marked && own)
            context.FillRect(h.left, h.top, h.right, h.bottom, Rgb(68, 166, 242), kOpaque);
        else
            context.FillRect(h.left, h.top, h.right, h.bottom, draw.GetColor(15), ZTChannel(uint8_t(marked ? 96 : 70)));
    }
    // Only the hovered item receives the hovered part. Every other item gets 0 and draws its small
    // icons in their plain state.
    const int32_t part = i == m_hoverIndex ? m_hoverPart : 0;
    if (m_displayMode == kModeThumbnails)
        DrawThumbnailItem(context, draw, font, item, C, part);
    else if (m_displayMode == kModeDetails)
        DrawDetailRow(context, draw, font, item, SRect{C.left, C.top, C.right, C.bottom - lw}, part);
    else
        DrawTileItem(context, draw, font, item, C, part);
}

void ZTDocumentChildList::DrawIcon(ZTGraphicContext& context, const ZTPiece& icon, int32_t x, int32_t y,
                                   const ZTRGBColor& tint, uint8_t amount) {
    DrawListPiece(context, icon, x, y, tint, amount);
}

// The thumbnail is requested at each drawing and the answer stored on the item, so a picture that
// becomes available later shows at the next redraw. While there is none, nothing is drawn in T,
// the missing-file mark included, and the cell's face stays visible.
void ZTDocumentChildList::DrawThumbnail(ZTGraphicContext& context, const Item& item, const SRect& T, int32_t width,
                                        int32_t height) {
    SetThumbnail(item, RequestThumbnail(*item, width, height));
    if (!item->thumbnail) return;
    // White goes down first, so transparent parts of the picture do not show the cell's face or
    // highlight.
    context.FillRect(T.left, T.top, T.right, T.bottom, Rgb(255, 255, 255), kOpaque);
    context.DrawOffscreen(T.left, T.top, *item->thumbnail, 0, 0, width, height, kOpaque, 2);
    if (item->fileMissing) {
        // A missing file keeps its picture under a half-transparent red, 127 of 255, with the mark
        // in the top left corner drawn last to stay clear of the tint.
        context.FillRect(T.left, T.top, T.right, T.bottom, Rgb(255, 0, 0), ZTChannel(uint8_t(127)));
        DrawIcon(context, m_icons[kIconMissing], T.left, T.top, ZTRGBColor(), 0);
    }
}

// Serves the tile mode and both grid modes. The grids centre the thumbnail across the cell, so a
// 120 wide cell with an 80 wide thumbnail starts it 20 from the left. Tiles put it near the left
// edge and centre it vertically, which leaves the right side for texts and badges.
void ZTDocumentChildList::DrawTileItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                       const ZTFont& font, const Item& item, const SRect& C, int32_t) {
    const int32_t t = m_thumbnailSize;
    const bool grid = m_displayMode == kModeLargeGrid || m_displayMode == kModeSmallGrid;
    const int32_t left = grid ? C.left + (C.right - C.left - t) / 2 : C.left + ScaleX(3);
    const int32_t top = m_displayMode == kModeLargeGrid   ? C.top + ScaleY(18)
                        : m_displayMode == kModeSmallGrid ? C.top + ScaleY(3)
                                                          : C.top + (C.bottom - C.top - t) / 2;
    const SRect T{left, top, left + t, top + t};
    DrawThumbnail(context, item, T, t, t);
    DrawListCheckBox(context, draw, GetCheckBoxRect(C), item->selected != 0);
    bool pictures = false;
    // Hidden badges take no room: x moves on only after a drawn picture, by its width and a gap of
    // 5 in the large grid or 3 in the small one, before scaling. The pictures flag tells
    // DrawTileTexts to lower the name below this strip.
    if (grid && item->HasBadges()) {
        const size_t set = m_displayMode == kModeSmallGrid ? 1 : 0;
        int32_t x = T.left;
        for (size_t b = 0; b < 4; ++b) {
            if (!item->badges[b].shown) continue;
            const ZTPiece& picture = GetCachedListPiece(kBadgePictures[set][b]);
            DrawIcon(context, picture, x, T.bottom + ScaleY(4), ZTRGBColor(), 0);
            x += picture.GetWidth() + (set ? ScaleX(3) : ScaleX(5));
            pictures = true;
        }
    }
    // DrawTileTexts reports through x and y where its lines ended, and the tile badges start
    // there. The texts therefore have to be drawn before the badges.
    int32_t x = 0, y = 0;
    DrawTileTexts(context, draw, font, *item, C, T, pictures, x, y);
    if (m_displayMode == kModeTiles) DrawTileBadges(context, draw, font, *item, x, y);
}

// Draws the texts of a tile or grid item. Grids show only text 0, centred under the thumbnail;
// tiles stack texts 0, 1 and 3 beside it and put text 2 in the bottom right corner. On return x
// and y give the place below the stacked lines.
void ZTDocumentChildList::DrawTileTexts(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                        const ZTFont& font, const SListItem& item, const SRect& C, const SRect& T,
                                        bool pictures, int32_t& x, int32_t& y) {
    const int32_t hA = HeightOfA(font), m = ScaleX(5);
    const ZTRGBColor plain = draw.GetColor(6);
    if (m_displayMode == kModeTiles) {
        x = T.right + m;
        y = C.top + hA / 3;
    } else {
        int32_t w = 0, h = 0;
        if (item.texts[0]) font.MeasureText(*item.texts[0], 1, w, h);
        // A name wider than the cell would get a negative offset, so it is held at the left
        // margin. With a 100 wide cell, a 140 wide name and a margin of 5, centring gives -20 and
        // the result is 5; the drawing is then bounded by the right margin.
        x = std::max(C.left + (C.right - C.left - w) / 2, C.left + m);
        // Centres the name between the thumbnail and the cell's bottom, then pushes it down if
        // badge pictures occupy the space just under the thumbnail.
        y = T.bottom + (C.bottom - h - T.bottom) / 2;
        if (pictures) y += m_displayMode == kModeLargeGrid ? hA - ScaleY(4) : hA / 2;
    }
    // y advances only when a line is drawn, here and in the loop below, so an absent text closes
    // up and leaves no empty line. With hA 12 the steps are 18 after the name and 16 after each
    // labelled line.
    if (item.texts[0]) {
        context.DrawTextFitted(x, y, C.right - m, y + hA, *item.texts[0], font, 9, 1, plain, kOpaque);
        y += hA + hA / 2;
    }
    if (m_displayMode != kModeTiles) return;
    const std::pair<size_t, uint32_t> lines[2] = {{1, kFileKindLabel}, {3, kTagsLabel}};
    for (const auto& [slot, label] : lines) {
        if (!item.texts[slot]) continue;
        context.DrawTextFitted(x, y, C.right - m, y + hA, Labelled(label, *item.texts[slot]), font, 9, 1, plain,
                               ZTChannel(uint8_t(128)));
        y += hA + hA / 3;
    }
    // This line is anchored to the bottom right corner by its measured size. It leaves y alone, so
    // it does not move the badges.
    if (item.texts[2]) {
        const ZTString line = Labelled(kUpdateLabel, *item.texts[2]);
        int32_t w = 0, h = 0;
        font.MeasureText(line, 1, w, h);
        context.DrawTextFitted(C.right - w - m, C.bottom - h - m, C.right - m, C.bottom - m, line, font, 9, 1, plain,
                               kOpaque);
    }
}

// Draws the badge buttons of a tile from the point DrawTileTexts returned: B alone on a first
// line, then A, C and D side by side. Widths are unscaled values, turned into device pixels when
// the button is placed.
void ZTDocumentChildList::DrawTileBadges(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                         const ZTFont& font, const SListItem& item, int32_t x, int32_t y) {
    struct SButton {
        int32_t badge;
        int32_t kind;
        int32_t width;
        ZTRGBColor colour;
    };
    // The kind is the picker list in which a badge appears: A for 1, B for 2, C for 3. D carries
    // 0, which matches no picker, so only the ordinary list shows it.
    const SButton top{kBadgeB, 2, 124, Rgb(255, 153, 0)};
    const SButton row[3] = {
        {kBadgeA, 1, 40, Rgb(200, 130, 130)}, {kBadgeC, 3, 40, Rgb(0, 173, 238)}, {kBadgeD, 0, 40, Rgb(191, 148, 90)}};
    auto button = [&](const SButton& b, int32_t bx, int32_t by) {
        const SRect r{bx, by, bx + ScaleX(b.width), by + ScaleY(20)};
        // The framework's button face, sunken while the badge is pressed.
        if (m_listKind == 0)
            context.DrawButtonFace(r.left, r.top, r.right, r.bottom, 1, item.badges[b.badge].pressed ? 1 : 0, 0, 1,
                                   b.colour, kOpaque);
        else
            context.FillRect(r.left, r.top, r.right, r.bottom, b.colour, kOpaque);
        const ZTString& label = GetCachedListText(kTileBadgeLabels[b.badge]);
        int32_t w = 0, h = 0;
        font.MeasureText(label, 0, w, h);
        // Centres the caption by its measured size, one pixel lower than the exact middle. A
        // button from 100 to 140 with an 18 wide caption starts the text at 100 + 20 - 9 = 111.
        const int32_t lx = r.left + (r.right - r.left) / 2 - w / 2, ly = r.top + (r.bottom - r.top) / 2 - h / 2 + 1;
        context.DrawTextInRect(lx, ly, r.right, r.bottom, label, font, 9, 1, draw.GetColor(6), kOpaque);
    };
    // A picker list shows only the badge of its own kind; kind 0 (the ordinary list) shows every badge.
    auto showsKind = [&](int32_t kind) { return m_listKind == 0 || (kind != 0 && m_listKind == kind); };
    // y moves down only if badge B was drawn; otherwise the row of smaller buttons takes its
    // place.
    if (item.badges[kBadgeB].shown && showsKind(top.kind)) {
        button(top, x, y);
        y += ScaleY(20) + ScaleY(2);
    }
    for (const SButton& b : row) {
        if (!item.badges[b.badge].shown || !showsKind(b.kind)) continue;
        button(b, x, y);
        x += ScaleX(40) + ScaleX(2);
    }
}

// GetStatusRect receives no font and reads these stored sizes, OFF at index 0 and ON at index 1.
// Both drawers therefore measure before they ask for the rectangle.
void ZTDocumentChildList::MeasureStatusTexts(const ZTFont& font) {
    font.MeasureText(ZTString(u"OFF"), 0, m_statusTextSizes[0].width, m_statusTextSizes[0].height);
    font.MeasureText(ZTString(u"ON"), 0, m_statusTextSizes[1].width, m_statusTextSizes[1].height);
}

void ZTDocumentChildList::DrawThumbnailItem(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                            const ZTFont& font, const Item& item, const SRect& C, int32_t part) {
    SRect T, L;
    GetThumbnailRects(C, T, L);
    DrawThumbnail(context, item, T, T.right - T.left, T.bottom - T.top);
    DrawListCheckBox(context, draw, GetCheckBoxRect(C), item->selected != 0);
    context.FillRect(L.left, L.top, L.right, L.bottom, draw.GetColor(5), kOpaque);
    const ZTRGBColor accent = draw.GetColor(15);
    if (item->texts[0]) {
        const int32_t hA = HeightOfA(font);
        const SRect K = GetCornerIconRect(C);
        // Centres the name in the part of the strip above the corner icon, 2 lower before scaling.
        // With L.top 100, K.top 140 and hA 12 that is 100 + 2 + 14 = 116.
        const int32_t y = L.top + ScaleY(2) + (K.top - hA - L.top) / 2;
        context.DrawTextFitted(L.left + ScaleX(5), y, L.right - ScaleX(5), y + hA, *item->texts[0], font, 13, 1,
                               draw.GetColor(6), kOpaque);
    }
    if (item->statusShown) {
        MeasureStatusTexts(font);
        const SRect S = GetStatusRect(C, *item);
        // Kinds 1 to 3 count as on. Kind 2 also has a picture of its own, so it is tested before
        // the general on case. Hover feedback is given only to a lit status, in keeping with
        // ClickSmallPart, which refuses kind 0.
        const bool on = item->statusKind >= 1 && item->statusKind <= 3;
        const ZTPiece& icon = m_icons[item->statusKind == 2 ? kIconStatusCloud : on ? kIconStatusOn : kIconStatusOff];
        const bool hovered = on && part == kPartStatus;
        DrawIcon(context, icon, S.left, S.top, accent, hovered ? 220 : 0);
        const ZTRGBColor colour = !on ? Rgb(127, 127, 127) : hovered ? Rgb(146, 200, 228) : Rgb(138, 255, 112);
        context.DrawTextInRect(S.left + icon.GetWidth() + ScaleX(4), S.top, S.right, S.bottom,
                               ZTString(on ? u"ON" : u"OFF"), font, 13, 0, colour, kOpaque);
    }
    const SRect M = GetMenuButtonRect(C);
    DrawIcon(context, m_icons[kIconMenu], M.left, M.top, accent, part == kPartMenuButton ? 220 : 0);
    const SRect K = GetCornerIconRect(C);
    DrawIcon(context, m_icons[item->favorite ? kIconCornerFavorite : kIconCorner], K.left, K.top, accent,
             part == kPartCorner ? 220 : 0);
}

// Draws one row column by column in the order of m_columnsSpec. R is the cell without its
// separator strip, so contents are centred in the row's face. Each column's start is the sum of
// the scaled widths before it.
void ZTDocumentChildList::DrawDetailRow(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                        const ZTFont& font, const Item& item, const SRect& R, int32_t part) {
    const int32_t hA = HeightOfA(font), pad = hA / 3;
    const ZTRGBColor plain = draw.GetColor(6), accent = draw.GetColor(15);
    // The caption sizes are measured once, while they are still zero, and kept.
    // GetDetailBadgeRects reads them, so this has to precede the badge column.
    for (size_t b = 0; b < 4; ++b)
        if (m_badgeLabelSizes[b].width == 0 && m_badgeLabelSizes[b].height == 0)
            font.MeasureText(GetCachedListText(kBadgeLabels[b]), 1, m_badgeLabelSizes[b].width,
                             m_badgeLabelSizes[b].height);
    const int32_t y = R.top + (R.bottom - R.top - hA) / 2;
    int32_t x = R.left;
    for (const auto& column : m_columnsSpec) {
        const int32_t w = ScaleX(column.width);
        // Every break inside these cases leaves the switch, not the loop, so x still moves past a
        // column that draws nothing and the later columns stay in line.
        switch (column.kind) {
        case 0: {
            const int32_t t = m_thumbnailSize;
            const SRect T{x, R.top + (R.bottom - R.top - t) / 2, x + t, R.top + (R.bottom - R.top - t) / 2 + t};
            DrawThumbnail(context, item, T, t, t);
            const SRect M = GetMenuButtonRect(R);
            // The name runs from the thumbnail to the menu button, with a third of the line height
            // free at both ends, so it does not run under the icon.
            if (item->texts[0])
                context.DrawTextFitted(x + t + pad, y, M.left - pad, y + hA, *item->texts[0], font, 9, 1, plain, kOpaque);
            DrawIcon(context, m_icons[kIconMenu], M.left, M.top, accent, part == kPartMenuButton ? 220 : 0);
            break;
        }
        case 1:
        case 5: {
            const auto& text = item->texts[column.kind == 1 ? 1 : 2];
            if (text) context.DrawTextFitted(x + pad, y, x + w - pad, y + hA, *text, font, 9, 1, plain, kOpaque);
            break;
        }
        // The status is a picture for kind 2 and the word ON or OFF for the others. GetStatusRect
        // makes the same distinction when it sizes the box.
        case 2: {
            if (!item->statusShown) break;
            MeasureStatusTexts(font);
            const SRect S = GetStatusRect(R, *item);
            if (item->statusKind == 2) {
                DrawIcon(context, m_icons[kIconStatusCloud], S.left, S.top, accent, part == kPartStatus ? 200 : 0);
                break;
            }
            const bool on = item->statusKind == 1 || item->statusKind == 3;
            const ZTRGBColor colour = !on ? Rgb(127, 127, 127)
                                      : part == kPartStatus ? Rgb(146, 200, 228)
                                                            : Rgb(138, 255, 112);
            context.DrawTextInRect(S.left, S.top, S.right, S.bottom, ZTString(on ? u"ON" : u"OFF"), font, 14, 0, colour,
                                   kOpaque);
            break;
        }
        case 3: {
            const SRect K = GetCornerIconRect(R);
            DrawIcon(context, m_icons[item->favorite ? kIconCornerFavorite : kIconCorner], K.left, K.top, accent,
                     part == kPartCorner ? 220 : 0);
            break;
        }
        case 4: {
            if (!item->HasBadges()) break;
            // The shown flags, the rectangles and the labels table below all use the order B, C,
            // A, D. Changing one without the others would put a caption in another badge's place.
            const bool shown[4] = {item->badges[kBadgeB].shown != 0, item->badges[kBadgeC].shown != 0,
                                   item->badges[kBadgeA].shown != 0, item->badges[kBadgeD].shown != 0};
            SRect rects[4];
            GetDetailBadgeRects(R, shown, rects);
            // The style bit is set on a copy of the font, keeping the bits it already has; the
            // font passed in goes on serving the other columns.
            ZTFont bold(font);
            bold.SetStyle(font.GetStyle() | 4);
            const int32_t labels[4] = {kBadgeB, kBadgeC, kBadgeA, kBadgeD};
            // An empty rectangle means that the badge is hidden or found no room in the column, so
            // it is left out.
            for (size_t k = 0; k < 4; ++k)
                if (rects[k].IsNotEmpty())
                    DrawBadgeLabel(context, GetCachedListText(kBadgeLabels[labels[k]]), rects[k], bold);
            break;
        }
        default:
            break;
        }
        x += w;
    }
}

void ZTDocumentChildList::DrawBadgeLabel(ZTGraphicContext& context, const ZTString& text, const SRect& r,
                                         const ZTFont& font) {
    context.DrawTextFitted(r.left, r.top, r.right, r.bottom, text, font, 9, 1, Rgb(255, 255, 255), kOpaque);
}

// ---- part rectangles ----

void ZTDocumentChildList::GetThumbnailRects(const SRect& C, SRect& T, SRect& L) const {
    // T is the square thumbnail, centred across the cell, and L the label strip of the same width
    // below it. At scale 1, a cell of 200 by 260 at the origin with a thumbnail size of 160 gives
    // T (20, 9, 180, 169) and L (20, 169, 180, 251). Both stay empty in other modes.
    T = L = SRect{0, 0, 0, 0};
    if (m_displayMode != kModeThumbnails) return;
    const int32_t t = m_thumbnailSize, a = ScaleY(9);
    const int32_t left = C.left + (C.right - C.left - t) / 2;
    T = SRect{left, C.top + a, left + t, C.top + a + t};
    L = SRect{T.left, T.bottom, T.right, C.bottom - a};
}

// The button sits in the bottom right of the label strip in thumbnail mode, and at the right end
// of column 0, vertically centred, in detail mode. An icon without size, another mode or a failed
// column lookup gives an empty rectangle.
SRect ZTDocumentChildList::GetMenuButtonRect(const SRect& C) const {
    const ZTPiece& icon = m_icons[kIconMenu];
    const int32_t w = icon.GetWidth(), h = icon.GetHeight();
    if (w <= 0 || h <= 0) return SRect{0, 0, 0, 0};
    if (m_displayMode == kModeThumbnails) {
        SRect T, L;
        GetThumbnailRects(C, T, L);
        const int32_t right = L.right - ScaleX(8), bottom = L.bottom - ScaleY(4);
        return SRect{right - w, bottom - h, right, bottom};
    }
    int32_t x0 = 0, x1 = 0;
    if (m_displayMode != kModeDetails || !ColumnSpan(0, C.left, x0, x1)) return SRect{0, 0, 0, 0};
    // Placed back from the column's right end: with x1 300, a 16 wide icon and scale 1, the button
    // covers 276 to 292.
    const int32_t right = x1 - ScaleX(8), top = C.top + (C.bottom - C.top - h) / 2;
    return SRect{right - w, top, right, top + h};
}

// Needs the sizes stored by MeasureStatusTexts. The OFF icon's size stands for all the status
// icons, so they should be equally large.
SRect ZTDocumentChildList::GetStatusRect(const SRect& C, const SListItem& item) const {
    if (!item.statusShown) return SRect{0, 0, 0, 0};
    const ZTPiece& icon = m_icons[kIconStatusOff];
    const int32_t w = icon.GetWidth(), h = icon.GetHeight();
    const SSize off = m_statusTextSizes[0], on = m_statusTextSizes[1];
    if (m_displayMode == kModeThumbnails) {
        SRect T, L;
        GetThumbnailRects(C, T, L);
        // The box holds the icon, a gap of 4 and the word. A 16 wide icon with a 20 wide ON makes
        // it 40 wide at scale 1.
        const int32_t left = L.left + ScaleX(8), bottom = L.bottom - ScaleY(2);
        const bool lit = item.statusKind >= 1 && item.statusKind <= 3;
        return SRect{left, bottom - h, left + w + ScaleX(4) + (lit ? on.width : off.width), bottom};
    }
    int32_t x0 = 0, x1 = 0;
    if (m_displayMode != kModeDetails || !ColumnSpan(2, C.left, x0, x1)) return SRect{0, 0, 0, 0};
    // In a detail row the box is only as large as what is shown, the word or the kind 2 icon, and
    // is centred in column 2. Clicks beside it are therefore outside the status.
    SSize box = off;
    if (item.statusKind == 1 || item.statusKind == 3) box = on;
    if (item.statusKind == 2) box = SSize{w, h};
    const int32_t left = x0 + (x1 - x0 - box.width) / 2, top = C.top + (C.bottom - C.top - box.height) / 2;
    return SRect{left, top, left + box.width, top + box.height};
}

// The plain corner icon's size is used for the favourite picture too, so the rectangle does not
// change when an item's favourite flag does.
SRect ZTDocumentChildList::GetCornerIconRect(const SRect& C) const {
    const ZTPiece& icon = m_icons[kIconCorner];
    const int32_t w = icon.GetWidth(), h = icon.GetHeight();
    if (w <= 0 || h <= 0) return SRect{0, 0, 0, 0};
    if (m_displayMode == kModeThumbnails) {
        SRect T, L;
        GetThumbnailRects(C, T, L);
        // Leaves room for the menu button on the right, taking this icon's own width for it. With
        // L.right 180, 16 wide icons and scale 1, the menu covers 156 to 172 and this icon 132 to
        // 148.
        const int32_t right = L.right - ScaleX(8) - w - ScaleX(8), bottom = L.bottom - ScaleY(4);
        return SRect{right - w, bottom - h, right, bottom};
    }
    int32_t x0 = 0, x1 = 0;
    if (m_displayMode != kModeDetails || !ColumnSpan(3, C.left, x0, x1)) return SRect{0, 0, 0, 0};
    const int32_t left = x0 + (x1 - x0 - w) / 2, top = C.top + (C.bottom - C.top - h) / 2;
    return SRect{left, top, left + w, top + h};
}

// Takes the flags and returns the rectangles in the order B, C, A, D. All four are emptied first,
// so hidden badges and early returns leave nothing stale in the caller's array.
void ZTDocumentChildList::GetDetailBadgeRects(const SRect& C, const bool shown[4], SRect out[4]) const {
    for (size_t k = 0; k < 4; ++k) out[k] = SRect{0, 0, 0, 0};
    int32_t xs = 0, xe = 0;
    if (m_displayMode != kModeDetails || !ColumnSpan(4, C.left, xs, xe)) return;
    const SRect area{xs, C.top, xe, C.bottom};
    // All badges share the greatest caption height, so their rectangles line up whichever of them
    // are shown.
    int32_t H = 0;
    for (const SSize& s : m_badgeLabelSizes) H = std::max(H, s.height);
    const int32_t top = C.top + (C.bottom - C.top - H) / 2, bottom = top + H;
    // B, C, A, D: the label sizes are kept in A to D order.
    const int32_t sizeOf[4] = {kBadgeB, kBadgeC, kBadgeA, kBadgeD};
    int32_t x = xs;
    for (size_t k = 0; k < 4; ++k) {
        if (!shown[k]) continue;
        // A badge is cut at the column's end, and emptied when it lies wholly beyond it. At scale
        // 1, in a column from 100 to 200, widths 60 and 50 give 100 to 160 and 168 to 200; the
        // next badge would start at 208 and comes out empty.
        SRect r{x, top, x + m_badgeLabelSizes[sizeOf[k]].width, bottom};
        if (!r.Intersect(area)) r = SRect{0, 0, 0, 0};
        out[k] = r;
        x += (r.right - r.left) + ScaleX(8);
    }
}

} // namespace Zantor
