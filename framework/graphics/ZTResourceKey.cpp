/*
 * Holds either a package and entry or a final id: GetId looks the entry up once, then drops the
 * package, and each setter clears the other form.
 */
#include "framework/graphics/ZTResourceKey.h"

#include "framework/foundation/ZTResource.h"

namespace Zantor {

void ZTResourceKey::SetPackageEntry(const std::shared_ptr<ZTResource>& package, int32_t entry) {
    m_package = package;
    m_entry = entry;
    m_id = 0;
}

void ZTResourceKey::SetId(uint32_t id) {
    m_id = id;
    m_entry = 0;
    m_package.reset();
}

uint32_t ZTResourceKey::GetId() {
    if (m_package && m_entry != 0) {
        m_id = GetResourceIdentifier(m_entry, m_package);
        m_entry = 0;
        m_package.reset();
    }
    return m_id;
}

} // namespace Zantor
