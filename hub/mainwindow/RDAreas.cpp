/*
 * Builds and runs the hub's menu column: launch rows for the sibling applications at the top, the
 * scrolling menu list below them and, with the module switch on, a search field at the bottom.
 * Attach creates and places the children and connects their events. A click on a launch row then
 * either starts the sibling or sends a page command to the column's view, and the search field
 * edits m_searchText and opens the search page in the browser. The functions at the end translate
 * between page numbers and menu kinds, so that the list can mark the current page.
 */
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "hub/mainwindow/RDMenuArea.h"
#include "framework/foundation/ZTException.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/net/SignInState.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/controls/ZTTextEntryWindow.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "hub/services/RDAppLaunch.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDSoftwareRisks.h"
#include "hub/services/RDUsageStatistics.h"
#include "hub/services/RDImageRoutines.h"
#include "framework/settings/ZTAppRegistry.h"
#include "hub/mainwindow/RDLaunchView.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDTimeoutNotice.h"
#include "hub/mainwindow/RDMenuList.h"
#include "hub/mainwindow/RDSoftwareRiskDialog.h"
#include "hub/infoarea/RDFamilyAppLaunch.h"

namespace Zantor::Rhodane {

namespace {
// Creation is completed on the finished shared pointer as a second step, because inside a
// constructor no shared owner exists yet.
template <class T>
std::shared_ptr<T> MadeModel() {
    auto model = std::make_shared<T>();
    ZTModel::CompleteCreation(model);
    return model;
}
template <class T>
std::shared_ptr<T> MadeController() {
    auto controller = std::make_shared<T>();
    ZTController::CompleteCreation(controller);
    return controller;
}
} // namespace

std::shared_ptr<ZTView> RDMenuAreaController::CreateView() {
    auto view = ZTView::Create();
    // Attach places the children from these first bounds and does not run again on a resize; after
    // that their resize flags carry the layout.
    view->SetFrame(SRect{0, 0, ScaleX(200), ScaleY(600)});
    return view;
}

void RDMenuAreaController::OnViewCreated(const std::shared_ptr<ZTView>& view) {
    ZTController::OnViewCreated(view);
    Attach(view);
}

namespace {

// Which of Velmora, Brisel and Ostrane the family's application list names (letter case ignored); the
// hub's own entry and entries without a registered program are passed over.
constexpr uint32_t kIgnoreCase = 1;
constexpr uint32_t kSearchIcon = 0x110011;
constexpr uint32_t kSearchPlaceholderText = 0x1D000D;
constexpr uint32_t kSearchAddressText = 0x220029;

// An exception from the lookup and an empty path both count as "no program", so callers have one
// answer to test.
bool ProgramPathOf(const ZTString& appId, ZTString& path) {
    try {
        return GetAppPath(path, appId) && path.GetLength() != 0;
    } catch (const ZTException&) {
        return false;
    }
}

bool HasProgramPath(const ZTString& appId) {
    ZTString path;
    return ProgramPathOf(appId, path);
}

// Flags are only ever set, not cleared, and a failed read of the list leaves them as they were.
// The order of kSiblings is fixed: Attach reads index 0 as VELMORA, 1 as BRISEL and 2 as OSTRANE.
void FindInstalledSiblings(bool installed[3]) {
    static const char16_t* const kSiblings[] = {u"velmora15", u"brisel15", u"ostrane15"};
    std::vector<std::shared_ptr<ZTString>> apps;
    try {
        GetInstalledApps(apps);
    } catch (const ZTException&) {
        return;
    }
    for (const auto& app : apps) {
        if (!app || app->GetLength() == 0 || ZTString::IsEqual(*app, ZTString("quilvane15"), kIgnoreCase)) continue;
        if (!HasProgramPath(*app)) continue;
        for (int i = 0; i < 3; ++i)
            if (ZTString::IsEqual(*app, ZTString(std::u16string_view(kSiblings[i])), kIgnoreCase)) installed[i] = true;
    }
}

// A switch that cannot be read counts as off, which gives the layout with the VELMORA row alone
// and no search field.
bool ModuleSwitch() {
    try {
        return IsModuleSwitchOn();
    } catch (const ZTException&) {
        return false;
    }
}

} // namespace

// The column is laid out from both ends: the launch rows take their preferred height from the top,
// the search field is measured up from the bottom, and the menu list gets what lies between, so it
// has to be placed last. The handlers capture this without owning it; the connections in
// m_connections must therefore be gone before the controller is.
void RDMenuAreaController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    const SRect b = view->GetBounds();
    FindInstalledSiblings(m_installed);
    const bool moduleSwitch = ModuleSwitch();
    m_launchView = CreateLaunchView();
    m_launchView->SetVisible(true);
    m_launchView->SetEnabled(true);
    if (moduleSwitch) {
        AddLaunchRow(m_launchView, true, ZTString("velmora15"), ZTString("VELMORA"), m_installed[0]);
        AddLaunchRow(m_launchView, true, ZTString("brisel15"), ZTString("BRISEL"), m_installed[1]);
        AddLaunchRow(m_launchView, true, ZTString("ostrane15"), ZTString("OSTRANE"), m_installed[2]);
    } else {
        AddLaunchRow(m_launchView, false, ZTString("velmora15"), ZTString("VELMORA"), m_installed[0]);
    }
    // At a scale of 1, with b.top 0 and a preferred height of 60, the rows take 9 to 69 and the
    // menu list starts at 69.
    const int32_t launchBottom = b.top + ScaleY(9) + GetLaunchViewPreferredHeight(m_launchView);
    m_launchView->SetFrame(SRect{b.left, b.top + ScaleY(9), b.right, launchBottom});
    m_launchView->SetResizeFlags(7);
    view->AddSubview(m_launchView);
    const auto handler = [this](ZTEvent& e) { return HandleAreaEvent(e); };
    m_connections.Add(m_launchView->ConnectSenderHandler(handler, LaunchItemNotification));
    // Without the search field the list reaches down to the same margin above the area's bottom.
    int32_t menuBottom = b.bottom - ScaleY(9);
    if (moduleSwitch) {
        // At a scale of 1 and a b.bottom of 600 the field takes 567 to 591 and the menu list ends
        // at 558; without the field the list ends at 591.
        const int32_t bottom = b.bottom - ScaleY(9);
        m_searchField = ZTView::Create();
        m_searchField->SetFrame(SRect{b.left + ScaleX(8), bottom - ScaleY(24), b.right - ScaleX(8), bottom});
        m_searchField->SetResizeFlags(13);
        m_searchField->SetVisible(true);
        view->AddSubview(m_searchField);
        menuBottom = m_searchField->GetFrame().top - ScaleY(9);
        m_searchIcon = std::make_shared<ZTPiece>();
        // The field works without its icon: at an icon width of 0 the drawing skips it and its
        // click zone is empty, while a search can still be started by editing the text.
        try {
            GetResourcePiece(*m_searchIcon, kSearchIcon, GetFrameworkResource());
        } catch (...) {
            m_searchIcon->Clear();
        }
        const auto field = [this](ZTEvent& e) { return HandleSearchFieldEvent(e); };
        m_connections.Add(m_searchField->GetEventSender().ConnectKind(field, LeftButtonDownEvent));
        m_connections.Add(m_searchField->GetEventSender().ConnectKind(field, DrawEvent));
    }
    m_menuView = std::dynamic_pointer_cast<ZTScrollView>(CreateMenuList());
    ZTScrollView::SetDrawsBorder(m_menuView, 0);
    view->AddSubview(m_menuView);
    m_menuView->SetFrame(SRect{b.left, launchBottom, b.right, menuBottom});
    m_menuView->SetResizeFlags(15);
    m_menuView->SetVisible(true);
    m_connections.Add(view->GetEventSender().ConnectKind(handler, DrawEvent));
    m_connections.Add(view->GetEventSender().ConnectKind(handler, FrameChangedEvent));
    // Called once by hand so that the scroll bar suits the first layout; later calls come from
    // FrameChangedEvent.
    UpdateScrollBar();
}

// Clicks and drawing share iconLeft, so the icon's click zone stays where the icon is painted. At
// a scale of 1, a field 184 wide with an icon 16 wide has iconLeft at 163: clicks from 163 to 178
// search, and clicks from 5 to 159 edit the text. The gap between does nothing, yet each left
// click returns 1.
uint32_t RDMenuAreaController::HandleSearchFieldEvent(ZTEvent& event) {
    const auto field = m_searchField;
    if (!field) return 0;
    const SRect r = field->GetBounds();
    const int32_t iconWidth = m_searchIcon ? m_searchIcon->GetWidth() : 0;
    const int32_t iconLeft = r.right - ScaleX(5) - iconWidth;
    if (event.GetKind() == LeftButtonDownEvent) {
        const SPoint p = ZTMouseEventParameter(event).GetPoint();
        const bool rows = p.y >= r.top && p.y < r.bottom;
        if (rows && p.x >= iconLeft && p.x < r.right - ScaleX(5)) {
            SearchServiceSite(m_searchText);
        } else if (rows && p.x >= r.left + ScaleX(5) && p.x < iconLeft - ScaleX(3)) {
            // The entry sits a further 5 units inside the text zone: in a field 184 by 24 with
            // iconLeft at 163, it spans x 10 to 155 and y 5 to 19. It is converted because
            // EditTextInPlace is given screen coordinates.
            SRect zone{r.left + ScaleX(5) + ScaleX(5), r.top + ScaleY(5), iconLeft - ScaleX(3) - ScaleX(5), r.bottom - ScaleY(5)};
            SRect screen = zone;
            field->ConvertRectToScreen(screen, zone);
            // The single-line entry ends with "ok" on Return (Esc cancels): its text is searched then.
            ZTString edited;
            if (EditTextInPlace(edited, m_searchText, screen, 0, 0, 100, 1, ZTController::GetView())) {
                // Return on unchanged text searches again; only the repaint is left out.
                if (!ZTString::IsEqual(edited, m_searchText)) {
                    m_searchText = edited;
                    field->Invalidate();
                }
                SearchServiceSite(edited);
            }
        }
        return 1;
    }
    if (event.GetKind() != DrawEvent) return 0;
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    SRect update = draw.GetUpdateRect();
    if (!context || !update.Intersect(r)) return 1;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // The rounded background is kept between draws and made again only when the field's size
    // differs from the image's.
    if (!m_searchBackground || m_searchBackground->GetWidth() != w || m_searchBackground->GetHeight() != h)
        m_searchBackground = MakeRoundedRectImage(SSize{w, h}, ScaleX(5), ZTRGBColor(uint8_t(12), uint8_t(12), uint8_t(12)),
                                                  ZTChannel(uint8_t(255)));
    const ZTChannel opaque(uint8_t(255));
    if (m_searchBackground) {
        const ZTPiece background(m_searchBackground);
        background.Draw(*context, r.left, r.top, 0, 0, w, h, 1, ZTRGBColor(), ZTChannel(uint8_t(0)), opaque);
    }
    if (iconWidth > 0)
        m_searchIcon->Draw(*context, iconLeft, r.top + (h - m_searchIcon->GetHeight()) / 2, 0, 0, iconWidth,
                           m_searchIcon->GetHeight(), 1, ZTRGBColor(), ZTChannel(uint8_t(0)), opaque);
    std::shared_ptr<ZTFont> font;
    try {
        font = GetFont(FontIdInterface);
    } catch (const ZTException&) {
    }
    // Without a font the background and icon are already painted, and only the text is left out.
    if (!font) return 1;
    static ZTString placeholder;
    static bool placeholderRead = false;
    // The flag is set before the read, so a failed read is not repeated at each draw; the
    // placeholder then stays empty. Both statics are shared by every controller.
    if (!placeholderRead) {
        placeholderRead = true;
        try {
            GetResourceString(placeholder, kSearchPlaceholderText, GetHubModule());
        } catch (const ZTException&) {
        }
    }
    // The placeholder is drawn at 128 of 255, about half strength, to tell it from text the user
    // has entered.
    const bool empty = m_searchText.GetLength() == 0;
    context->DrawTextInRect(r.left + ScaleX(5), r.top + ScaleY(3), iconLeft - ScaleX(3), r.bottom - ScaleY(3),
                            empty ? placeholder : m_searchText, *font, kAlignMiddle | 1u, 1, draw.GetColor(6),
                            ZTChannel(uint8_t(empty ? 128 : 255)));
    return 1;
}

// The full program path is split because the launch takes the folder and the file title
// separately. A path that cannot be split returns false before anything is started.
bool LaunchSibling(const ZTString& appId, const ZTString& programPath, int32_t, const ZTString& usageText1,
                   const ZTString& usageText2) {
    ZTString folder, title;
    try {
        GetParentPath(folder, programPath);
        GetFileTitle(title, programPath);
    } catch (const ZTException&) {
        return false;
    }
    return LaunchApplicationChecked(appId, folder, title, {std::make_shared<ZTString>(kSiblingLaunchToken)}, usageText1,
                                    usageText2);
}

void SearchServiceSite(const ZTString& text) {
    if (text.GetLength() == 0) return;
    // Offline the search cannot reach the site: the connection notice says so.
    if (IsOffline()) {
        OfferServiceNotice();
        return;
    }
    ZTString encoded;
    // Encoding comes before formatting, so that a character such as & or # in the text stays part
    // of the search words instead of changing the address.
    URLEncode(encoded, text);
    if (encoded.GetLength() == 0) return;
    // A missing address text or a failed opening that throws ZTException ends the search without a
    // message.
    try {
        ZTString format, address;
        GetResourceString(format, kSearchAddressText, GetHubModule());
        ZTString::Format(address, format, encoded);
        OpenWebPage(address);
    } catch (const ZTException&) {
    }
}

void RDMenuAreaController::UpdateScrollBar() {
    if (!m_menuView || !ZTScrollView::GetContentView(m_menuView)) return;
    const SRect f = m_menuView->GetFrame();
    // The comparison is strict: in a frame 489 high, content of 490 gets the bar and content of
    // 489 does not. The else branch matters after the column grows, when it takes an existing bar
    // away.
    if (GetMenuContentHeight(m_menuView) > f.bottom - f.top) {
        ZTScrollView::SetScrollBarPlacement(m_menuView, 0x14);
        ZTScrollView::SetVerticalStep(m_menuView, ScaleY(24));
    } else {
        ZTScrollView::SetScrollBarPlacement(m_menuView, 0);
    }
}

// One handler serves both the launch view's notifications and the column view's own draw and frame
// events. Only a launch notification returns 1; drawing and resizing return 0.
uint32_t RDMenuAreaController::HandleAreaEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == ControlNotificationEvent && GetSenderId(event) == LaunchItemNotification.Get()) {
        ZTString appId;
        uint32_t button = 0;
        ReadLaunchAppId(event, appId);
        ReadLaunchButtonKind(event, button);
        ZTString path;
        // The path is looked up again at the click, not taken from m_installed, so a sibling
        // removed since Attach leads to its page instead of a launch. Any other button kind goes
        // to the page directly.
        if (button == 0 && ProgramPathOf(appId, path)) {
            LaunchSibling(appId, path, 1, ZTString("quick"), ZTString("menu_quick"));
            return 1;
        }
        const std::pair<const char16_t*, const ZTIdentifier*> pages[] = {
            {u"velmora15", &MenuAreaPage10Command}, {u"brisel15", &MenuAreaPage11Command}, {u"ostrane15", &MenuAreaPage12Command}};
        auto view = ZTController::GetView();
        // The match is exact, letter case included, so these ids must stay spelled as Attach
        // passes them to AddLaunchRow. An id outside the table sends no command.
        for (const auto& [id, command] : pages)
            if (view && appId.GetView() == id) view->SendCommand(command->Get(), 0);
        return 1;
    }
    if (kind == FrameChangedEvent) {
        UpdateScrollBar();
        return 0;
    }
    if (kind != DrawEvent) return 0;
    ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    auto view = ZTController::GetView();
    if (!context || !view) return 0;
    const SRect& u = draw.GetUpdateRect();
    context->FillRect(u.left, u.top, u.right, u.bottom, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)),
                      ZTChannel(kShadeAlpha));
    // The shade fills just the update rectangle, but the bevel takes the full bounds, so its edges
    // stay on the column's border when only a part is redrawn.
    const SRect b = view->GetBounds();
    context->DrawBevel(b.left, b.top, b.right, b.bottom, 1, 0, draw.GetColor(9), ZTChannel(uint8_t(255)));
    return 0;
}

// A page without a menu entry gives the kind 1000, which is stored and passed on like the others;
// PageOfMenuKind has no page for it.
void RDMenuAreaController::MarkPage(int32_t page) {
    m_markedKind = MenuKindOfPage(page);
    SelectMenuEntryByNumber(m_menuView, int32_t(m_markedKind));
}

std::shared_ptr<RDMenuAreaModel> CreateMenuAreaModel() { return MadeModel<RDMenuAreaModel>(); }
std::shared_ptr<RDMenuAreaController> CreateMenuAreaController() { return MadeController<RDMenuAreaController>(); }

// A null controller, or one of another type, gives null.
std::shared_ptr<ZTView> GetMenuAreaMenuView(const std::shared_ptr<ZTController>& controller) {
    auto menu = std::dynamic_pointer_cast<RDMenuAreaController>(controller);
    return menu ? menu->GetMenuView() : nullptr;
}

void MarkMenuAreaPage(const std::shared_ptr<ZTController>& controller, int32_t page) {
    if (auto menu = std::dynamic_pointer_cast<RDMenuAreaController>(controller)) menu->MarkPage(page);
}

// The inverse of MenuKindOfPage, so the two must change together. Kinds 1 to 5 are pages 13 to 17
// and kinds 8 to 11 are pages 18 to 21: kind 8 gives 10 + 8 = 18. Kinds 6 and 7 have no page and
// give -1, as does everything outside the two ranges.
int32_t PageOfMenuKind(uint32_t kind) {
    if (kind >= 1 && kind <= 5) return int32_t(12 + kind);
    if (kind >= 8 && kind <= 11) return int32_t(10 + kind);
    return -1;
}

// Page 17 gives kind 5 and page 18 gives kind 8, skipping 6 and 7.
uint32_t MenuKindOfPage(int32_t page) {
    if (page >= 13 && page <= 17) return uint32_t(page - 12);
    if (page >= 18 && page <= 21) return uint32_t(page - 10);
    return 1000;
}

} // namespace Zantor::Rhodane
