#pragma once
// How part of a mesh is shaded: colours with intensities, shininess, opacity, the triangles that use the
// material and four texture slots. A slot holds one reference to its texture.
#include <array>
#include <cstdint>
#include <vector>

#include "n3dcore/N3DString.h"

namespace N3DCore {

class N3DTexture;

class N3DTextureInfo {
public:
    N3DTextureInfo() = default;
    N3DTextureInfo(const N3DTextureInfo&) = delete;
    N3DTextureInfo& operator=(const N3DTextureInfo&) = delete;
    virtual ~N3DTextureInfo();

    // The new reference is taken before the old one is released, so setting the held texture is safe.
    void SetTexture(N3DTexture* value);
    N3DTexture* GetTexture() const { return texture; }
    // Copies every field and the texture pointer without taking a reference.
    N3DTextureInfo* CopyFrom(const N3DTextureInfo& other);
    // The common operator's join of the base folder and the file name; empty without an operator.
    static N3DString GetFullPath(const N3DTextureInfo& slot);

    int32_t clampS = 0;
    int32_t clampT = 0;
    int32_t reserved = 0;
    N3DString resolvedPath;
    N3DString baseFolder;
    N3DString fileName;
    N3DString fileNameAsRead;
    N3DString reservedText;
    int32_t inUse = 0;
    int32_t kind = 0;  // 1 colour image, 2 sphere map, 3 toon ramp
    int32_t sphereMapMode = 0;

private:
    N3DTexture* texture = nullptr;
};

struct N3DColorRGB {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    bool operator==(const N3DColorRGB&) const = default;
};

class N3DMaterial {
public:
    enum EColor : int { kDiffuse = 0, kSpecular, kAmbient, kEmission, kColor5, kColor6, kColorCount };

    N3DMaterial();
    N3DMaterial(const N3DMaterial&) = delete;
    N3DMaterial& operator=(const N3DMaterial&) = delete;
    virtual ~N3DMaterial() = default;

    // Slot 0 to 3; null for any other index.
    N3DTextureInfo* GetTextureInfo(int32_t index);
    const N3DTextureInfo* GetTextureInfo(int32_t index) const;
    // Slots are copied without taking references (see N3DTextureInfo::CopyFrom).
    N3DMaterial* CopyFrom(const N3DMaterial& other);

    // RGBA as handed to the fixed-function set-up: the diffuse triple with the opacity as alpha, the
    // others scaled by their intensity with alpha 1.
    std::array<float, 4> GetRGBA(EColor which) const;

    N3DString name;
    // Diffuse, specular, ambient, emission, colour 5, colour 6 (laid out in this order).
    N3DColorRGB colors[kColorCount];
    float shininess = 20.0f;
    float opacity = 1.0f;
    float intensities[kColorCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<int32_t> triangles;
    int32_t drawOrder = 0;
    int32_t shaderParameter = 0;
    bool outline = true;
    bool defaultLookAllowed = true;
    N3DTextureInfo slots[4];
};

} // namespace N3DCore
