#pragma once
// The root view of a window: it fills the window's client area, knows its window and the content view at
// the head of its focus chain, and forwards the root services its tree needs to the window.
#include <memory>

#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTWindow;

class ZTSash : public ZTView {
public:
    explicit ZTSash(const std::shared_ptr<ZTWindow>& window);
    static std::shared_ptr<ZTSash> Create(const std::shared_ptr<ZTWindow>& window);

    std::shared_ptr<ZTWindow> GetWindow() const { return m_window.lock(); }
    void SetFocusChainRoot(const std::shared_ptr<ZTView>& view) { m_focusChainRoot = view; }
    std::shared_ptr<ZTView> GetFocusChainRoot() const { return m_focusChainRoot.lock(); }

    void GetClassName(ZTString& out) const override;
    std::shared_ptr<ZTView> GetFocusView() override;
    std::shared_ptr<ZTView> GetMouseCaptureView() override;
    bool IsWindowActive() override;
    void InvalidateWindowRect(const SRect& windowRect) override;
    void UpdateWindowNow() override;
    bool SetMouseCaptureView(ZTView* view) override;
    void ReleaseMouseCaptureView(ZTView* view) override;
    bool SetFocusView(ZTView* view) override;
    void KillFocusView(ZTView* view) override;

private:
    std::weak_ptr<ZTWindow> m_window;
    std::weak_ptr<ZTView> m_focusChainRoot;
    std::weak_ptr<ZTView> m_captureView;
    std::weak_ptr<ZTView> m_focusView;
};

} // namespace Zantor
