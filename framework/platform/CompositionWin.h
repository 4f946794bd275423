#pragma once
// Whether the desktop composes windows, asked of the window manager's library loaded at run time. Without
// the library or its entry the answer is false.
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTModule;

namespace Legacy {

// Loads the library on first use; a failed load is remembered and answers false from then on.
class SCompositionQuery {
public:
    explicit SCompositionQuery(ZTString libraryPath);
    ~SCompositionQuery();
    bool IsEnabled();
    bool HasTriedLoading() const noexcept { return m_tried; }
    bool IsLoaded() const noexcept { return m_module != nullptr; }

private:
    ZTString m_path;
    bool m_tried = false;
    std::unique_ptr<ZTModule> m_module;
};

bool IsDwmCompositionEnabled();

} // namespace Legacy
} // namespace Zantor
