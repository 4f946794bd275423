/*
 * Page positions travel both ways here: a page-changed notification copies the 3D view's position
 * to the bar, and a page-chosen one sends the bar's position to the 3D view. CreateView has to run
 * first, because the methods that act on the views use the pointers it stores and do nothing, or
 * return a default, while these are null. OnDocumentSet comes after the model is set and passes
 * the book on; ReleaseViews drops the pointers again.
 */
#include "bookview/ZTBookViewerBookController.h"

#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DView.h"
#include "bookview/ZTBookViewerBookView.h"
#include "bookview/ZTBookViewerPageControlBarView.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTEvent.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {
// A starting size for the layout below; the dialog box later gives the root view the bounds of its
// window's content.
constexpr int32_t kRootWidth = 500;
constexpr int32_t kRootHeight = 400;
} // namespace

std::shared_ptr<ZTBookViewerBookController> ZTBookViewerBookController::Create(int32_t mode) {
    auto controller = std::make_shared<ZTBookViewerBookController>(mode);
    ZTController::CompleteCreation(controller);
    return controller;
}

ZTBookViewerBookController::~ZTBookViewerBookController() { ReleaseViews(); }

std::shared_ptr<ZTView> ZTBookViewerBookController::CreateView() {
    auto root = ZTView::Create();
    root->SetFrame(SRect{0, 0, kRootWidth, kRootHeight});
    root->SetResizeFlags(15);
    // With a scaled bar height of 40 the bar takes 360 to 400 and both book views share 0 to 360.
    // They cover the same area, so only one of them is made visible and enabled.
    const int32_t barTop = kRootHeight - ScaleY(kBarHeight);
    auto view3d = ZTBookViewerBook3DView::Create();
    view3d->SetFrame(SRect{0, 0, kRootWidth, barTop});
    view3d->SetResizeFlags(15);
    root->AddSubview(view3d);
    auto flat = ZTBookViewerBookView::Create();
    flat->SetFrame(SRect{0, 0, kRootWidth, barTop});
    flat->SetResizeFlags(15);
    root->AddSubview(flat);
    auto bar = ZTBookViewerPageControlBarView::Create(m_mode);
    bar->SetFrame(SRect{0, barTop, kRootWidth, kRootHeight});
    bar->SetResizeFlags(13);
    root->AddSubview(bar);
    view3d->SetVisible(true);
    view3d->SetEnabled(true);
    flat->SetVisible(false);
    flat->SetEnabled(false);
    bar->SetEnabled(true);
    bar->SetVisible(true);
    m_3dView = view3d;
    m_flatView = flat;
    m_pageBar = bar;
    // Bound weakly: the views may outlive the controller in their window.
    std::weak_ptr<ZTController> weak = GetSelf();
    auto relay = [weak](ZTEvent& event) -> uint32_t {
        auto self = std::static_pointer_cast<ZTBookViewerBookController>(weak.lock());
        return self ? self->HandleViewEvent(event) : 0;
    };
    for (ZTView* v : {static_cast<ZTView*>(view3d.get()), static_cast<ZTView*>(flat.get()), static_cast<ZTView*>(bar.get())})
        v->GetEventSender().Connect(relay);
    return root;
}

// The timer is stopped while the 3D view is still held. A second call does no harm, which matters
// because the dialog box calls this before the destructor does.
void ZTBookViewerBookController::ReleaseViews() {
    if (m_3dView) m_3dView->StopAnimationTimer();
    m_3dView.reset();
    m_flatView.reset();
    m_pageBar.reset();
}

uint32_t ZTBookViewerBookController::HandleViewEvent(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent.Get()) return 0;
    const uint64_t id = GetSenderId(event);
    if (id == BookViewerPageChangedNotification.Get()) {
        // Position 0 means that there is no page to show, so the bar keeps its old position.
        const int32_t p = GetPagePosition();
        if (p > 0 && m_pageBar) {
            m_pageBar->SetPosition(p);
            m_pageBar->Invalidate();
        }
    } else if (id == BookViewerPageChosenNotification.Get() && m_pageBar) {
        // The bar already holds the chosen page, so the event itself carries no number that is
        // read here.
        GoToPage(m_pageBar->GetPosition());
    }
    return 0;
}

void ZTBookViewerBookController::Show3DView() {
    if (!m_3dView) return;
    m_3dView->StartAnimationTimer();
    m_3dView->SetVisible(true);
    m_3dView->SetEnabled(true);
    if (m_flatView) {
        m_flatView->SetVisible(false);
        m_flatView->SetEnabled(false);
    }
}

bool ZTBookViewerBookController::IsSaddleStitched() const {
    return m_3dView && m_3dView->GetModel().IsSaddleStitched() != 0;
}

void ZTBookViewerBookController::SetSaddleStitched(bool flag) {
    if (!m_3dView) return;
    // The flag alone is not enough: the view has to reconfigure its model after the change.
    m_3dView->GetModel().SetSaddleStitched(flag ? 1 : 0);
    m_3dView->ReconfigureModel();
}

void ZTBookViewerBookController::Zoom(bool zoomIn) {
    // The factor below 1 zooms in. The two factors are not inverses: one step in and one step out
    // give 0.875 * 1.125 = 0.984375.
    if (m_3dView) m_3dView->GetModel().Zoom(float(zoomIn ? kZoomInFactor : kZoomOutFactor));
}

void ZTBookViewerBookController::ResetView() {
    if (!m_3dView) return;
    const SRect b = m_3dView->GetBounds();
    auto& model = m_3dView->GetModel();
    // The viewport is set from the view's present bounds before the model is configured, so a
    // resized view is taken into account.
    model.SetViewport(b.left, b.top, b.right, b.bottom);
    model.Configure(true);
}

bool ZTBookViewerBookController::IsRightToLeft() const {
    if (!m_3dView) return false;
    const auto& book = m_3dView->GetBook();
    // Without a book the direction counts as right to left, but without a 3D view as left to
    // right.
    return !book || book->GetBind() == 1;
}

void ZTBookViewerBookController::OpenOrCloseBook() {
    if (m_3dView) m_3dView->OpenOrClose();
}

void ZTBookViewerBookController::GoToPage(int64_t number) {
    if (m_3dView) m_3dView->GoToPage(int32_t(number));
}

int32_t ZTBookViewerBookController::GetPagePosition() const {
    if (!m_3dView) return 0;
    const auto& model = m_3dView->GetModel();
    // A closed book counts as page 1. An open one reports what GetNextSpread gives for the current
    // spread, or 0 if there is no book or the call fails.
    if (model.GetOpenState() == 0) return 1;
    const auto& book = m_3dView->GetBook();
    int32_t next = 0;
    if (!book || !book->GetNextSpread(next, model.GetCurrentSpread())) return 0;
    return next;
}

void ZTBookViewerBookController::UpdatePageBar() {
    if (!m_pageBar) return;
    const auto document = GetTypedModel();
    m_pageBar->SetPageCount(document && document->GetBook() ? document->GetBook()->GetPageCount() : 0);
    // The direction is read from the book in the 3D view, not from the document, so that view must
    // have its book before this runs.
    m_pageBar->SetRightToLeft(IsRightToLeft() ? 1 : 0);
}

void ZTBookViewerBookController::OnDocumentSet() {
    const auto document = GetTypedModel();
    if (!document) return;
    // Both views get the book before UpdatePageBar; in the other order the bar would take its
    // direction from the previous book or from none.
    if (m_3dView) m_3dView->SetBook(document->GetBook());
    if (m_flatView) m_flatView->SetBook(document->GetBook());
    UpdatePageBar();
    Show3DView();
}

} // namespace Zantor
