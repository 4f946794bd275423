#include "framework/gl/ZT3DCOpenGLBufferRegistry.h"

#include "framework/gl/ZTOpenGLSharedResource.h"

namespace Zantor {

ZT3DCOpenGLBufferRegistry& ZT3DCOpenGLBufferRegistry::Get() {
    static ZT3DCOpenGLBufferRegistry registry;
    return registry;
}

void ZT3DCOpenGLBufferRegistry::ReleaseAll() {
    ZTOpenGLSharedContextScope scope;
    // No buffer kind registers itself yet.
}

} // namespace Zantor
