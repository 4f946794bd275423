#include "framework/document/canvas/ZTResizableImageInfo.h"

#include <any>
#include <cmath>
#include <memory>

#include "framework/document/canvas/ZTLayer.h"

namespace Zantor {

void ZTResizableImageInfo::SetMatrix(const double matrix[6]) {
    for (int32_t i = 0; i < 6; ++i) m_matrix[i] = matrix[i];
    m_hasMatrix = true;
}

int32_t ZTResizableImageInfo::GetMatrix(double out[6], double scale) const {
    if (!m_hasMatrix || !(scale > 0) || !std::isfinite(scale)) return 0;
    for (int32_t i = 0; i < 6; ++i) out[i] = m_matrix[i] * scale;
    return 1;
}

std::shared_ptr<ZTResizableImageInfo> ZTLayer::GetResizableImageInfo(uint32_t id) const {
    if (id != 100 && id != 2100 && id != 2101) return nullptr;
    std::shared_ptr<ZTResizableImageInfo> info;
    GetParameter(id, info);
    return info;
}

} // namespace Zantor
