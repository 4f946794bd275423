#include "hub/mainwindow/RDLaunchView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDHubPictures.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

ZTIdentifier LaunchItemNotification;
ZTIdentifier LaunchAppIdKey;
ZTIdentifier LaunchButtonKindKey;

namespace {

constexpr uint32_t kSideIcon = 0x8000E;
constexpr uint32_t kTooltipText = 0x180002;
constexpr uint32_t kNoticeBadge = 0x60008;

// The siblings in the order their identifiers are looked for, with their main buttons' icons.
const std::pair<const char16_t*, uint32_t> kSiblings[] = {
    {u"velmora15", 0x8000F}, {u"brisel15", 0x80010}, {u"ostrane15", 0x80011}, {u"gulvane15", 0x80012}};

uint32_t MainIconOf(const ZTString& appId) {
    for (const auto& [id, icon] : kSiblings)
        if (appId.GetView().find(id) != std::u16string_view::npos) return icon;
    return 0;
}

int32_t RowHeight() { return ScaleY(44); }

// The hub-wide notice flag of the first sibling whose identifier occurs in appId; 0 for none.
int32_t SiblingNoticeOf(const ZTString& appId) {
    int32_t flags[4] = {0, 0, 0, 0};
    GetSiblingNoticeFlags(flags[0], flags[1], flags[2], flags[3]);
    for (size_t i = 0; i < std::size(kSiblings); ++i)
        if (appId.GetView().find(kSiblings[i].first) != std::u16string_view::npos) return flags[i];
    return 0;
}

std::shared_ptr<ZTPushButton> MakeButton(const ZTString& appId, uint32_t kind, uint32_t icon) {
    auto button = ZTPushButton::Create();
    button->SetVisible(true);
    button->SetEnabled(true);
    SetLaunchAppId(button, appId);
    SetLaunchButtonKind(button, kind);
    if (icon != 0) {
        ZTPiece picture;
        GetHubPicture(picture, icon);
        if (picture.GetWidth() > 0) SetPushButtonPicture(button, picture);
    }
    return button;
}

void PlaceAtPreferredSize(ZTView& view) {
    SSize size{0, 0};
    view.GetPreferredSize(size);
    view.SetFrame(SRect{0, 0, size.width, size.height});
}

ZTPiece IconOf(const std::shared_ptr<ZTView>& button) {
    ZTPiece picture;
    if (auto push = std::dynamic_pointer_cast<ZTPushButton>(button)) picture = push->GetPicture();
    return picture;
}

void DrawPiece(ZTGraphicContext& context, const ZTPiece& piece, int32_t x, int32_t y) {
    piece.Draw(context, x, y, 0, 0, piece.GetWidth(), piece.GetHeight(), 1, ZTRGBColor(), ZTChannel(uint8_t(0)),
               ZTChannel(uint8_t(255)));
}

// The hover and press tint shared by both kinds of button; false when nothing can be drawn.
bool DrawTint(const std::shared_ptr<ZTView>& button, const ZTDrawEventParameter& draw) {
    const auto& context = draw.GetGraphicContext();
    if (!context) return false;
    const SRect r = button->GetBounds();
    const SButtonPressState state = GetButtonPressState(button);
    if (state.hover || state.pressed)
        context->FillRect(r.left, r.top, r.right, r.bottom, draw.GetColor(15),
                          ZTChannel(uint8_t(state.pressed ? 128 : 80)));
    return true;
}

} // namespace

RDLaunchView::RDLaunchView() = default;

RDLaunchView::~RDLaunchView() = default;

void RDLaunchView::OnCreated() {
    ZTView::OnCreated();
    BuildContainer();
}

void RDLaunchView::BuildContainer() {
    auto container = ZTView::Create();
    container->SetVisible(true);
    container->SetEnabled(true);
    container->SetResizeFlags(15);
    container->SetFrame(GetBounds());
    AddSubview(container);
    m_container = container;
}

void RDLaunchView::AddRow(bool addSide, const ZTString& appId, const ZTString& caption, bool showTooltip) {
    auto container = m_container.lock();
    const auto self = std::static_pointer_cast<RDLaunchView>(GetSelf());
    const std::weak_ptr<RDLaunchView> weak = self;
    SRow row;
    auto main = MakeButton(appId, 0, MainIconOf(appId));
    main->SetTitle(caption);
    if (showTooltip) {
        try {
            ZTString tip;
            GetResourceString(tip, kTooltipText, GetHubModule());
            main->SetToolTipText(tip);
        } catch (const ZTException&) {
        }
    }
    PlaceAtPreferredSize(*main);
    if (container) container->AddSubview(main);
    const std::weak_ptr<ZTView> mainWeak = main;
    const auto onMain = [weak, mainWeak](ZTEvent& e) -> uint32_t {
        auto view = weak.lock();
        auto button = mainWeak.lock();
        return view && button ? view->HandleMainButtonEvent(e, button) : 0;
    };
    m_connections.Add(main->ConnectSenderHandler(onMain, kNotifyPushButtonClicked));
    m_connections.Add(main->GetEventSender().ConnectKind(onMain, DrawEvent));
    row.main = main;
    if (addSide) {
        auto side = MakeButton(appId, 1, kSideIcon);
        PlaceAtPreferredSize(*side);
        if (container) container->AddSubview(side);
        const std::weak_ptr<ZTView> sideWeak = side;
        const auto onSide = [weak, sideWeak](ZTEvent& e) -> uint32_t {
            auto view = weak.lock();
            auto button = sideWeak.lock();
            return view && button ? view->HandleNoticeButtonEvent(e, button) : 0;
        };
        m_connections.Add(side->ConnectSenderHandler(onSide, kNotifyPushButtonClicked));
        m_connections.Add(side->GetEventSender().ConnectKind(onSide, DrawEvent));
        row.side = side;
    }
    m_rows.push_back(row);
    LayoutRows();
}

void RDLaunchView::LayoutRows() {
    auto container = m_container.lock();
    if (!container) return;
    const SRect c = container->GetBounds();
    int32_t y = c.top;
    for (const SRow& row : m_rows) {
        int32_t right = c.right;
        if (auto side = row.side.lock()) {
            side->SetFrame(SRect{c.right - ScaleX(44), y, c.right, y + RowHeight()});
            right = c.right - ScaleX(44);
        }
        if (auto main = row.main.lock()) main->SetFrame(SRect{c.left, y, right, y + RowHeight()});
        y += RowHeight();
    }
}

int32_t RDLaunchView::GetPreferredHeight() const { return int32_t(m_rows.size()) * RowHeight(); }

void RDLaunchView::NotifyFrameChanged() {
    ZTView::NotifyFrameChanged();
    LayoutRows();
}

uint32_t RDLaunchView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    if (!draw.GetGraphicContext()) return 0;
    return ZTView::Draw(event);
}

uint32_t RDLaunchView::HandleClick(const std::shared_ptr<ZTView>& button) {
    ZTString appId;
    uint32_t kind = 0;
    GetLaunchAppId(button, appId);
    GetLaunchButtonKind(button, kind);
    ZTEvent notice;
    notice.GetParameters().SetStringValue(LaunchAppIdKey, appId);
    SetLaunchButtonKindParameter(notice, kind);
    NotifyWith(LaunchItemNotification, notice);
    return 1;
}

uint32_t RDLaunchView::HandleMainButtonEvent(ZTEvent& event, const std::shared_ptr<ZTView>& button) {
    if (event.GetKind() == ControlNotificationEvent) return HandleClick(button);
    if (event.GetKind() != DrawEvent) return 0;
    const ZTDrawEventParameter draw(event);
    std::shared_ptr<ZTFont> font;
    try {
        font = GetFont(FontIdInterface);
    } catch (const ZTException&) {
    }
    if (!font || !DrawTint(button, draw)) return 0;
    auto& context = *draw.GetGraphicContext();
    const SRect r = button->GetBounds();
    const ZTPiece icon = IconOf(button);
    if (icon.GetWidth() > 0) DrawPiece(context, icon, r.left + ScaleX(10), r.top + (r.bottom - r.top - icon.GetHeight()) / 2);
    ZTString title;
    GetPushButtonTitle(button, title);
    const int32_t left = r.left + icon.GetWidth() + int32_t(std::floor(1.5 * ScaleX(10)));
    context.DrawTextInRect(left, r.top, r.right, r.bottom, title, *font, kAlignMiddle | 1u, 1,
                           ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), ZTChannel(uint8_t(255)));
    return 1;
}

uint32_t RDLaunchView::HandleNoticeButtonEvent(ZTEvent& event, const std::shared_ptr<ZTView>& button) {
    if (event.GetKind() == ControlNotificationEvent) return HandleClick(button);
    if (event.GetKind() != DrawEvent) return 0;
    const ZTDrawEventParameter draw(event);
    if (!DrawTint(button, draw)) return 0;
    auto& context = *draw.GetGraphicContext();
    const SRect r = button->GetBounds();
    // Each picture centred across the button and in the row's height from its top.
    const auto centred = [&](const ZTPiece& piece) {
        if (piece.GetWidth() > 0)
            DrawPiece(context, piece, r.left + (r.right - r.left - piece.GetWidth()) / 2,
                      r.top + (RowHeight() - piece.GetHeight()) / 2);
    };
    ZTString appId;
    GetLaunchAppId(button, appId);
    const int32_t notice = std::min(SiblingNoticeOf(appId), 9);
    if (notice > 0) {
        ZTPiece badge, digit;
        GetHubPicture(badge, kNoticeBadge);
        GetDigitPicture(digit, notice);
        centred(badge);
        centred(digit);
    } else {
        centred(IconOf(button));
    }
    return 1;
}

std::shared_ptr<ZTView> CreateLaunchView() {
    auto view = std::make_shared<RDLaunchView>();
    ZTView::CompleteCreation(view);
    return view;
}

bool AddLaunchRow(const std::shared_ptr<ZTView>& launchView, bool addSide, const ZTString& appId,
                  const ZTString& caption, bool showTooltip) {
    auto view = std::dynamic_pointer_cast<RDLaunchView>(launchView);
    if (!view) return false;
    view->AddRow(addSide, appId, caption, showTooltip);
    return true;
}

int32_t GetLaunchViewPreferredHeight(const std::shared_ptr<ZTView>& launchView) {
    auto view = std::dynamic_pointer_cast<RDLaunchView>(launchView);
    return view ? view->GetPreferredHeight() : 0;
}

bool ReadLaunchAppId(const ZTEvent& event, ZTString& out) {
    if (event.GetParameters().GetStringValue(LaunchAppIdKey, out)) return true;
    out = ZTString();
    return false;
}

bool ReadLaunchButtonKind(const ZTEvent& event, uint32_t& out) {
    if (event.GetParameters().GetUIntValue(LaunchButtonKindKey, out)) return true;
    out = 0;
    return false;
}

void SetLaunchButtonKindParameter(ZTEvent& event, uint32_t kind) {
    event.GetParameters().SetUnsignedValue(LaunchButtonKindKey, kind);
}

void SetLaunchAppId(const std::shared_ptr<ZTView>& button, const ZTString& appId) {
    SetViewString(button, LaunchAppIdKey, appId);
}

void SetLaunchButtonKind(const std::shared_ptr<ZTView>& button, uint32_t kind) {
    SetViewUIntValue(button, LaunchButtonKindKey, kind);
}

bool GetLaunchAppId(const std::shared_ptr<ZTView>& button, ZTString& out) {
    if (GetViewString(button, LaunchAppIdKey, out)) return true;
    out = ZTString();
    return false;
}

bool GetLaunchButtonKind(const std::shared_ptr<ZTView>& button, uint32_t& out) {
    if (GetViewUInt(button, LaunchButtonKindKey, out)) return true;
    out = 0;
    return false;
}

} // namespace Zantor::Rhodane
