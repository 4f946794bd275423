/*
 * Keeps one process-wide set of zip function pointers behind a mutex; callers install a whole set
 * or take a copy, which they use after the lock is released.
 */
#include "framework/foundation/ZipServices.h"

#include <mutex>

#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
std::mutex& ServicesLock() {
    static std::mutex lock;
    return lock;
}
SZipServices& Services() {
    static SZipServices services;
    return services;
}
} // namespace

void SetZipServices(const SZipServices& services) {
    std::lock_guard<std::mutex> hold(ServicesLock());
    Services() = services;
}

SZipServices GetZipServices() {
    std::lock_guard<std::mutex> hold(ServicesLock());
    const SZipServices services = Services();
    // A set with even one pointer missing counts as not installed, so callers can use all three
    // unchecked.
    if (!services.zipPath || !services.extractZip || !services.extractZipCollect) {
        throw ZTException(1, "", 0, "");
    }
    return services;
}

} // namespace Zantor
