/*
 * Looks the package up by its fixed identifier and turns a framework exception from that lookup
 * into a null result.
 */
#include "n3dcore/draw/N3DResources.h"

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"

namespace N3DCore {

std::shared_ptr<Zantor::ZTResource> GetResourceBundle() {
    try {
        return Zantor::ZTResourceManager::FindResource(Zantor::ZTString(kN3DResourceGuid));
    } catch (const Zantor::ZTException&) {
        return nullptr;
    }
}

} // namespace N3DCore
