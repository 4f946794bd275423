// Drawing a window: its invalid rectangles are drawn into the back buffer by the view tree, then the
// drawn part is presented; a view with a surface of its own draws into that surface instead.
#include "framework/ui/window/ZTWindow.h"


#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTHighGraphicContext.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/PresentWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindowRegistry.h"

namespace Zantor {

// A view's vault holds the graphic context of its own surface under this key. DrawSurfaceView
// stores it at the first draw and finds it again at later ones.
ZTIdentifier ViewSurfaceContextKey;

using Legacy::SPlatformNotification;

namespace {

// Board kind whose views are redrawn over their whole bounds, whatever part the request names.
constexpr int32_t kSurfaceKindOwn = 2;

// Each call builds a new table. DrawWindow calls it once before its loop, so one request paints
// all its rectangles from the same colours.
std::shared_ptr<std::vector<ZTRGBColor>> CopySharedColorTable() {
    auto colors = std::make_shared<std::vector<ZTRGBColor>>();
    ZTApplicationColor::CopyColors(*colors);
    return colors;
}

void FillWindowBackground(ZTGraphicContext& context, const SRect& rect) {
    context.FillRect(rect.left, rect.top, rect.right, rect.bottom, ZTApplicationColor::GetColor(1), ZTChannel(uint8_t(0xFF)));
}

} // namespace

void SetViewGraphicContext(const std::shared_ptr<ZTView>& view, uint32_t id, const std::shared_ptr<ZTGraphicContext>& context) {
    if (view) view->GetVault().SetGraphicContextValue(id, context);
}

// Returns 0 and leaves out untouched when the view is null or nothing is stored. A stored null
// context counts as absent too, so the caller creates a new one.
int GetViewGraphicContext(const std::shared_ptr<ZTView>& view, uint32_t id, std::shared_ptr<ZTGraphicContext>& out) {
    if (!view) return 0;
    std::shared_ptr<ZTGraphicContext> stored;
    if (!view->GetVault().GetGraphicContextValue(id, stored) || !stored) return 0;
    out = stored;
    return 1;
}

// Bit 1 marks an active window and is the bit GetChromeColors tests; without it the result is 0,
// even with a highlight. An active key window that is highlighted, not captured by another and
// outside modal mode gives 1 | 4 | 8 = 13.
int32_t ZTWindow::ComputeDrawFlags() const {
    if (!ShowsActive()) return 0;
    int32_t flags = 1;
    if (IsKeyWindow() && !IsCapturedByOther() && !ZTWindowRegistry::IsModalMode()) flags |= 4;
    if (m_highlight) flags |= 8;
    return flags;
}

// Value 1 of the notification picks the route: 1 draws the window through its back buffer, 2 draws
// a single view into its own surface. Any other value, or none, returns 0.
int ZTWindow::OnDraw(SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    if (code == 1) return DrawWindow(n);
    if (code == 2) return DrawSurfaceView(n);
    return 0;
}

int ZTWindow::DrawWindow(SPlatformNotification* n) {
    SRect update;
    if (!Legacy::GetUpdateRect(n, &update)) return 0;
    const double scale = GetScaleFactor();
    std::vector<SRect> rects;
    // The swap empties the member before any view runs, so rectangles invalidated during drawing
    // collect for a later request instead of changing the list being walked.
    rects.swap(m_invalid);
    const SRect client = GetClientRect();
    // The buffer is sized in pixels, while the rectangles stay in client units: a client width of
    // 200 at scale 1.5 needs 300 pixels.
    const int32_t width = FloorWithTolerance(double(client.right - client.left) * scale);
    const int32_t height = FloorWithTolerance(double(client.bottom - client.top) * scale);
    if (width <= 0 || height <= 0) return 1;
    if (width != m_backBuffer->GetWidth() || height != m_backBuffer->GetHeight()) m_backBuffer->Resize(width, height);
    if (!rects.empty() && m_frameView) {
        try {
            auto context = CreateGraphicContext(m_backBuffer, scale);
            auto colors = CopySharedColorTable();
            context->SetBrightness(ZTApplicationColor::GetBrightness());
            const int32_t flags = ComputeDrawFlags();
            const bool clear = !(GetOptions() & kWindowOptionNoBackground);
            const SRect bounds = m_frameView->GetBounds();
            context->BeginDraw();
            // The destructor pairs EndDraw with BeginDraw even when a view throws and control
            // leaves for the catch below.
            struct EndDraw {
                ZTGraphicContext& c;
                ~EndDraw() { c.EndDraw(); }
            } end{*context};
            for (const SRect& rect : rects) {
                // Invalid rectangles are in window coordinates, so the background is filled with
                // the origin at 0,0, before the origin moves to the root view's corner.
                context->SetOrigin(SPoint{0, 0});
                context->SetClipRect(rect);
                if (clear) FillWindowBackground(*context, rect);
                context->SetOrigin(SPoint{bounds.left, bounds.top});
                context->SetClipRect(bounds);
                // The background is already filled here, so a hidden root view still leaves its
                // rectangle cleared unless the window option forbids clearing.
                if (!m_frameView->IsEffectivelyVisible()) continue;
                const SPoint origin = context->GetOrigin();
                const SRect clip = context->GetClipRect();
                // One draw event goes out per invalid rectangle, so a view may be asked to draw
                // several times within one request.
                ZTDrawEventParameter draw(DrawEvent);
                draw.SetGraphicContext(context);
                draw.SetUpdateRect(rect);
                draw.SetDrawFlags(flags);
                draw.SetColorTable(colors);
                ZTEvent event;
                draw.WriteTo(event);
                m_frameView->DispatchEvent(event);
                context->SetOrigin(origin);
                context->SetClipRect(clip);
            }
        } catch (...) {
            // The request ends here; what was drawn is still presented.
        }
    }
    // The buffer size goes back to client units to be cut with the update rectangle: 300 pixels at
    // 1.5 are 200 units. This also runs with no invalid rectangles, in which case the buffer is
    // presented as it stands.
    SRect drawn{0, 0, FloorWithTolerance(double(width) / scale), FloorWithTolerance(double(height) / scale)};
    if (drawn.Intersect(update)) Legacy::Present(n, m_backBuffer.get(), drawn);
    return 1;
}

// Returns 0 only when the view id, the update rectangle or the root view is lacking. After that
// the answer is 1, even if no view or context is found and nothing is drawn.
int ZTWindow::DrawSurfaceView(SPlatformNotification* n) {
    int32_t viewId = 0;
    SRect update;
    if (!Legacy::GetDrawWord18(n, &viewId) || !Legacy::GetUpdateRect(n, &update) || !m_frameView) return 0;
    // The board's own window names its view; a view without one is found by its identifier.
    std::shared_ptr<ZTView> view;
    if (HWND board = GetPanelItemWindow(viewId)) view = m_frameView->FindViewByBoardWindow(board);
    if (!view) view = m_frameView->FindViewById(uint32_t(viewId));
    if (!view) return 1;
    std::shared_ptr<ZTGraphicContext> context;
    if (!GetViewGraphicContext(view, ViewSurfaceContextKey, context)) {
        // The factory for the view's board kind comes first; a drawable panel handler for its
        // board id gets a plain context. With neither, or without a registry, context stays null
        // and the draw ends below.
        if (ZTWindowRegistry* registry = ZTWindowRegistry::Get()) {
            if (const SurfaceFactory* factory = registry->FindSurfaceFactory(uint32_t(view->GetBoardKind()))) {
                context = (*factory)(m_platform, uint32_t(viewId));
            } else if (const auto* panel = registry->FindPanelHandler(uint32_t(view->GetBoardId()));
                       panel && panel->drawable) {
                context = std::make_shared<ZTGraphicContext>();
            }
            // Stored so that the next draw takes the same context from the vault and skips the
            // registry.
            if (context) SetViewGraphicContext(view, ViewSurfaceContextKey, context);
        }
    }
    if (!context) return 1;
    try {
        auto wrapped = WrapGraphicContext(context, GetScaleFactor());
        const SRect area = view->GetBoardKind() == kSurfaceKindOwn ? view->GetBounds() : update;
        int32_t flags = 0;
        // The value 5 is 1 | 4, active and key. Unlike ComputeDrawFlags, neither modal mode nor
        // the highlight plays a part here.
        if (ShowsActive()) flags = IsKeyWindow() && !IsCapturedByOther() ? 5 : 1;
        wrapped->BeginDraw();
        struct EndDraw {
            ZTGraphicContext& c;
            ~EndDraw() { c.EndDraw(); }
        } end{*wrapped};
        wrapped->SetOrigin(SPoint{0, 0});
        wrapped->SetClipRect(area);
        // The fill does not depend on kWindowOptionNoBackground, which only DrawWindow consults.
        FillWindowBackground(*wrapped, area);
        ZTDrawEventParameter draw(DrawEvent);
        draw.SetGraphicContext(wrapped);
        draw.SetUpdateRect(area);
        draw.SetDrawFlags(flags);
        draw.SetColorTable(CopySharedColorTable());
        ZTEvent event;
        draw.WriteTo(event);
        view->DispatchEvent(event);
    } catch (...) {
    }
    return 1;
}

} // namespace Zantor
