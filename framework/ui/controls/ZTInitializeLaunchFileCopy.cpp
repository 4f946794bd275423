#include "framework/ui/controls/ZTInitializeLaunchFileCopy.h"

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/ui/controls/ZTProgressBar.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace {

constexpr uint32_t kCopyWindowLayout = 0x20001;
constexpr uint32_t kProgressPlaceholder = 0x20004;

bool HasPath(const std::shared_ptr<ZTString>& path) { return path && path->GetLength() > 0; }

} // namespace

ZTInitializeLaunchFileCopy::ZTInitializeLaunchFileCopy() : m_alive(std::make_shared<int>(0)) {}

ZTInitializeLaunchFileCopy::~ZTInitializeLaunchFileCopy() = default;

bool ZTInitializeLaunchFileCopy::Run(const std::vector<std::shared_ptr<ZTString>>& sources,
                                     const std::vector<std::shared_ptr<ZTString>>& destinations) {
    m_allCopied = sources.size() == destinations.size();
    try {
        CreateResourceView(m_content, kCopyWindowLayout, GetFrameworkResource());
    } catch (const ZTException&) {
        m_content.reset();
    }
    m_window = ZTWindow::Create(SWindowDescription{5, 4, 3, 0});
    ZTString title;
    GetFrameworkText(ApplicationNameTextId, title);
    m_window->SetTitle(title);
    if (m_content) m_window->FitToView(m_content);
    m_window->CenterOnMonitor();
    m_sources = sources;
    m_destinations = destinations;
    if (const auto placeholder = m_content ? m_content->FindViewById(kProgressPlaceholder) : nullptr) {
        m_progressBar = ZTProgressBar::Create();
        m_progressBar->SetFrame(placeholder->GetBounds());
        m_progressBar->SetResizeFlags(15);
        m_progressBar->SetEnabled(true);
        m_progressBar->SetVisible(true);
        placeholder->AddSubview(m_progressBar);
    }
    m_window->CenterOnMonitor();
    m_window->Show(true);
    if (StartNextCopy()) m_window->RunModal();
    m_window->Close();
    return m_allCopied;
}

bool ZTInitializeLaunchFileCopy::StartNextCopy() {
    while (!m_sources.empty() && !m_destinations.empty()) {
        const auto source = m_sources.front(), destination = m_destinations.front();
        m_sources.erase(m_sources.begin());
        m_destinations.erase(m_destinations.begin());
        // The caller gives complete pairs; one that is not would start nothing and leave the window
        // waiting, so it is passed over.
        if (!HasPath(source) || !HasPath(destination)) {
            m_allCopied = false;
            continue;
        }
        const std::weak_ptr<int> alive = m_alive;
        StartFileCopyJob(*destination, *source, ZTJobThread::Receiver([this, alive](ZTEvent& event) -> uint32_t {
                             return alive.lock() ? HandleCopyEvent(event) : 0;
                         }),
                         3);
        return true;
    }
    return false;
}

uint32_t ZTInitializeLaunchFileCopy::HandleCopyEvent(ZTEvent& event) {
    const int32_t code = ZTJob::GetResultCode(event);
    const int64_t queued = int64_t(m_sources.size());
    if (code == ZTJob::kResultProgress) {
        const int32_t stage = GetFileCopyStage(event);
        switch (stage) {
        case kFileCopyStarting:
            if (m_progressBar && GetProgressBarTotal(m_progressBar) == 0) SetProgressBarTotal(m_progressBar, 100 * queued);
            return 1;
        case kFileCopyCopying: {
            const int64_t total = GetFileCopyTotal(event), done = GetFileCopyDone(event);
            // Nothing to copy counts as all of it copied.
            const int64_t part = total > 0 ? done * 100 / total : 100;
            if (m_progressBar) SetProgressBarValue(m_progressBar, GetProgressBarTotal(m_progressBar) + part - 100 * queued);
            return 1;
        }
        case kFileCopyCollecting:
        case kFileCopyFinishing: return 1;
        case kFileCopyEnded:
            m_finished = 1;
            if (!m_ended) return 1;
            break;
        default: break;
        }
    } else {
        m_ended = 1;
        if (code != kFileCopyCompleted) m_allCopied = false;
        if (!m_finished) return 1;
    }
    if (!m_finished || !m_ended) return 0;
    m_finished = m_ended = 0;
    if (!StartNextCopy() && m_window) m_window->EndModal(0);
    return 1;
}

bool CopyPathsWithProgress(const std::vector<std::shared_ptr<ZTString>>& destinations,
                           const std::vector<std::shared_ptr<ZTString>>& sources) {
    ZTInitializeLaunchFileCopy copy;
    return copy.Run(sources, destinations);
}

} // namespace Zantor
