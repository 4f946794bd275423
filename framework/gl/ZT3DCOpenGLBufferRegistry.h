#pragma once
// Every GPU buffer of the 3D renderer, so that all can be freed before the shared context goes away.
namespace Zantor {

class ZT3DCOpenGLBufferRegistry {
public:
    static ZT3DCOpenGLBufferRegistry& Get();
    // Frees the GL object of every live buffer, in the shared context.
    void ReleaseAll();

private:
    ZT3DCOpenGLBufferRegistry() = default;
};

} // namespace Zantor
