#include "framework/platform/CompositionWin.h"

#include "framework/foundation/ZTException.h"
#include "framework/platform/ZTModule.h"
#include "win32compat/kernel/Types.h"

namespace Zantor {
namespace Legacy {

SCompositionQuery::SCompositionQuery(ZTString libraryPath) : m_path(std::move(libraryPath)) {}

SCompositionQuery::~SCompositionQuery() = default;

bool SCompositionQuery::IsEnabled() {
    if (!m_tried) {
        m_tried = true;
        try {
            m_module = std::make_unique<ZTModule>(m_path);
        } catch (const ZTException&) {
            m_module.reset();
        }
    }
    if (!m_module) return false;
    using Entry = HRESULT (*)(BOOL*);
    const auto entry = reinterpret_cast<Entry>(m_module->FindExport(ZTString("DwmIsCompositionEnabled")));
    if (!entry) return false;
    BOOL enabled = 0;
    return entry(&enabled) >= 0 && enabled != 0;
}

bool IsDwmCompositionEnabled() {
    // Not a library of the program folder here, so this answers false; the query stays for a platform that has one.
    static SCompositionQuery query(ZTString("dwmapi"));
    return query.IsEnabled();
}

} // namespace Legacy
} // namespace Zantor
