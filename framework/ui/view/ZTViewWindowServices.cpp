// What a view asks of its window through the root view: hosted board windows, the caption area, the
// input method, window queries and the change of display scale.
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier BoardMessageEvent;
ZTIdentifier BoardRequestTextKey;
ZTIdentifier BoardAnswerTextKey;

namespace {

constexpr SRect kOutsideClient{-1, -1, 0, 0};

bool ReadText(const ZTEvent& event, uint32_t key, ZTString& out) {
    if (event.GetParameters().GetStringValue(key, out)) return true;
    out = ZTString();
    return false;
}

} // namespace

void SetBoardRequestText(ZTEvent& event, const ZTString& text) {
    event.GetParameters().SetStringValue(BoardRequestTextKey, text);
}
bool GetBoardRequestText(const ZTEvent& event, ZTString& out) { return ReadText(event, BoardRequestTextKey, out); }
void SetBoardAnswerText(ZTEvent& event, const ZTString& text) {
    event.GetParameters().SetStringValue(BoardAnswerTextKey, text);
}
bool GetBoardAnswerText(const ZTEvent& event, ZTString& out) { return ReadText(event, BoardAnswerTextKey, out); }

// ---- Board windows ----

SRect ZTView::BoardFrameRect() {
    SRect visible;
    GetVisibleRect(visible);
    if (visible.IsEmpty()) return kOutsideClient;
    SRect window;
    ConvertRectToWindow(window, visible);
    return window;
}

void ZTView::SetBoardKind(int32_t kind) {
    if (kind == m_boardKind && m_boardId == 0) return;
    m_boardKind = kind;
    m_boardId = 0;
    auto root = GetRootView();
    if (!root || !m_attached) return;
    if (HostsBoard())
        AttachBoardWindow(root);
    else
        DetachBoardWindow(root);
}

void ZTView::SetBoardId(int32_t id) {
    if (m_boardKind == 1 && id == m_boardId) return;
    m_boardId = id;
    m_boardKind = 1;
    auto root = GetRootView();
    if (!root || !m_attached) return;
    if (id != 0)
        AttachBoardWindow(root);
    else
        DetachBoardWindow(root);
}

void ZTView::AttachBoardWindow(const std::shared_ptr<ZTView>& root) {
    if (!root) return;
    if (!m_boardWindow) m_boardWindow = root->CreateBoard(m_boardId);
    if (!m_boardWindow) return;
    root->SetBoardFrame(m_boardWindow, BoardFrameRect());
    root->ShowBoard(m_boardWindow, IsEffectivelyVisible());
    root->EnableBoard(m_boardWindow, IsEffectivelyEnabled());
}

void ZTView::DetachBoardWindow(const std::shared_ptr<ZTView>& root) {
    if (!root || !m_boardWindow) return;
    root->DestroyBoard(m_boardWindow);
    m_boardWindow = nullptr;
}

void ZTView::PlaceChildBoardWindows(const std::shared_ptr<ZTView>& root) {
    if (!root) return;
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (!child) continue;
        if (child->m_boardWindow) {
            SRect placed = child->m_frame;
            if (child->ClipToParentVisible(placed))
                ConvertRectToWindow(placed, placed);
            else
                placed = kOutsideClient;
            root->SetBoardFrame(child->m_boardWindow, placed);
        }
        child->PlaceChildBoardWindows(root);
    }
}

void ZTView::UpdateBoardWindowVisibility() {
    if (m_boardWindow) {
        if (auto root = GetRootView()) {
            root->ShowBoard(m_boardWindow, IsEffectivelyVisible());
            root->SetBoardFrame(m_boardWindow, BoardFrameRect());
        }
    }
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child) child->UpdateBoardWindowVisibility();
    }
}

void ZTView::UpdateBoardWindowEnabled() {
    if (m_boardWindow) {
        if (auto root = GetRootView()) root->EnableBoard(m_boardWindow, IsEffectivelyEnabled());
    }
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child) child->UpdateBoardWindowEnabled();
    }
}

int32_t ZTView::SendBoardCommand(ZTString& answer, const ZTString& command) {
    if (!m_boardWindow || m_boardId == 0 || !m_attached) return 0;
    auto root = GetRootView();
    return root ? root->TellBoard(m_boardWindow, m_boardId, answer, command) : 0;
}

// ---- Caption area ----

void ZTView::SetCaptionArea(const SRect& area, const std::vector<SRect>& excluded) {
    m_pendingCaption = area;
    m_pendingCaptionExcluded = std::make_shared<std::vector<SRect>>(excluded);
    if (!m_attached) return;
    SRect windowArea;
    ConvertRectToWindow(windowArea, area);
    auto windowExcluded = std::make_shared<std::vector<SRect>>();
    windowExcluded->reserve(excluded.size());
    for (const SRect& r : excluded) {
        SRect converted;
        ConvertRectToWindow(converted, r);
        windowExcluded->push_back(converted);
    }
    if (auto root = GetRootView()) {
        root->SetWindowCaptionArea(windowArea, windowExcluded);
        m_pendingCaption = SRect{0, 0, 0, 0};
        m_pendingCaptionExcluded.reset();
    }
}

// ---- Input method and window queries ----

void ZTView::NotifyTextInputBegin() {
    if (auto root = GetRootView()) root->BeginTextInput(this);
}

void ZTView::NotifyTextInputEnd() {
    if (auto root = GetRootView()) root->EndTextInput(this);
}

void ZTView::OpenInputMethod() {
    if (auto root = GetRootView()) root->SetInputMethodOpen(1);
}

void ZTView::CloseInputMethod() {
    if (auto root = GetRootView()) root->SetInputMethodOpen(0);
}

void ZTView::RequestInputMethodMode(uint32_t mode) {
    if (auto root = GetRootView()) root->SetInputMethodMode(mode);
}

void ZTView::RequestInputMethodConversion(int32_t kind) {
    if (auto root = GetRootView()) root->SetInputMethodConversion(kind);
}

double ZTView::GetScaleFactor() {
    auto root = GetRootView();
    return root ? root->GetWindowScaleFactor() : 1.0;
}

bool ZTView::IsKeyPressed(int32_t keyCode) {
    auto root = GetRootView();
    return root ? (root->IsKeyDown(keyCode) & 1) != 0 : false;
}

uint32_t ZTView::HandleBackingPropertyChange(ZTEvent& event) {
    if (event.GetKind() != BackingPropertyChangedEvent) return 0;
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child) child->DispatchEvent(event);
    }
    return 0;
}

void GetViewMonitorRects(SMonitorInfo& out, const std::shared_ptr<ZTView>& view) {
    if (!view) throw ZTException(2, "", 0, "");
    const SRect bounds = view->GetBounds();
    SRect screen;
    if (!view->ConvertRectToScreen(screen, bounds)) view->ConvertRectToWindow(screen, bounds);
    GetMonitorRects(out, screen);
}

} // namespace Zantor
