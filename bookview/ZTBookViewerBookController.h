#pragma once
// The book viewer's controller: it builds the root view with the 3D view, the flat view (hidden) and the
// page control bar, hands the document's book to the views and relays between the views, which reach it
// only through their event senders.
#include <cstdint>
#include <memory>

#include "bookview/ZTBookViewerBookBinderDocument.h"
#include "framework/ui/view/ZTController.h"

namespace Zantor {

class ZTBookViewerBook3DView;
class ZTBookViewerBookView;
class ZTBookViewerPageControlBarView;
class ZTEvent;

class ZTBookViewerBookController : public ZTControllerT<ZTBookViewerBookBinderDocument, ZTController> {
public:
    static constexpr double kZoomInFactor = 0.875;
    static constexpr double kZoomOutFactor = 1.125;
    static constexpr int32_t kBarHeight = 40;

    static std::shared_ptr<ZTBookViewerBookController> Create(int32_t mode);
    explicit ZTBookViewerBookController(int32_t mode) : m_mode(mode) {}
    ~ZTBookViewerBookController() override;

    std::shared_ptr<ZTView> CreateView() override;
    // Always 0: the views' own handling continues.
    uint32_t HandleViewEvent(ZTEvent& event);

    void Show3DView();
    bool IsSaddleStitched() const;
    void SetSaddleStitched(bool flag);
    void Zoom(bool zoomIn);
    void ResetView();
    bool IsRightToLeft() const;
    void OpenOrCloseBook();
    void GoToPage(int64_t number);
    int32_t GetPagePosition() const;
    void UpdatePageBar();
    void OnDocumentSet();
    // The 3D view's timer stopped and the views let go, before the document goes.
    void ReleaseViews();

    const std::shared_ptr<ZTBookViewerBook3DView>& Get3DView() const noexcept { return m_3dView; }
    const std::shared_ptr<ZTBookViewerBookView>& GetFlatView() const noexcept { return m_flatView; }
    const std::shared_ptr<ZTBookViewerPageControlBarView>& GetPageBar() const noexcept { return m_pageBar; }
    int32_t GetMode() const noexcept { return m_mode; }

private:
    std::shared_ptr<ZTBookViewerBook3DView> m_3dView;
    std::shared_ptr<ZTBookViewerBookView> m_flatView;
    std::shared_ptr<ZTBookViewerPageControlBarView> m_pageBar;
    int32_t m_mode = 0;
};

} // namespace Zantor
