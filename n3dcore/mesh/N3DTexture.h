#pragma once
// Reference-counted textures of the 3D core and the interface of their makers. A texture released for the
// last time goes back to its owning cache when it has one, else deletes itself.
#include <cstdint>

#include "n3dcore/N3DString.h"

namespace N3DCore {

class N3DTexture;

// Where a texture goes when its last reference is released.
class N3DTextureOwner {
public:
    virtual ~N3DTextureOwner() = default;
    // Takes the texture into its keeping (with a reference of its own).
    virtual void TakeTexture(N3DTexture* texture) = 0;
};

class N3DTexture {
public:
    N3DTexture() = default;
    N3DTexture(const N3DTexture&) = delete;
    N3DTexture& operator=(const N3DTexture&) = delete;
    virtual ~N3DTexture() = default;

    virtual void AddRef() { ++refCount; }
    virtual void Release();
    virtual void Unload();
    virtual uint32_t GetTextureName() const { return 0; }
    virtual bool Load() = 0;

    int32_t refCount = 1;
    int32_t state = 0;  // 0 not tried, 1 loaded, 2 failed
    N3DTextureOwner* owner = nullptr;
    N3DString path;
    int32_t preloaded = 0;
    uint8_t deleteFileOnRelease = 0;
};

class CTextureFactory {
public:
    virtual ~CTextureFactory() = default;
    // A new texture holding one reference, or null.
    virtual N3DTexture* CreateTexture() = 0;
};

} // namespace N3DCore
