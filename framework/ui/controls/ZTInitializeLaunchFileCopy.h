#pragma once
// On first launch, the family's shared folders are copied over to the application's data folder: copy
// jobs run one by one under a small modal progress-bar window.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTEvent;
class ZTView;
class ZTWindow;

class ZTInitializeLaunchFileCopy {
public:
    ZTInitializeLaunchFileCopy();
    virtual ~ZTInitializeLaunchFileCopy();
    ZTInitializeLaunchFileCopy(const ZTInitializeLaunchFileCopy&) = delete;
    ZTInitializeLaunchFileCopy& operator=(const ZTInitializeLaunchFileCopy&) = delete;

    // Copies sources[i] to destinations[i] for each i in turn, returning once every copy has finished.
    // A pair with an empty path is passed over. True when every pair was copied.
    bool Run(const std::vector<std::shared_ptr<ZTString>>& sources,
             const std::vector<std::shared_ptr<ZTString>>& destinations);
    // The handler of each copy job's reports: 1 when it handled the report.
    virtual uint32_t HandleCopyEvent(ZTEvent& event);

    const std::shared_ptr<ZTWindow>& GetWindow() const noexcept { return m_window; }
    const std::shared_ptr<ZTView>& GetProgressBar() const noexcept { return m_progressBar; }

private:
    bool StartNextCopy();

    std::shared_ptr<ZTWindow> m_window;
    std::shared_ptr<ZTView> m_progressBar;
    std::shared_ptr<ZTView> m_content;
    std::vector<std::shared_ptr<ZTString>> m_sources;
    std::vector<std::shared_ptr<ZTString>> m_destinations;
    int32_t m_finished = 0;
    int32_t m_ended = 0;
    // Cleared by a pair passed over or a copy that did not complete.
    bool m_allCopied = true;
    // Reports of a job still queued when the object goes are dropped.
    std::shared_ptr<int> m_alive;
};

// The settings' entry: destinations first, as its callers list them.
bool CopyPathsWithProgress(const std::vector<std::shared_ptr<ZTString>>& destinations,
                           const std::vector<std::shared_ptr<ZTString>>& sources);

} // namespace Zantor
