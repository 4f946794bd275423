#include "framework/ui/controls/ZTInitializeLaunchFileCopy.h"

#include <algorithm>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor {

void CopyPathsWithProgress(const std::vector<std::shared_ptr<ZTString>>& destinations,
                           const std::vector<std::shared_ptr<ZTString>>& sources) {
    const size_t count = std::min(destinations.size(), sources.size());
    for (size_t i = 0; i < count; ++i) {
        if (!destinations[i] || !sources[i] || !PathExists(*sources[i])) continue;
        try {
            CopyFileByEvent(*destinations[i], *sources[i]);
        } catch (const ZTException&) {
            // What the copy of one pair left undone is not the next pair's business.
        }
    }
}

} // namespace Zantor
