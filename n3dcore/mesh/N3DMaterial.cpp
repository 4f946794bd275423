/*
 * Manages a material's colours and its four texture slots, including the reference each slot gives
 * up when it is destroyed or given another texture. Copying a material goes through the slots'
 * CopyFrom, which leaves the reference counts to the caller.
 */
#include "n3dcore/mesh/N3DMaterial.h"

#include "n3dcore/N3DCommonOperator.h"
#include "n3dcore/mesh/N3DTexture.h"

namespace N3DCore {

N3DTextureInfo::~N3DTextureInfo() {
    if (texture) texture->Release();
    texture = nullptr;
}

void N3DTextureInfo::SetTexture(N3DTexture* value) {
    if (value) value->AddRef();
    if (texture) texture->Release();
    texture = value;
}

N3DTextureInfo* N3DTextureInfo::CopyFrom(const N3DTextureInfo& other) {
    clampS = other.clampS;
    clampT = other.clampT;
    reserved = other.reserved;
    resolvedPath = other.resolvedPath;
    baseFolder = other.baseFolder;
    fileName = other.fileName;
    fileNameAsRead = other.fileNameAsRead;
    reservedText = other.reservedText;
    inUse = other.inUse;
    kind = other.kind;
    sphereMapMode = other.sphereMapMode;
    // The destructor releases one reference per held texture, so the caller adds one for this
    // pointer, as N3DMesh::CopyConstruct does.
    texture = other.texture;
    return this;
}

N3DString N3DTextureInfo::GetFullPath(const N3DTextureInfo& slot) {
    N3DCommonOperator* op = GetCommonOperator();
    if (!op) return N3DString();
    return N3DString(op->ResolveReferencedPath(slot.baseFolder.GetString(), slot.fileName.GetString()));
}

N3DMaterial::N3DMaterial() {
    // The colours not set here stay black, and all intensities start at 1.
    colors[kDiffuse] = {0.8f, 0.8f, 0.8f};
    colors[kSpecular] = {1.0f, 1.0f, 1.0f};
    colors[kAmbient] = {0.2f, 0.2f, 0.2f};
}

N3DTextureInfo* N3DMaterial::GetTextureInfo(int32_t index) {
    // The unsigned cast turns -1 into 4294967295, so one comparison rejects negative and too large
    // indices alike.
    return uint32_t(index) < 4u ? &slots[index] : nullptr;
}

const N3DTextureInfo* N3DMaterial::GetTextureInfo(int32_t index) const {
    return uint32_t(index) < 4u ? &slots[index] : nullptr;
}

N3DMaterial* N3DMaterial::CopyFrom(const N3DMaterial& other) {
    name = other.name;
    for (int i = 0; i < kColorCount; ++i) {
        colors[i] = other.colors[i];
        intensities[i] = other.intensities[i];
    }
    shininess = other.shininess;
    opacity = other.opacity;
    triangles = other.triangles;
    drawOrder = other.drawOrder;
    shaderParameter = other.shaderParameter;
    outline = other.outline;
    defaultLookAllowed = other.defaultLookAllowed;
    for (int i = 0; i < 4; ++i) slots[i].CopyFrom(other.slots[i]);
    return this;
}

std::array<float, 4> N3DMaterial::GetRGBA(EColor which) const {
    const N3DColorRGB& c = colors[which];
    // Diffuse ignores its intensity; a specular of 1, 1, 1 at intensity 0.5 gives 0.5, 0.5, 0.5,
    // 1.
    if (which == kDiffuse) return {c.r, c.g, c.b, opacity};
    const float k = intensities[which];
    return {c.r * k, c.g * k, c.b * k, 1.0f};
}

} // namespace N3DCore
