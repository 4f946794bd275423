/*
 * Builds two rows of controls over the same area, one for a signed-out user and one for a
 * signed-in user, and shows one at a time. Attach reads the stored cloud numbers, builds both
 * rows, connects the handlers and ends with a Refresh, which settles the login state, fills the
 * signed-in row and lays it out. Button commands, link notifications and frame changes come back
 * to HandleEvent, which passes most requests on as events for others to carry out. Texts and
 * widths measured in Refresh stay in members, and FitRow reads them at the next layout.
 */
#include "hub/mainwindow/RDLoginArea.h"

#include <algorithm>
#include <cmath>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "hub/mainwindow/RDBadgeButtons.h"
#include "hub/mainwindow/RDCloudBarView.h"
#include "hub/materials/RDLocalPageExchange.h"
#include "hub/mainwindow/RDSoftwareRiskDialog.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDHubPictures.h"
#include "hub/services/RDLoginState.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDSoftwareRisks.h"
#include "hub/services/RDTextUtilities.h"
#include "hub/services/RDTimeoutNotice.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

ZTIdentifier SignInCommand;
ZTIdentifier UserMenuCommand;
ZTIdentifier OpenModalPageCommand;
ZTIdentifier GildoPointsCommand;
ZTIdentifier GoldPointsCommand;
ZTIdentifier SoftwareRiskCommand;
ZTIdentifier SignInRequestedEvent;
ZTIdentifier SignOutRequestedEvent;
ZTIdentifier OpenModalPageWindowEvent;
ZTIdentifier OpenServicePageEvent;
ZTIdentifier OpenPageLinkEvent;
ZTIdentifier SoftwareRiskAnswerEvent;
ZTIdentifier PageUrlKey;
ZTIdentifier PageLinkKey;
// Kept in a button's vault: MarkPage writes 1 or 0 on the two tabs, and DrawAreaButton takes its
// tab branch only for a button that carries the value, whatever the number is.
ZTIdentifier SelectedTabProperty;

// Declared by the main window's controller, which handles them.
extern ZTIdentifier HomePageCommand;
extern ZTIdentifier DocumentListCommand;
extern ZTIdentifier ContentListCommand;
extern ZTIdentifier LoginAreaPage6Command;

namespace {

// These four are matched by command against the entries of menu 0x100D6: RunUserMenu enables them
// there and then compares the chosen command with them.
const ZTIdentifier kMyPageCommand(nullptr, "loginquilmypage", 1);
const ZTIdentifier kUserInfoCommand(nullptr, "loginquiluserinfo", 1);
const ZTIdentifier kProfileEditCommand(nullptr, "loginquilprofileedit", 1);
const ZTIdentifier kLogoutCommand(nullptr, "loginlogout", 1);

constexpr uint32_t kRiskWidthId = 0x210008;
// The maker's notice page offered by the time-out notice.

int32_t S(int32_t v) { return ScaleX(v); }

// Without the hub's package (areas built alone) the switch reads as off.
bool SwitchOn() {
    try {
        return IsModuleSwitchOn();
    } catch (...) {
        return false;
    }
}
int32_t V(int32_t v) { return ScaleY(v); }

ZTString ModuleString(uint32_t id) { return GetHubModuleText(id); }

// Returns null when the resource cannot be loaded, so callers test the menu before using it. The
// reset in the handler drops anything that was set before the exception.
std::shared_ptr<ZTMenu> LoadMenu(uint32_t id) {
    std::shared_ptr<ZTMenu> menu;
    try {
        GetResourceMenu(menu, id, GetHubModule());
    } catch (...) {
        menu.reset();
    }
    return menu;
}

// The resource holds an unscaled width; it is scaled here, as is the fallback of 112. BuildRow and
// FitRow both take the width from here, so the first placement and later layouts agree.
int32_t RiskButtonWidth() {
    try {
        return S(GetModuleInteger(kRiskWidthId, GetHubModule()));
    } catch (...) {
        return S(112);
    }
}

// Without an interface font the width is 0, and a requested height is still written, also as 0.
int32_t TextWidth(const ZTString& text, int32_t* height = nullptr) {
    int32_t w = 0, h = 0;
    if (const auto font = FindInterfaceFont()) font->MeasureText(text, 0, w, h);
    if (height) *height = h;
    return w;
}

void Place(const std::shared_ptr<ZTView>& control, const std::shared_ptr<ZTView>& row, int32_t left, int32_t right,
           uint32_t resize) {
    const SRect r = row->GetBounds();
    // Centres a control 30 high in a strip 36 high: at a scale of 1 the offset is 18 - 15 = 3
    // below the row's top. The two heights are fixed here and do not follow the row's real height.
    const int32_t top = r.top + V(36) / 2 - V(30) / 2;
    control->SetFrame(SRect{left, top, right, top + V(30)});
    control->SetResizeFlags(resize);
    control->SetEnabled(true);
    control->SetVisible(true);
    row->AddSubview(control);
}

std::shared_ptr<ZTPushButton> MakeButton(const ZTString& title, uint32_t picture, uint32_t command, int32_t face,
                                         const ZTString& tip) {
    auto button = ZTPushButton::Create();
    button->SetTitle(title);
    // With picture 0 the piece stays empty, and DrawAreaButton then sees a width of 0 and draws
    // the title alone. The two tabs are made this way.
    ZTPiece piece;
    if (picture) GetHubPicture(piece, picture);
    button->SetPicture(piece);
    button->SetCommand(command);
    button->SetButtonStyle(face);
    if (tip.GetLength() != 0) button->SetToolTipText(tip);
    return button;
}

// A template because the plain menu buttons and the info menu button are different types that take
// the same setup. A null menu is skipped, so a failed LoadMenu leaves a button with its picture
// and tooltip but no menu set here.
template <class T>
void SetMenuButton(const std::shared_ptr<T>& button, uint32_t picture, const std::shared_ptr<ZTMenu>& menu,
                   uint32_t tip) {
    SetMenuButtonStyle(button, 2);
    ZTPiece piece;
    GetHubPicture(piece, picture);
    SetMenuButtonPicture(button, piece);
    if (menu) SetMenuButtonMenu(button, menu);
    button->SetToolTipText(ModuleString(tip));
    // Both the query and the execution of a menu entry go to the command dispatcher, so the
    // entry's state and its action are answered along the same route.
    button->GetEventSender().ConnectKind([](ZTEvent& e) { return uint32_t(DispatchCommandEvent(e)); },
                                         CommandQueryEvent);
    button->GetEventSender().ConnectKind([](ZTEvent& e) { return uint32_t(DispatchCommandEvent(e)); },
                                         CommandExecuteEvent);
}

// The signed-in user's thumbnail scaled into a square that fits the button, else the plain user picture.
ZTPiece UserPicture() {
    try {
        ZTString path;
        GetUserThumbnailPath(path);
        // An empty path, a missing file or a folder falls through to the plain picture, as do an
        // unreadable image, a failed copy and an exception further down.
        if (path.GetLength() != 0 && PathExists(path) && !IsFolder(path)) {
            const auto image = ReadImageFile(path, true, 33, true, 1, false, nullptr);
            if (image && image->GetWidth() > 0 && image->GetHeight() > 0) {
                // At a scale of 1 the side is 30 - 8 = 22, the button height used by Place less a
                // margin of 4 above and below.
                const int32_t side = ScaleY(30) - ScaleY(8);
                auto square = ZTVOffscreen::Create();
                square->InitLike(side, side, *image);
                if (ZTVOffscreen::StretchCopyTo(square, SRect{0, 0, side, side}, image, image->GetBounds(), 0) == 1)
                    return ZTPiece(square);
            }
        }
    } catch (...) {
    }
    ZTPiece piece;
    GetHubPicture(piece, 0xB000B);
    return piece;
}

// Menu 0x10010 followed by the entries of 0x10013, and 0x10004 without its entry 0x1002E.
std::shared_ptr<ZTMenu> FirstApplicationMenu() {
    auto menu = LoadMenu(0x10010);
    auto more = LoadMenu(0x10013);
    // The second menu is an optional addition: if it is missing or empty, the first is returned as
    // loaded, and if the first is missing the result is null.
    if (menu && more && more->GetCount() > 0) {
        // The framework's menus draw a line only for an item flagged as a separator; a bare item would be a
        // blank entry.
        if (menu->GetCount() > 0) menu->Append(ZTMenuItem::CreateSeparator());
        for (const auto& item : more->GetItems()) menu->Append(item);
    }
    return menu;
}

std::shared_ptr<ZTMenu> SecondApplicationMenu() {
    auto menu = LoadMenu(0x10004);
    int32_t index = 0;
    // Runs only when the entry was found, since index keeps its initial 0 otherwise and the
    // removal would hit the first entry.
    if (menu && menu->FindIndex(index, 0x1002E)) menu->RemoveAt(index);
    return menu;
}


} // namespace

// ---- view and model ----

std::shared_ptr<RDLoginAreaView> RDLoginAreaView::Create() {
    auto view = std::shared_ptr<RDLoginAreaView>(new RDLoginAreaView());
    // Completion takes the shared pointer, so it has to follow construction: inside the
    // constructor no shared owner exists yet. The model and the controller below are created in
    // the same two steps.
    ZTView::CompleteCreation(view);
    return view;
}

uint32_t RDLoginAreaView::Draw(ZTEvent& event) {
    ZTDrawEventParameter draw(event);
    if (const auto& context = draw.GetGraphicContext()) {
        const SRect b = GetBounds();
        // The fill comes before the base class draws, which would otherwise be painted over.
        // Colour 5 is also the background DrawAreaButton gives its ordinary buttons, so they blend
        // into the area.
        context->FillRect(b.left, b.top, b.right, b.bottom, draw.GetColor(5), ZTChannel(uint8_t(255)));
    }
    return ZTView::Draw(event);
}

std::shared_ptr<RDLoginAreaModel> CreateLoginAreaModel() {
    auto model = std::make_shared<RDLoginAreaModel>();
    ZTModel::CompleteCreation(model);
    return model;
}

std::shared_ptr<RDLoginAreaView> CreateLoginAreaView() { return RDLoginAreaView::Create(); }

std::shared_ptr<RDLoginAreaController> CreateLoginAreaController() {
    auto controller = std::make_shared<RDLoginAreaController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

// ---- building ----

RDLoginAreaController::RDLoginAreaController() = default;
RDLoginAreaController::~RDLoginAreaController() = default;

// The views may outlive the controller in a window's tree: their handlers hold it weakly.
std::function<uint32_t(ZTEvent&)> RDLoginAreaController::WeakHandler() {
    std::weak_ptr<ZTController> weak = GetSelf();
    // Once the controller is gone the handler answers 0, the same value HandleEvent gives for
    // events it does not handle.
    return [weak](ZTEvent& e) -> uint32_t {
        auto self = std::static_pointer_cast<RDLoginAreaController>(weak.lock());
        return self ? self->HandleEvent(e) : 0;
    };
}

std::shared_ptr<ZTView> RDLoginAreaController::CreateView() {
    // Only the two notifications are connected here. The rows and the command handlers are added
    // later by Attach, on the view it is given.
    auto view = CreateLoginAreaView();
    const auto handler = WeakHandler();
    view->ConnectSenderHandler(handler, OpenPageLinkEvent);
    view->ConnectSenderHandler(handler, CloudBarClickedNotification);
    return view;
}

void RDLoginAreaController::BuildRow(SLoginAreaRow& r, bool signedIn, const std::shared_ptr<ZTView>& area) {
    r.row = ZTView::Create();
    // Both rows take the full bounds of the area and so lie on top of each other; ShowRow decides
    // which of them is seen.
    r.row->SetFrame(area->GetBounds());
    r.row->SetResizeFlags(15);
    r.row->SetEnabled(true);
    area->AddSubview(r.row);
    const bool on = SwitchOn();
    const SRect b = r.row->GetBounds();
    // x is the right edge for the next control and moves left with each one. With an area 1000
    // wide at a scale of 1 it starts at 998: the first menu button takes 950 to 998, x becomes
    // 948, and the second takes 900 to 948.
    int32_t x = b.right - S(2);
    // Right-anchored controls from the row's right edge leftwards: width, then the gap before it.
    auto right = [&](const std::shared_ptr<ZTView>& control, int32_t width, int32_t gap) {
        Place(control, r.row, x - width, x, 6);
        x -= width + gap;
    };
    r.menuButton1 = ZTMenuButton::Create();
    SetMenuButton(r.menuButton1, 0xB000A, FirstApplicationMenu(), 0x190006);
    right(r.menuButton1, S(48), S(2));
    r.menuButton2 = ZTMenuButton::Create();
    SetMenuButton(r.menuButton2, 0xB0009, SecondApplicationMenu(), 0x190005);
    right(r.menuButton2, S(48), S(2));
    r.infoMenuButton = CreateInfoMenuButton();
    SetMenuButton(r.infoMenuButton, 0xB0008, LoadMenu(0x100D7), 0x190001);
    right(r.infoMenuButton, S(48), S(2));
    r.jobListButton = CreateInfoPushButton();
    {
        ZTPiece piece;
        GetHubPicture(piece, 0xB0007);
        r.jobListButton->SetPicture(piece);
        r.jobListButton->SetCommand(OpenModalPageCommand);
        r.jobListButton->SetButtonStyle(2);
        r.jobListButton->SetToolTipText(ModuleString(0x190004));
        SetInfoPushButtonBadgeStyle(r.jobListButton, 1);
        SetInfoPushButtonCount(r.jobListButton, 0);
    }
    right(r.jobListButton, S(48), S(14));
    // The sample texts only give the points and user buttons a plausible first width. Refresh
    // replaces the texts, measures the real ones and overwrites the width members.
    const int32_t pad = 8 * S(2);
    auto sampleWidth = [&](const char* sample, uint32_t picture) {
        ZTPiece piece;
        GetHubPicture(piece, picture);
        return TextWidth(ZTString(sample)) + pad + piece.GetWidth();
    };
    // The points buttons exist only in the signed-in row and only with the module switch on, so
    // later code tests them for null. They are placed from the right, which puts gold to the left
    // of gildo, the order FitRow lists them in.
    if (signedIn && on) {
        r.gildoButton = MakeButton(ZTString("100GP"), 0xB000D, GildoPointsCommand, 1, ZTString());
        m_gildoWidth = sampleWidth("100GP", 0xB000D);
        right(r.gildoButton, m_gildoWidth, S(2));
        r.goldButton = MakeButton(ZTString("100G"), 0xB000C, GoldPointsCommand, 1, ZTString());
        m_goldWidth = sampleWidth("100G", 0xB000C);
        right(r.goldButton, m_goldWidth, S(2));
    }
    if (on) {
        r.cloudBar = CreateCloudBarView();
        // Uses the numbers Attach has just read from the preferences, so they must be loaded
        // before the rows are built.
        SetCloudBarUsage(r.cloudBar, m_storedCapacity, m_storedUse);
        right(r.cloudBar, S(160), S(2));
    }
    if (!signedIn) {
        r.accountButton = MakeButton(ModuleString(0x190003), 0xB000B, SignInCommand, 1, ModuleString(0x190003));
        right(r.accountButton, S(112), S(2));
    } else {
        r.accountButton = MakeButton(ZTString("TEST"), 0xB000B, UserMenuCommand, 1, ZTString());
        m_userWidth = sampleWidth("TEST", 0xB000B);
        right(r.accountButton, m_userWidth, S(2));
    }
    r.riskButton = MakeButton(ModuleString(0x190007), 0xB000E, SoftwareRiskCommand, 1, ModuleString(0x190007));
    right(r.riskButton, RiskButtonWidth(), S(14));
    // The button starts hidden although the placement reserved room for it. FitRow leaves it out
    // while it is hidden, and ShowSoftwareRiskNotice reveals it.
    r.riskButton->SetVisible(false);
}

// Places the left-hand controls from the left edge rightwards. With the edge at 0 and a scale of
// 1, home takes 2 to 140, the document tab 154 to 234 and the content tab 236 to 316. Without the
// document tab the content tab inherits its wide gap of 14 and takes 154 to 234.
void RDLoginAreaController::BuildLeftControls(SLoginAreaRow& r) {
    const SRect b = r.row->GetBounds();
    r.homeButton = MakeButton(ZTString("QUILVANE"), 0xB000F, HomePageCommand, 2, ZTString());
    Place(r.homeButton, r.row, b.left + S(2), b.left + S(2) + S(138), 3);
    int32_t x = b.left + S(2) + S(138);
    if (SwitchOn()) {
        r.documentTab = MakeButton(ModuleString(0x190008), 0, DocumentListCommand, 1, ZTString());
        Place(r.documentTab, r.row, x + S(14), x + S(14) + S(80), 3);
        x += S(14) + S(80);
    }
    const int32_t gap = r.documentTab ? S(2) : S(14);
    r.contentTab = MakeButton(ModuleString(0x190009), 0, ContentListCommand, 1, ZTString());
    Place(r.contentTab, r.row, x + gap, x + gap + S(80), 3);
}

void RDLoginAreaController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    // Cleared first so that a store that cannot be opened leaves empty texts and not the numbers
    // of an earlier Attach. A value that cannot be read is cleared on its own and does not affect
    // the other.
    m_storedCapacity.Clear();
    m_storedUse.Clear();
    try {
        if (auto store = OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"))) {
            if (!store->GetValue(ZTString("Cloud"), ZTString("MaxCapacity"), ZTDBRecvVariant(&m_storedCapacity)))
                m_storedCapacity.Clear();
            if (!store->GetValue(ZTString("Cloud"), ZTString("UseCapacity"), ZTDBRecvVariant(&m_storedUse)))
                m_storedUse.Clear();
        }
    } catch (...) {
        m_storedCapacity.Clear();
        m_storedUse.Clear();
    }
    // The rows come before the connections below, because the drawing handlers are attached to
    // buttons that must already exist. Optional buttons that were not built are null and skipped
    // there.
    BuildRow(m_out, false, view);
    BuildRow(m_in, true, view);
    BuildLeftControls(m_out);
    BuildLeftControls(m_in);

    const auto handler = WeakHandler();
    for (const ZTIdentifier* command : {&SignInCommand, &UserMenuCommand, &GildoPointsCommand, &GoldPointsCommand,
                                        &SoftwareRiskCommand, &OpenModalPageCommand})
        view->ConnectCommandHandler(handler, command->Get());
    for (const SLoginAreaRow* r : {&m_out, &m_in})
        for (const std::shared_ptr<ZTPushButton>& button :
             {r->homeButton, r->documentTab, r->contentTab, r->accountButton, r->goldButton, r->gildoButton,
              r->riskButton})
            if (button) {
                // The handler is stored in the button's own event sender, so a shared pointer
                // captured here would form a cycle and keep the button alive. The raw pointer is
                // used only while that button is sending its draw event.
                ZTPushButton* raw = button.get();
                std::weak_ptr<ZTController> weak = GetSelf();
                button->GetEventSender().ConnectKind(
                    [weak, raw](ZTEvent& e) -> uint32_t {
                        auto self = std::static_pointer_cast<RDLoginAreaController>(weak.lock());
                        return self ? self->DrawAreaButton(e, *raw) : 0;
                    },
                    DrawEvent);
            }
    view->GetEventSender().ConnectKind(handler, FrameChangedEvent);
    // Comes last because it fills, measures and lays out the controls made above and picks the row
    // to show.
    Refresh(0);
}

// ---- layout and drawing ----

void RDLoginAreaController::FitRow(const SLoginAreaRow& r, bool signedIn) {
    // A layout can be asked for before the rows are built; the first and last buttons are needed
    // because their frames give the span to fill.
    if (!r.row || !r.homeButton || !r.menuButton1) return;
    // The slots are listed from left to right. The larger width and the gap of each repeat what
    // BuildRow and BuildLeftControls place, so a change to one has to be made in both; the smaller
    // width is how far the control may shrink.
    std::vector<AreaItemSlot> items;
    items.push_back({r.homeButton, S(40), S(138), 0, 1});
    if (r.documentTab) items.push_back({r.documentTab, S(48), S(80), S(14), 1});
    items.push_back({r.contentTab, S(48), S(80), r.documentTab ? S(2) : S(14), 1});
    // A hidden risk button takes no room, so showing it has to be followed by a new layout.
    if (r.riskButton && r.riskButton->IsVisible()) items.push_back({r.riskButton, S(30), RiskButtonWidth(), S(14), 0});
    if (!signedIn) {
        items.push_back({r.accountButton, S(30), S(112), S(2), 0});
        if (r.cloudBar) items.push_back({r.cloudBar, S(48), S(160), S(2), 0});
    } else {
        items.push_back({r.accountButton, S(30), m_userWidth, S(2), 0});
        if (r.cloudBar) items.push_back({r.cloudBar, S(48), S(160), S(2), 0});
        if (r.goldButton) items.push_back({r.goldButton, S(30), m_goldWidth, S(2), 0});
        if (r.gildoButton) items.push_back({r.gildoButton, S(30), m_gildoWidth, S(2), 0});
    }
    items.push_back({r.jobListButton, S(30), S(48), S(14), 0});
    items.push_back({r.infoMenuButton, S(30), S(48), S(2), 0});
    items.push_back({r.menuButton2, S(30), S(48), S(2), 0});
    items.push_back({r.menuButton1, S(30), S(48), S(2), 0});
    // The span runs from the home button's present left edge to the first menu button's present
    // right edge, both read from their frames and not from the row's bounds.
    FitItemWidths(items, r.homeButton->GetFrame().left, r.menuButton1->GetFrame().right);
}

void RDLoginAreaController::LayOut() {
    // The hidden row is fitted too, so ShowRow can switch rows without a layout of its own.
    FitRow(m_out, false);
    FitRow(m_in, true);
}

uint32_t RDLoginAreaController::DrawAreaButton(ZTEvent& event, ZTPushButton& button) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    const auto font = FindInterfaceFont();
    if (!context || !font) return 0;
    const SRect b = button.GetBounds();
    // One handler draws the buttons of both rows, so special buttons are recognised by address, in
    // either row. The risk button gets fixed colours in place of the theme's.
    const bool risk = &button == m_out.riskButton.get() || &button == m_in.riskButton.get();
    const ZTRGBColor background = risk ? ZTRGBColor(uint8_t(0xBF), uint8_t(0x4F), uint8_t(0x61)) : draw.GetColor(5);
    const ZTRGBColor foreground = risk ? ZTRGBColor(uint8_t(0xF8), uint8_t(0xFF), uint8_t(0xFF)) : draw.GetColor(6);
    uint32_t state = MakeButtonStateWord(button, draw.GetDrawFlags());
    const ZTChannel opaque(uint8_t(255));
    uint32_t selected = 0;
    if (button.GetVault().GetUIntValue(SelectedTabProperty, selected)) {
        // The tint over a tab is 96 of 255 when selected and 0 otherwise, and hovering replaces
        // either with 70. The hover bit is then taken out of the state, so DrawButton does not add
        // a hover look of its own under the tint.
        uint8_t alpha = selected == 1 ? 0x60 : 0;
        if (state & kButtonHover) {
            alpha = 0x46;
            state &= ~kButtonHover;
        }
        // The piece and the title are passed empty here and in the other branch, because both are
        // drawn further down with positions worked out there. The tint has to follow this call, or
        // the button's background would cover it.
        DrawButton(*context, b, ZTPiece(), ZTString(), button.GetButtonStyle(), state, background, draw.GetColor(15),
                   draw.GetColor(16), foreground, *font);
        context->FillRect(b.left, b.top, b.right, b.bottom, draw.GetColor(15), ZTChannel(alpha));
    } else {
        DrawButton(*context, b, ZTPiece(), ZTString(), button.GetButtonStyle(), state, background, draw.GetColor(15),
                   draw.GetColor(16), foreground, *font);
    }
    const ZTPiece& picture = button.GetPicture();
    const ZTString& title = button.GetTitle();
    const int32_t pw = picture.GetWidth(), ph = picture.GetHeight();
    const bool hasPicture = pw > 0 && ph > 0;
    int32_t tw = 0, th = 0;
    if (title.GetLength() != 0) font->MeasureText(title, 0, tw, th);
    // With a picture 16 wide and a title 40 wide at a scale of 1 the content is 16 + 6 + 40 = 62.
    // In a button 112 wide the picture starts at 25 and the title at 47; in one 30 wide the title
    // is dropped and the picture is centred at 7.
    const int32_t content = pw + (title.GetLength() != 0 ? S(6) + tw : 0);
    const int32_t width = b.right - b.left;
    const bool home = &button == m_out.homeButton.get() || &button == m_in.homeButton.get();
    int32_t pictureX = b.left, titleX = b.left;
    bool drawTitle = title.GetLength() != 0;
    if (home) {
        // The home button keeps its content at a fixed distance from the row's edge, not centred.
        // With its frame at 2 and a scale of 1 the picture starts at 10 - 2 = 8 and the title at
        // the picture's width + 15 - 2. This branch is tested first, so the title is not dropped
        // when the button gets narrow.
        const int32_t inRow = button.GetFrame().left;
        pictureX = std::max(0, S(10) + b.left - inRow);
        titleX = std::max(0, pw + int32_t(std::trunc(S(10) * 1.5)) + b.left - inRow);
    } else if (hasPicture && content > width) {
        pictureX = b.left + (width - pw) / 2;
        drawTitle = false;
    } else if (hasPicture) {
        pictureX = b.left + (width - content) / 2;
        titleX = pictureX + pw + S(6);
    }
    if (hasPicture)
        picture.Draw(*context, pictureX, b.top + (b.bottom - b.top - ph) / 2, 0, 0, pw, ph, 1, ZTRGBColor(),
                     ZTChannel(uint8_t(0)), opaque);
    if (drawTitle)
        context->DrawTextInRect(titleX, b.top, b.right, b.bottom, title, *font,
                                hasPicture ? kAlignMiddle | 1u : kAlignCenter | kAlignMiddle, 0, foreground, opaque);
    return 1;
}

// ---- state ----

void RDLoginAreaController::ShowRow(bool signedIn) {
    if (m_out.row) m_out.row->SetVisible(!signedIn);
    if (m_in.row) m_in.row->SetVisible(signedIn);
}

void RDLoginAreaController::Refresh(int32_t useStartupValues) {
    auto model = GetTypedModel();
    if (!model) return;
    ZTString token;
    // When this answers true, the signed-out row is shown without asking for a token or the
    // prefetched state. Otherwise a nonzero argument uses the prefetched values, and zero
    // refreshes the token.
    if (TakeFirstLoginRefresh()) {
        model->signedIn = 0;
    } else if (useStartupValues) {
        SPrefetchedLoginState summary;
        model->signedIn = GetPrefetchedLoginState(summary) && summary.signedIn ? 1 : 0;
    } else {
        // The refreshed token is reused below for the balances and the cloud usage. On the startup
        // path it stays empty, and the values come from the prefetched summary.
        GetAuthToken(token);
        model->signedIn = RefreshAuthToken(token) ? 1 : 0;
    }
    if (!model->signedIn) {
        ShowRow(false);
        return;
    }
    ZTString gildo, gold, handle;
    // The texts start from what the buttons show now, so a value that the calls below leave
    // unwritten keeps its present text.
    if (m_in.gildoButton) gildo = m_in.gildoButton->GetTitle();
    if (m_in.goldButton) gold = m_in.goldButton->GetTitle();
    if (m_in.accountButton) handle = m_in.accountButton->GetTitle();
    if (useStartupValues) {
        SPrefetchedLoginState summary;
        GetPrefetchedLoginState(summary);
        handle = summary.handle;
        gold = summary.firstPoints;
        gildo = summary.secondPoints;
    } else {
        ZTString userId, accountId;
        GetSignedInUser(handle, userId, accountId);
        // With the switch off there are no points buttons and no request is made. A failed request
        // counts as not signed in: the row and the model are both set back, so they stay in step.
        if (SwitchOn() && !RequestPointBalances(gold, gildo, token)) {
            ShowRow(false);
            model->signedIn = 0;
            return;
        }
    }
    const int32_t w = S(26);
    auto fill = [&](const std::shared_ptr<ZTPushButton>& button, const ZTString& text, const char* tipFormat,
                    int32_t& width, int32_t& height) {
        // The width goes into the caller's member and takes effect at the LayOut below. A text 40
        // wide with a picture 16 wide gives 40 + 26 + 16 = 82 at a scale of 1.
        if (!button) return;
        width = TextWidth(text, &height) + w + button->GetPicture().GetWidth();
        button->SetTitle(text);
        ZTString tip;
        ZTString::Format(tip, ZTString(tipFormat), text);
        button->SetToolTipText(tip);
    };
    if (SwitchOn()) {
        fill(m_in.gildoButton, gildo, "GILDO [%s]", m_gildoWidth, m_gildoTextHeight);
        fill(m_in.goldButton, gold, "GOLD [%s]", m_goldWidth, m_goldTextHeight);
    }
    if (m_in.accountButton) {
        // The picture is fetched anew on each signed-in refresh, and its own width goes into the
        // button's width, since a thumbnail and the plain picture may differ in size.
        const ZTPiece piece = UserPicture();
        m_in.accountButton->SetPicture(piece);
        m_userWidth = TextWidth(handle, &m_userTextHeight) + w + piece.GetWidth();
        m_in.accountButton->SetTitle(handle);
        ZTString tip = ModuleString(0x190003);
        tip.Append(ZTString(" ["));
        tip.Append(handle);
        tip.Append(ZTString("]"));
        m_in.accountButton->SetToolTipText(tip);
    }
    if (useStartupValues) ShowStartupCloudUsage();
    else UpdateCloudUsage(token);
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        // A configuration that cannot be loaded reads as cloud sync off, and the refresh goes on.
        config.reset();
    }
    SetCloudSyncShown(config ? int32_t(config->useCloudSync) : 0);
    // The layout comes after the texts and widths are set and before the row is shown, so the row
    // appears in its final arrangement.
    LayOut();
    ShowRow(true);
}

namespace {

// Writes the same section and keys that Attach reads, so the next start can show these numbers
// before fresh ones arrive. A failure is ignored, as the bars do not depend on the stored copy
// while running.
void StoreCloudUsage(const ZTString& capacity, const ZTString& use) {
    try {
        if (auto store = OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"))) {
            store->SetValue(ZTString("Cloud"), ZTString("MaxCapacity"), ZTDBVariant(capacity));
            store->SetValue(ZTString("Cloud"), ZTString("UseCapacity"), ZTDBVariant(use));
        }
    } catch (...) {
    }
}

} // namespace

void RDLoginAreaController::UpdateCloudUsage(const ZTString& given) {
    ZTString token = given;
    // An empty token means the caller has none, so one is fetched and refreshed here; if that
    // fails, the bars and the store stay untouched.
    if (token.GetLength() == 0) {
        GetAuthToken(token);
        if (!RefreshAuthToken(token)) return;
    }
    ZTString capacity, use;
    if (SwitchOn()) {
        // A failed fetch leaves the previous numbers in the bars and in the store.
        if (FetchStorageUsage(capacity, use, token) != 1) return;
        for (const SLoginAreaRow* r : {&m_out, &m_in})
            if (r->cloudBar) {
                SetCloudBarUsage(r->cloudBar, capacity, use);
                r->cloudBar->Invalidate();
            }
    }
    StoreCloudUsage(capacity, use);
}

void RDLoginAreaController::ShowStartupCloudUsage() {
    SPrefetchedLoginState summary;
    GetPrefetchedLoginState(summary);
    // The prefetched numbers need no token or fetch. They are stored as well, just as
    // UpdateCloudUsage does with fetched ones.
    StoreCloudUsage(summary.capacity, summary.use);
    for (const SLoginAreaRow* r : {&m_out, &m_in})
        if (r->cloudBar) {
            SetCloudBarUsage(r->cloudBar, summary.capacity, summary.use);
            r->cloudBar->Invalidate();
        }
}

void RDLoginAreaController::SetCloudSyncShown(int32_t flag) {
    // Only the signed-in row's bar shows the sync state. When the kind is already the wanted one
    // the redraw is spared.
    if (!m_in.cloudBar || GetCloudBarIconKind(m_in.cloudBar) == flag) return;
    SetCloudBarIconKind(m_in.cloudBar, flag);
    m_in.cloudBar->Invalidate();
}

void RDLoginAreaController::SetJobCount(int32_t count) {
    m_jobCount = count;
    ShowBadges();
}

void RDLoginAreaController::AddNewItemCounts(int32_t first, int32_t second) {
    // The qualifier is needed: this method hides the free function of the same name, and a plain
    // call would call itself without end.
    Rhodane::AddNewItemCounts(first, second);
    if (first != 0 || second != 0) ShowBadges();
}

void RDLoginAreaController::ShowBadges() {
    // Both rows get the count, so the badge is right whichever row a later login change brings up.
    for (const SLoginAreaRow* r : {&m_out, &m_in}) SetInfoPushButtonCount(r->jobListButton, m_jobCount);
}

void RDLoginAreaController::ShowNotificationMarks() {
    int32_t first = 0, second = 0;
    GetNotificationState(first, second);
    const int32_t mark = (first != 0 || second != 0) ? 1 : 0;
    for (const SLoginAreaRow* r : {&m_out, &m_in}) SetInfoMenuButtonMark(r->infoMenuButton, mark);
    const SLoginAreaRow& visible = (m_out.row && m_out.row->IsVisible()) ? m_out : m_in;
    const auto menu = visible.infoMenuButton ? GetMenuButtonMenu(visible.infoMenuButton) : nullptr;
    if (!menu) return;
    auto caption = [&](uint32_t item, uint32_t text, int32_t value) {
        if (auto entry = menu->FindItemById(item)) {
            // The caption is built anew from the resource text each time, so the star disappears
            // when the value returns to 0 and does not pile up over repeated calls.
            ZTString s = ModuleString(text);
            if (value != 0) s.Append(ZTString(" *"));
            entry->SetCaption(s);
        }
    };
    caption(0x10072, 0x10073, first);
    caption(0x10074, 0x10075, second);
}

void RDLoginAreaController::MarkPage(int32_t page) {
    auto mark = [](const std::shared_ptr<ZTPushButton>& tab, bool on) {
        if (!tab) return;
        // Writes 0 for an unselected tab and does not remove the value, so DrawAreaButton keeps
        // treating it as a tab. Page 4 selects the document tab and page 5 the content tab; any
        // other page clears both.
        tab->GetVault().SetUIntValue(SelectedTabProperty, on ? 1u : 0u);
        tab->Invalidate();
    };
    for (const SLoginAreaRow* r : {&m_out, &m_in}) {
        mark(r->documentTab, page == 4);
        mark(r->contentTab, page == 5);
    }
}

void RDLoginAreaController::ShowSoftwareRiskNotice(const ZTString& text) {
    // The buttons are made visible before LayOut, since FitRow counts the risk button only while
    // it is visible. The text is kept because RunSoftwareRiskCheck sends its answer event only
    // when it is not empty.
    for (const SLoginAreaRow* r : {&m_out, &m_in})
        if (r->riskButton) r->riskButton->SetVisible(true);
    m_riskInformation = text;
    if (m_out.riskButton || m_in.riskButton) LayOut();
}

// ---- events ----

uint32_t RDLoginAreaController::HandleEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    auto ours = [](uint32_t command) {
        for (const ZTIdentifier* id : {&SignInCommand, &UserMenuCommand, &OpenModalPageCommand, &GildoPointsCommand,
                                       &GoldPointsCommand, &SoftwareRiskCommand})
            if (*id == command) return true;
        return false;
    };
    if (kind == CommandQueryEvent) {
        ZTCommandEventParameter query(event);
        // Commands outside the area's six get 0, which leaves them unanswered here; the six are
        // enabled in either login state.
        if (!ours(query.GetCommand())) return 0;
        query.SetEnabled(1);
        // The parameter object was filled from the event, so the enabled state has to be written
        // back for the sender to see it.
        query.WriteTo(event);
        return 1;
    }
    if (kind == CommandExecuteEvent) {
        const uint32_t command = ZTCommandEventParameter(event).GetCommand();
        if (SignInCommand == command) {
            // Offline a sign-in could only fail without a word: the notice says why instead.
            if (IsOffline()) {
                OfferServiceNotice();
                return 1;
            }
            ZTEvent request(SignInRequestedEvent);
            SendEvent(request);
            return 1;
        }
        if (UserMenuCommand == command) {
            if (!GetView() || !m_in.accountButton) return 1;
            RunUserMenu();
            return 0;
        }
        if (OpenModalPageCommand == command) {
            ZTEvent request(OpenModalPageWindowEvent);
            SendEvent(request);
            return 1;
        }
        if (GildoPointsCommand == command || GoldPointsCommand == command) {
            OpenWebPage(ModuleString(GildoPointsCommand == command ? 0x220025 : 0x220026));
            return 1;
        }
        if (SoftwareRiskCommand == command) {
            RunSoftwareRiskCheck();
            return 1;
        }
        return 0;
    }
    if (kind == ControlNotificationEvent) {
        const uint64_t sender = GetSenderId(event);
        if (sender == OpenPageLinkEvent.Get()) {
            ZTString address;
            // A notification without a link is still passed on, with an empty address. A new event
            // is made because the incoming one is of the general notification kind, while
            // listeners wait for the link event.
            if (!event.GetParameters().GetStringValue(PageLinkKey, address)) address.Clear();
            ZTEvent link(OpenPageLinkEvent);
            link.GetParameters().SetValue(PageLinkKey, address);
            PostEvent(link);
            return 1;
        }
        if (sender == CloudBarClickedNotification.Get()) {
            if (auto view = GetView()) view->SendSimpleCommand(LoginAreaPage6Command);
            return 0;
        }
        return 0;
    }
    if (kind == FrameChangedEvent) {
        // Covers size changes of the area: both rows are fitted again to the new width.
        LayOut();
        return 0;
    }
    return 0;
}

void RDLoginAreaController::RunUserMenu() {
    auto view = GetView();
    auto menu = LoadMenu(0x100D6);
    if (!view || !menu) return;
    for (const ZTIdentifier* id : {&kMyPageCommand, &kUserInfoCommand, &kProfileEditCommand, &kLogoutCommand})
        if (auto item = menu->FindItemByCommand(id->Get())) item->SetEnabled(1);
    // The frame is in the coordinates of the row, so the row converts the point. The menu opens at
    // the button's lower left corner; without a parent the position stays at 0, 0.
    const SRect f = m_in.accountButton->GetFrame();
    SPoint corner{f.left, f.bottom}, screen{0, 0};
    if (auto row = m_in.accountButton->GetParent()) row->ConvertPointToScreen(screen, corner);
    uint32_t chosen = 0;
    // Closing the menu without a choice ends here, and nothing is sent.
    if (!ShowContextMenu(chosen, menu, view, screen) || chosen == 0) return;
    if (kMyPageCommand == chosen) {
        OpenWebPage(ModuleString(0x220024));
    } else if (kUserInfoCommand == chosen) {
        ZTString locale, address;
        GetUILocale(locale);
        // The resource text is a pattern with a place for the interface locale, so the page opens
        // in the user's language.
        ZTString::Format(address, ModuleString(0x220001), locale);
        OpenWebPage(address);
        // Reads the login state, handle and balances again after the account page has been opened.
        Refresh(0);
    } else if (kProfileEditCommand == chosen) {
        ZTString address;
        BuildServiceUrl(address, 0x220022);
        ZTEvent open(OpenServicePageEvent);
        open.GetParameters().SetValue(PageUrlKey, address);
        SendEvent(open);
    } else if (kLogoutCommand == chosen) {
        ZTEvent request(SignOutRequestedEvent);
        SendEvent(request);
    }
}

void RDLoginAreaController::OfferServiceNotice() {
    // The qualifier picks the free function; unqualified, the name would mean this method and
    // recurse.
    if (Rhodane::OfferServiceNotice()) return;
    // Without a desktop browser the information area shows the notice page (or, offline, why it cannot).
    ZTEvent open(OpenServicePageEvent);
    open.GetParameters().SetValue(PageUrlKey, ZTString(kServiceNoticePage));
    SendEvent(open);
}

void RDLoginAreaController::RunSoftwareRiskCheck() {
    // Being offline does not end the check: the notice is offered first and the search for risks
    // still runs.
    if (IsOffline()) OfferServiceNotice();
    SSoftwareRiskList risks;
    try {
        FindHubSoftwareRisks(risks, ZTString("quilvane15"));
    } catch (const ZTException&) {
        // A list left half filled by the exception is dropped, so no dialog appears for an
        // incomplete search. Other exception types are not caught here.
        risks.clear();
    }
    for (const auto& risk : risks)
        if (risk && risk->riskLevel != 0) ShowSoftwareRiskDialog(*risk);
    if (m_riskInformation.GetLength() != 0) {
        ZTEvent answer(SoftwareRiskAnswerEvent);
        SendEvent(answer);
    }
}

} // namespace Zantor::Rhodane
