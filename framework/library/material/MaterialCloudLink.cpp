// Whether a material's catalog row ties it to content on the web service.
#include "framework/library/material/ZTMaterialModel.h"

namespace Zantor {

int32_t ZTMaterialModel::GetCloudLinkFlag() {
    ZTAutoCriticalSection guard(m_lock);
    return m_modifier && m_modifier->IsCatalogRecord() && m_modifier->GetCatalogIds().catalogContentId != 0 ? 1 : 0;
}

} // namespace Zantor
