#pragma once
// The 2D items a scene shows over (or behind) its 3D content: textured quads and text made of glyph
// textures, in viewport pixels with y growing downward.
#include <array>
#include <cstdint>
#include <vector>

#include "n3dcore/scene/N3DScene.h"

namespace Zantor {
class ZTOpenGLTexture;
}

namespace N3DCore {

class N3D2DTexture : public N3D2DBase {
public:
    // Called before drawing while the item is dirty.
    virtual void Update() {}

    int32_t width = 0, height = 0;
    float x = 0.0f, y = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float angle = 0.0f;  // degrees about the pivot
    int32_t pivotX = 0, pivotY = 0;  // offset from the quad's centre
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> borderColour{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 4> texRect{0.0f, 0.0f, 1.0f, 1.0f};  // left, top, right, bottom
    int32_t wrap = 0;  // 0 repeat, 1 clamp to border, 2 clamp to edge, else the previous item's
    int32_t behind = 0;
    int32_t order = 0;
    bool visible = true;
    bool dirty = false;
    Zantor::ZTOpenGLTexture* texture = nullptr;  // not owned
};

class N3D2DText : public N3D2DTexture {
public:
    bool hasGlyphs = false;
    std::vector<Zantor::ZTOpenGLTexture*> glyphTextures;  // not owned
    std::vector<std::array<int32_t, 4>> glyphRects;         // left, top, right, bottom in item pixels
};

} // namespace N3DCore
