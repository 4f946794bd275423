/*
 * Builds shader source texts from a resource package and registers them as programs 0, 1 and 2
 * with the rendering manager.
 */
#include "framework/document/vector/ZTShaderSet.h"

#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"

namespace Zantor {

namespace {

// The common text comes first, so the program's own part can use what it declares.
ZTString Joined(const std::shared_ptr<ZTResource>& package, uint32_t common, uint32_t own) {
    ZTString text, part;
    GetResourceString(text, common, package);
    GetResourceString(part, own, package);
    text.Append(part);
    return text;
}

} // namespace

bool RegisterShaderSet(std::shared_ptr<ZT3DIRenderingManager> registry) {
    if (!registry) return false;
    std::shared_ptr<ZTResource> package;
    try {
        package = ZTResourceManager::FindResource(ZTString(kShaderModuleGuid));
    } catch (...) {
        package.reset();
    }
    if (!package) return false;
    // All four texts are built before the first registration, so an exception while loading them
    // leaves nothing registered. The |= does not short-circuit: each program is tried even after
    // an earlier one succeeded. Programs 0 and 1 share the same texts.
    bool any = false;
    try {
        const ZTString vertex = Joined(package, 0x40001, 0x80001), fragment = Joined(package, 0x40002, 0x80002);
        const ZTString toonVertex = Joined(package, 0x40001, 0x60001);
        const ZTString toonFragment = Joined(package, 0x40002, 0x60002);
        any |= registry->RegisterShader(0, vertex, fragment);
        any |= registry->RegisterShader(1, vertex, fragment);
        any |= registry->RegisterShader(2, toonVertex, toonFragment);
    } catch (...) {
        // A package without the texts registers what it registered so far.
    }
    return any;
}

} // namespace Zantor
