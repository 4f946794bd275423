/*
 * Draws the header of a collection, made of a thumbnail, title, notice badges and status picture,
 * and turns clicks on it into notifications. OnCreated builds the child controls and loads the
 * pictures, then Layout derives three columns from the bounds and the main button's frame.
 * SetFrame and SetHeader run Layout again, since the title's size depends on both the space and
 * the text. Draw and HitRegion work from the same columns and GetStatusRect, so the painted areas
 * and the clickable ones agree. The header's flags choose what Draw shows and whether a press on
 * the status picture counts.
 */
#include "hub/materials/RDMaterialCollectionDetailView.h"

#include <map>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTClickText.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "hub/materials/RDLocalPageExchange.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDHubPictures.h"

namespace Zantor::Rhodane {

// Sent from three places: the title, the main button and a press on the thumbnail.
ZTIdentifier NotifyCollectionDetailOpen;
ZTIdentifier NotifyCollectionDetailLocate;
// Sent just while flags[8] is 2, the same condition under which Draw shows the status picture.
ZTIdentifier NotifyCollectionDetailStatus;

namespace {

// Scaled lengths are whole numbers, so with a fractional factor X(5) + X(5) need not equal X(10).
// Edges that must line up are therefore built from the same separate terms everywhere.
int32_t X(int32_t v) { return ScaleX(v); }
int32_t Y(int32_t v) { return ScaleY(v); }

const ZTChannel kOpaque(uint8_t(255));
// Used when the hub's package lacks the designed widths.
constexpr int32_t kDefaultMainWidth = 120;
constexpr int32_t kDefaultCaptionWidth = 96;

int32_t ModuleWidth(uint32_t id, int32_t fallback) {
    try {
        return GetModuleInteger(id, GetHubModule());
    } catch (...) {
        return fallback;
    }
}

// Null stands for a picture that failed to load or has no width, so callers need just one test
// before drawing.
std::shared_ptr<ZTPiece> FrameworkPiece(uint32_t id) {
    auto piece = std::make_shared<ZTPiece>();
    try {
        GetResourcePiece(*piece, id, GetFrameworkResource());
    } catch (...) {
        piece->Clear();
    }
    return piece->GetWidth() > 0 ? piece : nullptr;
}

std::shared_ptr<ZTPiece> HubPiece(uint32_t id) {
    auto piece = std::make_shared<ZTPiece>();
    GetHubPicture(*piece, id);
    return piece->GetWidth() > 0 ? piece : nullptr;
}

std::shared_ptr<ZTFont> RowFont() {
    try {
        return GetFont(FontIdInterface);
    } catch (...) {
        return nullptr;
    }
}

// Fetched once for the run; an empty text is fetched again.
const ZTString& NoticeText(uint32_t id) {
    // One map serves all views. std::map keeps its elements in place when others are inserted, so
    // a reference returned earlier stays valid.
    static std::map<uint32_t, ZTString> texts;
    ZTString& text = texts[id];
    if (text.GetLength() == 0) text = GetHubModuleText(id);
    return text;
}

// Left and top belong to the rectangle, right and bottom do not: a box from 0 to 120 holds 119 but
// not 120. An empty rectangle holds no point, which GetStatusRect relies on.
bool Inside(const SRect& r, const SPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool Overlaps(const SRect& a, const SRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

std::shared_ptr<RDMaterialCollectionDetailView> RDMaterialCollectionDetailView::Create() {
    auto view = std::make_shared<RDMaterialCollectionDetailView>();
    // Creation is completed on an existing shared pointer because OnCreated takes a weak pointer
    // to the view through GetSelf.
    ZTView::CompleteCreation(view);
    return view;
}

void RDMaterialCollectionDetailView::OnCreated() {
    ZTView::OnCreated();
    const SRect b = GetBounds();
    // The handlers live in child controls that the view itself holds, so a shared pointer captured
    // here would form a cycle and keep the view alive. If the view is gone, the handler returns 0
    // and sends nothing.
    std::weak_ptr<ZTView> weak = GetSelf();
    auto send = [weak](uint32_t id) {
        return [weak, id](ZTEvent&) -> uint32_t {
            auto self = weak.lock();
            if (self) self->Notify(id);
            return self ? 1 : 0;
        };
    };

    m_title = ZTClickText::Create();
    const ZTRGBColor c6 = ZTApplicationColor::GetColor(6);
    m_title->SetColors(c6, c6);
    if (const auto font = m_title->GetFont()) {
        // The size and style are changed on a copy, leaving the font handed out by GetFont as it
        // was.
        auto bigger = std::make_shared<ZTFont>(*font);
        bigger->SetSize(font->GetSize() * 1.3);
        bigger->SetStyle(font->GetStyle() | 1);
        m_title->SetFont(bigger);
    }
    const int32_t titleLeft = b.left + X(20) + X(120) + X(14), titleTop = b.top + Y(20);
    // The frame starts without width or height; Layout sizes it from the measured text but keeps
    // this left and top, which match the corner of the text column.
    m_title->SetFrame(SRect{titleLeft, titleTop, titleLeft, titleTop});
    m_title->SetResizeFlags(3);
    m_title->SetVisible(true);
    m_title->SetEnabled(true);
    m_title->ConnectSenderHandler(send(NotifyCollectionDetailOpen), kNotifyClickTextClicked);
    AddSubview(m_title);

    const int32_t w = X(ModuleWidth(0x210006, kDefaultMainWidth));
    m_mainButton = ZTPushButton::Create();
    m_mainButton->SetFrame(SRect{b.right - X(20) - w, b.top + Y(20), b.right - X(20), b.top + Y(20) + Y(24)});
    m_mainButton->SetResizeFlags(6);
    const ZTString mainTitle = GetHubModuleText(0x1b000b);
    m_mainButton->SetTitle(mainTitle);
    m_mainButton->SetToolTipText(mainTitle);
    if (const auto picture = HubPiece(0xa0007)) m_mainButton->SetPicture(*picture);
    m_mainButton->SetVisible(true);
    m_mainButton->SetEnabled(true);
    m_mainButton->ConnectSenderHandler(send(NotifyCollectionDetailOpen), kNotifyPushButtonClicked);
    AddSubview(m_mainButton);

    m_locateButton = ZTPushButton::Create();
    // The width uses Y(24) like the height, so the button stays square when the two scales differ.
    m_locateButton->SetFrame(
        SRect{b.right - X(20) - Y(24), b.top + Y(110), b.right - X(20), b.top + Y(110) + Y(24)});
    m_locateButton->SetResizeFlags(6);
    if (const auto picture = FrameworkPiece(0x1c0004)) m_locateButton->SetPicture(*picture);
    m_locateButton->SetVisible(true);
    m_locateButton->SetEnabled(true);
    m_locateButton->ConnectSenderHandler(send(NotifyCollectionDetailLocate), kNotifyPushButtonClicked);
    AddSubview(m_locateButton);

    auto caption = ZTStaticText::Create();
    const int32_t x = m_locateButton->GetFrame().left;
    // The caption is placed from the locate button's left edge and stops X(2) short of it. At
    // scale one, the default width of 96 leaves 94 for the text.
    caption->SetFrame(SRect{x - X(ModuleWidth(0x210007, kDefaultCaptionWidth)), b.top + Y(110), x - X(2),
                            b.top + Y(110) + Y(24)});
    caption->SetResizeFlags(6);
    caption->SetText(GetHubModuleText(0x1b000c));
    caption->SetHorizontalAlignment(3);
    caption->SetVerticalAlignment(2);
    caption->SetVisible(true);
    caption->SetEnabled(true);
    AddSubview(caption);

    // Each of these may be null; the drawing code tests them and leaves out what is absent.
    m_placeholder = HubPiece(0xa000f);
    m_emptyIcon = FrameworkPiece(0x30008);
    m_noticeIcon = FrameworkPiece(0x30007);
    m_statusPicture = FrameworkPiece(0x11001c);
    m_syncErrorIcon = FrameworkPiece(0x110018);
    Layout();
}

void RDMaterialCollectionDetailView::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    Layout();
}

void RDMaterialCollectionDetailView::Layout() {
    const SRect b = GetBounds();
    // Layout can run before the controls exist, so a missing button counts as an empty frame.
    const SRect button = m_mainButton ? m_mainButton->GetFrame() : SRect{0, 0, 0, 0};
    m_thumbColumn = SRect{b.left + X(20), b.top + Y(20), b.left + X(20) + X(120), b.bottom - Y(20)};
    m_textColumn = SRect{b.left + X(20) + X(120) + X(14), b.top + Y(20), button.left - X(14), b.bottom - Y(20)};
    m_buttonColumn = SRect{button.left, b.top + Y(20), button.right, b.bottom - Y(20)};
    if (!m_title) return;
    // Both stay 0 when there is no font, which collapses the title to an empty frame.
    int32_t w = 0, h = 0;
    if (const auto font = m_title->GetFont()) font->MeasureText(m_header.title, 0, w, h);
    SRect f = m_title->GetFrame();
    f.bottom = f.top + h;
    // The title ends with its text, but no later than the column. At scale one in a view 600 wide
    // with a 120 wide button, the column runs from 154 to 446, so a text 300 wide is cut at 446
    // instead of reaching 454.
    f.right = std::min(f.left + w, m_textColumn.right);
    m_title->SetFrame(f);
}

void RDMaterialCollectionDetailView::SetHeader(const SCollectionHeader& header) {
    // The stored title must be set before Layout, which measures it and not the control's text.
    m_header.title = header.title;
    for (int i = 0; i < 10; ++i) m_header.flags[i] = header.flags[i];
    m_header.picture = header.picture;
    if (m_title) m_title->SetText(header.title);
    Layout();
}

// Draw paints the header's picture at its own size without scaling, so a picture made to this size
// fills the thumbnail box exactly.
SSize RDMaterialCollectionDetailView::GetThumbnailSize() const { return SSize{X(120), Y(120)}; }

SRect RDMaterialCollectionDetailView::GetStatusRect() const {
    // Without the picture or the button the result is empty, so no point hits it.
    if (!m_statusPicture || !m_mainButton) return SRect{0, 0, 0, 0};
    const SRect bf = m_mainButton->GetFrame();
    return SRect{bf.right - m_statusPicture->GetWidth(), bf.bottom + Y(12), bf.right,
                 bf.bottom + Y(12) + m_statusPicture->GetHeight()};
}

// Gives 2 for the thumbnail, 1 for the status picture's place and 0 elsewhere. The test is purely
// geometric: 1 comes back even while the picture is hidden, so HandleLeftButton checks flags[8]
// itself.
int32_t RDMaterialCollectionDetailView::HitRegion(const SPoint& point) const {
    const SRect thumb{m_thumbColumn.left, m_thumbColumn.top, m_thumbColumn.left + X(120), m_thumbColumn.top + Y(120)};
    if (Inside(thumb, point)) return 2;
    return Inside(GetStatusRect(), point) ? 1 : 0;
}

uint32_t RDMaterialCollectionDetailView::HandleLeftButton(ZTEvent& event) {
    if (event.GetKind() != LeftButtonDownEvent) return 1;
    const int32_t region = HitRegion(ZTMouseEventParameter(event).GetPoint());
    if (region == 2)
        Notify(NotifyCollectionDetailOpen);
    else if (region == 1 && m_header.flags[8] == 2)
        Notify(NotifyCollectionDetailStatus);
    return 1;
}

uint32_t RDMaterialCollectionDetailView::HandleMouseMove(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind != MouseMovedEvent && kind != MouseEnteredEvent && kind != MouseExitedEvent) return 0;
    // Leaving the view clears the hover whatever point the event carries.
    const int32_t region = kind == MouseExitedEvent ? 0 : HitRegion(ZTMouseEventParameter(event).GetPoint());
    // The cursor and the repaint are needed only when the region changes, not on each move within
    // it.
    if (region == m_hover) return 1;
    // A cursor that can't be loaded must not stop the hover state and the repaint below.
    try {
        SetCursor(GetFrameworkCursor(region == 2 ? CursorKey9.Get() : CursorKey1.Get()));
    } catch (...) {
    }
    m_hover = region;
    Invalidate();
    return 1;
}

void RDMaterialCollectionDetailView::DrawIcon(ZTGraphicContext& context, const ZTPiece& picture, int32_t x,
                                              int32_t y) {
    auto small = ZTVOffscreen::Create();
    small->InitColor(X(20), Y(20), 1);
    picture.DrawScaled(small, 0, 0, X(20), Y(20), 0, 0, picture.GetWidth(), picture.GetHeight(), 0, 256);
    context.DrawOffscreen(x, y, *small, 0, 0, X(20), Y(20), kOpaque, 2);
}

// Only the left, top and bottom of the box are used; the fill ends X(6) after the text. A text 80
// wide at 178 gives a badge up to 264 at scale one.
void RDMaterialCollectionDetailView::DrawBadge(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                               const SRect& box, const ZTRGBColor& fill, const ZTString& text) {
    const auto base = RowFont();
    if (!base) return;
    ZTFont font(*base);
    font.SetSize(base->GetSize() * 0.9);
    const int32_t x = box.left;
    int32_t w = 0, th = 0;
    font.MeasureText(text, 0, w, th);
    const int32_t right = x + w + X(6);
    context.FillRect(x, box.top, right, box.bottom, fill, kOpaque);
    // Centres the text vertically: in a box 18 high, a text 12 high starts 3 below the top.
    const int32_t t = box.top + RoundToNearest((box.bottom - th - box.top) * 0.5);
    context.DrawTextInRect(x, t, right, t + th, text, font, 10, 1, draw.GetColor(6), kOpaque);
}

uint32_t RDMaterialCollectionDetailView::Draw(ZTEvent& event) {
    const uint32_t result = ZTView::Draw(event);
    ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return result;
    const SRect u = draw.GetUpdateRect();
    const int32_t x0 = m_thumbColumn.left, y0 = m_thumbColumn.top;
    const SRect thumb{x0, y0, x0 + X(120), y0 + Y(120)};
    if (Overlaps(thumb, u)) {
        context->FillRect(thumb.left, thumb.top, thumb.right, thumb.bottom,
                          ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), kOpaque);
        std::shared_ptr<ZTVOffscreen> image = m_header.picture;
        // The scaled placeholder stays local to this call, so the header's picture remains null
        // until SetHeader brings one.
        if (!image && m_placeholder) {
            image = ZTVOffscreen::Create();
            image->InitColor(X(120), Y(120), 1);
            m_placeholder->DrawScaled(image, 0, 0, X(120), Y(120), 0, 0, m_placeholder->GetWidth(),
                                      m_placeholder->GetHeight(), 0, 256);
        }
        if (image) context->DrawOffscreen(x0, y0, *image, 0, 0, image->GetWidth(), image->GetHeight(), kOpaque, 1);
        // A half transparent red covers the thumbnail first, so the icon drawn after it keeps its
        // own colours.
        if (m_header.flags[9]) {
            context->FillRect(thumb.left, thumb.top, thumb.right, thumb.bottom,
                              ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)), ZTChannel(uint8_t(127)));
            if (m_syncErrorIcon)
                m_syncErrorIcon->Draw(*context, x0, y0, 0, 0, m_syncErrorIcon->GetWidth(),
                                      m_syncErrorIcon->GetHeight(), 0, ZTRGBColor(), ZTChannel(uint8_t(0)), kOpaque);
        }
    }
    const int32_t titleBottom = m_title ? m_title->GetFrame().bottom : m_textColumn.top;
    // The icon is 20 high and the badge 18, so the icon starts 2 higher to share its bottom edge:
    // with y at 100 and scale one it spans 98 to 118.
    const int32_t y = titleBottom + Y(8), x = m_textColumn.left, iconTop = y - Y(20) + Y(18);
    // This flag replaces the other notices; flags 3 to 6 are not looked at while it is set.
    if (m_header.flags[1]) {
        if (m_emptyIcon) DrawIcon(*context, *m_emptyIcon, x, iconTop);
        const SRect box{x + X(20) + X(4), y, m_textColumn.right, y + Y(18)};
        if (Overlaps(box, u))
            DrawBadge(*context, draw, box, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)), NoticeText(0x1b000a));
    } else {
        const int* f = m_header.flags;
        if ((f[3] || f[4] || f[5] || f[6]) && m_noticeIcon) DrawIcon(*context, *m_noticeIcon, x, iconTop);
        // Here the first badge is centred on the icon instead: an icon from 98 to 118 gives a
        // badge from 99 to 117.
        SRect box{x + X(20) + X(5), iconTop + (Y(20) - Y(18)) / 2, m_textColumn.right, 0};
        box.bottom = box.top + Y(18);
        const struct {
            int flag;
            uint8_t r, g, b;
            uint32_t text;
        } notices[] = {{3, 53, 161, 204, 0x1b0005},
                       {4, 191, 94, 94, 0x1b0006},
                       {5, 116, 94, 181, 0x1b0007},
                       {6, 61, 171, 76, f[0] ? 0x1b0008u : 0x1b0009u}};
        for (const auto& n : notices) {
            // An unset flag takes no row, so the badges close up. With just flags 3 and 6 set,
            // their tops are at 99 and 119.
            if (!f[n.flag]) continue;
            if (Overlaps(box, u)) DrawBadge(*context, draw, box, ZTRGBColor(n.r, n.g, n.b), NoticeText(n.text));
            // The box moves on even when the badge lay outside the update area, so positions don't
            // depend on what is being repainted.
            box.top += Y(2) + Y(18);
            box.bottom += Y(2) + Y(18);
        }
    }
    if (m_header.flags[8] == 2 && m_statusPicture) {
        const SRect s = GetStatusRect();
        // Hovering shows as a strong tint; otherwise the tint's strength is 0 and the picture
        // keeps its own colours.
        const bool hot = m_hover == 1;
        m_statusPicture->Draw(*context, s.left, s.top, 0, 0, m_statusPicture->GetWidth(), m_statusPicture->GetHeight(),
                              0, hot ? draw.GetColor(15) : ZTRGBColor(), ZTChannel(uint8_t(hot ? 220 : 0)), kOpaque);
    }
    // The border comes last so that nothing painted above covers it.
    const SRect b = GetBounds();
    context->FrameRect(b.left, b.top, b.right, b.bottom, 1, draw.GetColor(9), kOpaque);
    return result;
}

} // namespace Zantor::Rhodane
