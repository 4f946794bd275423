#include "framework/ui/window/ZTSash.h"

#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

ZTSash::ZTSash(const std::shared_ptr<ZTWindow>& window) : m_window(window) {}

std::shared_ptr<ZTSash> ZTSash::Create(const std::shared_ptr<ZTWindow>& window) {
    return std::static_pointer_cast<ZTSash>(ZTView::MakeShared(new ZTSash(window)));
}

void ZTSash::GetClassName(ZTString& out) const { out = ZTString("ZTSash"); }

std::shared_ptr<ZTView> ZTSash::GetFocusView() {
    if (auto focus = m_focusView.lock()) return focus;
    return GetSelf();
}

std::shared_ptr<ZTView> ZTSash::GetMouseCaptureView() { return m_captureView.lock(); }

bool ZTSash::IsWindowActive() {
    auto window = GetWindow();
    return window && window->ShowsActive();
}

void ZTSash::InvalidateWindowRect(const SRect& windowRect) {
    if (auto window = GetWindow()) window->Invalidate(windowRect);
}

void ZTSash::UpdateWindowNow() {
    if (auto window = GetWindow()) window->Update();
}

bool ZTSash::SetMouseCaptureView(ZTView* view) {
    auto window = GetWindow();
    if (!view || !window) return false;
    if (!window->HasMouseCapture() && !window->SetMouseCapture()) return false;
    m_captureView = view->GetSelf();
    return true;
}

void ZTSash::ReleaseMouseCaptureView(ZTView* view) {
    if (m_captureView.lock().get() != view) return;
    m_captureView.reset();
    if (auto window = GetWindow()) window->ReleaseMouseCapture();
}

bool ZTSash::SetFocusView(ZTView* view) {
    if (!view) return false;
    m_focusView = view->GetSelf();
    return true;
}

void ZTSash::KillFocusView(ZTView* view) {
    if (m_focusView.lock().get() == view) m_focusView.reset();
}

} // namespace Zantor
