#include "framework/raster/SImageLink.h"

#include "framework/foundation/ZTSpinLock.h"

namespace Zantor {

namespace {

struct Registry {
    ZTSpinLock lock = 0;
    std::vector<SImageLink> links;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every reader, also at process end
    return *registry;
}

// The same object whatever pointer type it was reached through.
bool SameObject(const std::shared_ptr<const void>& a, const std::shared_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

void RegisterImageLink(const SImageLink& link) {
    Registry& r = TheRegistry();
    ZTAutoSpinLock hold(&r.lock);
    if (link.object.expired()) return;
    r.links.push_back(link);
}

std::vector<SImageLink> FindImageLinks(const std::shared_ptr<const void>& owner) {
    std::vector<SImageLink> found;
    // Released only after the lock: a last reference may run a destructor that comes back here.
    std::vector<std::shared_ptr<void>> held;
    Registry& r = TheRegistry();
    ZTAutoSpinLock hold(&r.lock);
    for (const SImageLink& link : r.links) {
        std::shared_ptr<void> object = link.object.lock();
        if (!object || !link.ownerOf) continue;
        std::shared_ptr<void> parent = link.ownerOf(object);
        if (parent && owner && SameObject(parent, owner)) found.push_back(link);
        held.push_back(std::move(object));
        held.push_back(std::move(parent));
    }
    return found;
}

} // namespace Zantor
