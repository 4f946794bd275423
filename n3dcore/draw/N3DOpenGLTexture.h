#pragma once
// The 3D core's texture over an OpenGL texture, its factory, and the decoding rules of its files:
// sphere maps ("sph", "spa") are BMP images, and the toon ramps fall back to built-in pictures.
#include <memory>

#include "framework/gl/ZTOpenGLTexture.h"
#include "n3dcore/mesh/N3DTexture.h"

namespace Zantor {
class ZTString;
class ZTVOffscreen;
}

namespace N3DCore {

class N3DOpenGLTexture : public N3DTexture {
public:
    N3DOpenGLTexture();
    ~N3DOpenGLTexture() override;

    void Release() override;
    // Deletes a work file the texture names and the OpenGL texture; state is kept.
    void Unload() override;
    uint32_t GetTextureName() const override { return texture.GetName(); }
    // Reads the file once: afterwards state 1 answers true and state 2 false without reading.
    bool Load() override;

    Zantor::ZTOpenGLTexture texture;

private:
    void DeleteWorkFile();
};

class COpenGLTextureFactory : public CTextureFactory {
public:
    N3DTexture* CreateTexture() override;
};

// True, with kind "bmp", for the extensions "sph" and "spa" in any case.
bool GetSphereMapDecodeName(const Zantor::ZTString& path, Zantor::ZTString& kind);
// The built-in picture of a toon ramp's file name ("toon0.bmp", "toon01.bmp" .. "toon10.bmp"), or null.
std::shared_ptr<Zantor::ZTVOffscreen> LoadBuiltinToonImage(const Zantor::ZTString& path);

} // namespace N3DCore
