/*
 * Draws a scene with fixed-function OpenGL and, where wanted, a shader program: meshes by
 * material, outlines, half-tone and selection overlays, then skeletons. Draw first lets a pick
 * frame go to the pick renderer or a recorded frame be replayed; otherwise it sets up the lights,
 * groups the materials of the visible layers by draw order and sends each through DrawMesh to
 * DrawMaterialFaces. There the surface is drawn by the shader or the fixed pipeline, and its
 * outline follows. The steps share the drawer's switches, so a method that changes textures,
 * lighting or highlightNodes for one call puts the old value back. BeginDisplayList and
 * EndDisplayList bracket the drawing.
 */
#include "n3dcore/draw/N3DSceneDrawer.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <Imath/ImathMatrixAlgo.h>

#include "framework/gl/ZTOpenGLTexture.h"
#include "n3dcore/draw/N3DGLState.h"
#include "n3dcore/draw/N3DMeshDrawContext.h"
#include "n3dcore/draw/N3DOpenGLTexture.h"
#include "n3dcore/draw/N3DPrimitives.h"
#include "n3dcore/draw/N3DShader.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/mesh/N3DTexture.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DPickRenderer.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

using Imath::M44f;
using Imath::V3f;

namespace {

// The largest single-precision opacity that still counts as opaque lies at the double 0.99999.
constexpr double kOpaque = 0.99999;

struct N3DLayerLook {
    float width;
    N3DRGBA color;
    bool noTextures;
};

// A layer's own outline look (used with the drawer's layer-outline switch): the layer's spare value,
// vector and fourth flag hold width, colour and the no-texture switch.
N3DLayerLook LayerLook(const N3DObjectLayer* layer) {
    return {layer->spareValue, {layer->spareVector[0], layer->spareVector[1], layer->spareVector[2], layer->spareVector[3]},
            layer->spareFlag4};
}

// Searches in scene order, so a mesh held by several layers belongs to the first of them here.
// Null when no layer holds it.
N3DObjectLayer* FirstLayerWithMesh(N3DScene* scene, const N3DMesh* mesh) {
    for (N3DObjectLayer* layer : scene->GetLayers())
        if (layer && layer->ContainsMesh(mesh)) return layer;
    return nullptr;
}

bool IsProjected(const N3DObjectLayer* layer) { return layer->IsBonePerspectiveActive(); }

} // namespace

// The two bytes are complements (00110011 and 11001100), so the stipple is a checkerboard of 2 by
// 2 pixel squares that lets half the pixels through. Row 5 gives 5 / 2 = 2, which is even, so
// 0x33; row 6 gives 3, so 0xCC. The array is static, which keeps the returned pointer valid after
// the call.
const uint8_t* HalfTonePattern() {
    // Rows alternate in pairs between 0x33333333 and 0xCCCCCCCC, starting with 0x33333333.
    static const std::array<uint8_t, 128> pattern = [] {
        std::array<uint8_t, 128> bytes{};
        for (size_t row = 0; row < 32; ++row)
            for (size_t b = 0; b < 4; ++b) bytes[row * 4 + b] = (row / 2) % 2 == 0 ? 0x33 : 0xCC;
        return bytes;
    }();
    return pattern.data();
}

N3DSceneDrawer::N3DSceneDrawer() : shader(std::make_unique<N3DShader>()) {}

// Deleting the list is an OpenGL call, so the context that owns the list has to be current when a
// drawer with a recorded list is destroyed.
N3DSceneDrawer::~N3DSceneDrawer() { DeleteDisplayList(); }

void N3DSceneDrawer::DeleteDisplayList() {
    if (displayList) gl::glDeleteLists(displayList, 1);
    displayList = 0;
}

// Copies the switches and values but not the shader, the highlighted nodes or the display list's
// name. Each drawer deletes its own list, so a shared name would be freed twice. A new setting has
// to be added here by hand to be carried over.
void N3DSceneDrawer::CopySettingsFrom(const N3DSceneDrawer& other) {
    if (&other == this) return;
    lightCount = other.lightCount;
    lighting = other.lighting;
    wireframe = other.wireframe;
    showSkeletons = other.showSkeletons;
    showMeshes = other.showMeshes;
    outlines = other.outlines;
    outlineOnly = other.outlineOnly;
    layerOutlines = other.layerOutlines;
    textures = other.textures;
    useMaterialColour = other.useMaterialColour;
    toonShading = other.toonShading;
    altShading = other.altShading;
    extraShading = other.extraShading;
    solidBoxes = other.solidBoxes;
    pickFallback = other.pickFallback;
    alphaTest = other.alphaTest;
    blending = other.blending;
    boneJointBoxes = other.boneJointBoxes;
    layerSkeletons = other.layerSkeletons;
    polygonOutlines = other.polygonOutlines;
    clearBuffers = other.clearBuffers;
    pickByLayer = other.pickByLayer;
    alphaReference = other.alphaReference;
    textureFilter = other.textureFilter;
    shaderMode = other.shaderMode;
    boxBones = other.boxBones;
    outlineStyle = other.outlineStyle;
    outlineWidth = other.outlineWidth;
    outlineColour = other.outlineColour;
    boneMaxWidth = other.boneMaxWidth;
    pickNodes = other.pickNodes;
    cullMode = other.cullMode;
    boneColour = other.boneColour;
    boneSizeFactor = other.boneSizeFactor;
    solidBackground = other.solidBackground;
    clearColour = other.clearColour;
    gridColour = other.gridColour;
    gridCountX = other.gridCountX;
    gridCountZ = other.gridCountZ;
    gridSpacingX = other.gridSpacingX;
    gridSpacingZ = other.gridSpacingZ;
    // Only the mode comes across. A drawer that receives mode 2 and has no list of its own draws
    // directly, because BeginDisplayList then returns false.
    displayListMode = other.displayListMode;
}


// Fills the OpenGL lights without enabling them; EnableLights does that with the count returned
// here. glLightfv transforms a position by the model-view matrix current at the call, so that
// matrix must be in place before.
int32_t SetupSceneLights(N3DScene* scene) {
    if (!scene) return 0;
    gl::glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    gl::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    const float ambient[4] = {scene->ambient.r, scene->ambient.g, scene->ambient.b, scene->ambient.a};
    // All ambient light comes from this scene-wide value; the single lights get a black ambient
    // term below, so it is not added once per light.
    gl::glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    int32_t used = 0;
    for (N3DLight* light : scene->GetLights()) {
        if (used >= 8) break;
        if (!light || !light->enabled || (light->kind != N3DLight::kDirectional && light->kind != N3DLight::kPoint))
            continue;
        // Identifiers are given out without gaps, which EnableLights relies on. With a disabled, a
        // directional and a point light in the list, the directional one becomes GL_LIGHT0, the
        // point one GL_LIGHT1, and 2 is returned.
        const GLenum id = GLenum(GL_LIGHT0 + used++);
        const float none[4] = {0, 0, 0, 0};
        const float diffuse[4] = {light->effectiveDiffuse.r, light->effectiveDiffuse.g, light->effectiveDiffuse.b,
                                  light->effectiveDiffuse.a};
        const float specular[4] = {light->effectiveSpecular.r, light->effectiveSpecular.g, light->effectiveSpecular.b,
                                   light->effectiveSpecular.a};
        gl::glLightfv(id, GL_POSITION, light->GetGLPosition());
        gl::glLightfv(id, GL_AMBIENT, none);
        gl::glLightfv(id, GL_DIFFUSE, diffuse);
        gl::glLightfv(id, GL_SPECULAR, specular);
        if (light->kind == N3DLight::kPoint) {
            const float down[3] = {0, 0, -1};
            gl::glLightfv(id, GL_SPOT_DIRECTION, down);
            gl::glLightf(id, GL_SPOT_EXPONENT, 0.0f);
            // A cutoff of 180 degrees means no cone, so the light shines evenly in all directions
            // and the spot direction has no effect.
            gl::glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            gl::glLightf(id, GL_CONSTANT_ATTENUATION, light->constantAttenuation);
            gl::glLightf(id, GL_LINEAR_ATTENUATION, light->linearAttenuation);
            gl::glLightf(id, GL_QUADRATIC_ATTENUATION, light->quadraticAttenuation);
        }
    }
    return used;
}

// Switches on the first count lights and lighting as a whole. Nothing is switched off here:
// DrawMaterialFaces calls it inside an attribute scope that restores the previous state.
void EnableLights(int32_t count) {
    for (int32_t i = 0; i < count && i < 8; ++i) gl::glEnable(GLenum(GL_LIGHT0 + i));
    gl::glEnable(GL_LIGHTING);
}

void ApplyMaterial(const N3DMaterial* material) {
    if (!material) return;
    const auto ambient = material->GetRGBA(N3DMaterial::kAmbient);
    const auto diffuse = material->GetRGBA(N3DMaterial::kDiffuse);
    const auto specular = material->GetRGBA(N3DMaterial::kSpecular);
    const auto emission = material->GetRGBA(N3DMaterial::kEmission);
    gl::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient.data());
    gl::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse.data());
    gl::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular.data());
    gl::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission.data());
    // OpenGL takes exponents of 0 to 128 only; anything else would be refused and keep the last value.
    gl::glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material->shininess, 0.0f, 128.0f));
}

// Works on the texture bound to the active unit, so the caller binds first. A null material or a
// slot without texture information leaves the wrapping as it is.
void ApplyTextureWrap(const N3DMaterial* material, int32_t slot) {
    const N3DTextureInfo* info = material ? material->GetTextureInfo(slot) : nullptr;
    if (!info) return;
    const bool clampS = info->clampS == 1, clampT = info->clampT == 1;
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clampS ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clampT ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    // An OpenGL that does not know GL_CLAMP_TO_EDGE refuses it with an error; the clamped
    // directions then take the older GL_CLAMP, while repeating ones already have their value.
    if (::glGetError() != GL_NO_ERROR) {
        if (clampS) gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        if (clampT) gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }
}

// Loads the slot's texture on demand and returns null if there is none, if it still has no OpenGL
// name after loading, or if it is not an N3DOpenGLTexture. The pointer leads into the texture
// object and is valid only as long as that object lives.
Zantor::ZTOpenGLTexture* GetLoadedTexture(const N3DMaterial* material, int32_t slot) {
    const N3DTextureInfo* info = material ? material->GetTextureInfo(slot) : nullptr;
    N3DTexture* texture = info ? info->GetTexture() : nullptr;
    if (!texture) return nullptr;
    texture->Load();
    if (!texture->GetTextureName()) return nullptr;
    auto* gl = dynamic_cast<N3DOpenGLTexture*>(texture);
    return gl ? &gl->texture : nullptr;
}

// Imath keeps the translation in the last row, which in memory is where OpenGL's column-major
// layout expects it, so the matrices are loaded without transposing. The caller's matrix mode is
// put back at the end.
void LoadCameraMatrices(N3DCamera* camera) {
    if (!camera) return;
    GLint mode = GL_MODELVIEW;
    gl::glGetIntegerv(GL_MATRIX_MODE, &mode);
    const M44f projection = camera->GetProjectionMatrix();
    const M44f view = camera->GetViewMatrix();
    gl::glMatrixMode(GL_PROJECTION);
    gl::glLoadMatrixf(&projection[0][0]);
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(&view[0][0]);
    gl::glMatrixMode(GLenum(mode));
}

// Adds one entry per drawable material of the layer to the list of its draw order; entries with
// the same order keep the sequence of the calls, meshes and materials. Hidden meshes are entered
// too and are dropped later by DrawMesh.
void GroupMeshesByMaterialOrder(N3DMaterialOrderMap& map, N3DObjectLayer* layer, N3DMaterial* overrideMaterial) {
    if (!layer) return;
    const bool projected = IsProjected(layer);
    for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
        N3DMesh* mesh = layer->GetMesh(m);
        if (!mesh) continue;
        const bool anyList = mesh->HasMaterialTriangles();
        for (N3DMaterial* material : mesh->materials) {
            // An empty triangle list has two meanings. If no material of the mesh has a list, the
            // material is kept and covers the whole mesh; if another one has a list, an empty one
            // means that no face uses this material.
            if (!material || (anyList && material->triangles.empty())) continue;
            map[material->drawOrder].push_back({mesh, material, overrideMaterial, projected});
        }
    }
}

// Keeps the material's faces whose flag is set; an empty material list stands for all faces. With
// flags {1, 0, 1, 1} the list {3, 1, 9} gives {3}, since 1 is not marked and 9 is out of range,
// while an empty list gives {0, 2, 3}. False means that there is nothing to draw.
bool CollectDrawnFaces(const std::vector<int32_t>& materialTriangles, const std::vector<uint8_t>& flags,
                       std::vector<int32_t>& out) {
    out.clear();
    if (materialTriangles.empty()) {
        for (size_t t = 0; t < flags.size(); ++t)
            if (flags[t]) out.push_back(int32_t(t));
    } else {
        for (int32_t t : materialTriangles)
            if (t >= 0 && size_t(t) < flags.size() && flags[size_t(t)]) out.push_back(t);
    }
    return !out.empty();
}

// Both buffers go into a single glClear. With clearBuffers off nothing is touched, so the contents
// already in the frame stay behind the scene.
void N3DSceneDrawer::Clear(bool color, bool depth) {
    if (!clearBuffers) return;
    GLbitfield bits = 0;
    if (color) {
        gl::glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) bits |= GL_DEPTH_BUFFER_BIT;
    if (bits) gl::glClear(bits);
}

void N3DSceneDrawer::DrawGrid() {
    N3DCore::DrawGrid(gridCountX, gridCountZ, gridSpacingX, gridSpacingZ, gridColour.data());
}

// GL_GREATER discards fragments whose alpha equals the reference as well as lower ones. DrawMesh's
// attribute scope restores the enable flags afterwards, but not the alpha and blend functions,
// which belong to another attribute group and stay set.
void N3DSceneDrawer::ApplyAlphaAndBlend() {
    alphaTest ? gl::glEnable(GL_ALPHA_TEST) : gl::glDisable(GL_ALPHA_TEST);
    gl::glAlphaFunc(GL_GREATER, alphaReference);
    if (blending) {
        gl::glEnable(GL_BLEND);
        gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl::glDisable(GL_BLEND);
    }
}

// Culls the opposite side to the one DrawMesh culls: mode 1 hides back faces there and front faces
// here, mode 2 the reverse. The enlarged shell thus shows only its far side, which stands out
// around the silhouette instead of covering the mesh. Without culling the front faces are dropped
// as in mode 1.
void N3DSceneDrawer::ApplyOutlineCulling() {
    gl::glEnable(GL_CULL_FACE);
    gl::glCullFace(cullMode == 2 ? GL_BACK : GL_FRONT);
}

// The first switch that is on decides, in the order extra, toon, alternative. With toon and
// alternative shading both on and lighting off the answer is slot 2.
int32_t N3DSceneDrawer::ChosenSlot() const {
    if (extraShading) return 5;
    if (toonShading) return lighting ? 1 : 2;
    if (altShading) return 3;
    return 0;
}

// Turns the program state of the chosen slot into 2 for not loaded yet, 1 for ready and 0 for
// anything else. BeginDisplayList counts both 2 and 1 as a frame that may use the shader.
int32_t N3DSceneDrawer::GetShaderStatus() const {
    switch (shader->GetProgramState(ChosenSlot())) {
    case 0: return 2;
    case 1: return 1;
    default: return 0;
    }
}

// True only when a recorded frame has been replayed and the caller has nothing left to draw. Mode
// 1 starts a recording, mode 2 replays it, and any other mode drops the list and draws directly.
bool N3DSceneDrawer::BeginDisplayList() {
    if (displayListMode == 1) {
        DeleteDisplayList();
        if (shaderMode != 0 && GetShaderStatus() != 0) {
            displayListMode = 0;  // frames drawn with the shader are not recorded
            return false;
        }
        displayList = gl::glGenLists(1);
        if (displayList) gl::glNewList(displayList, GL_COMPILE);
        return false;
    }
    if (displayListMode == 2) {
        if (!displayList) return false;
        gl::glCallList(displayList);
        return true;
    }
    DeleteDisplayList();
    return false;
}

// GL_COMPILE stores the commands without running them, so the fresh list is called once to make
// the recording frame appear. Mode 2 then replays it in later frames; if no list could be created,
// those frames are drawn directly.
void N3DSceneDrawer::EndDisplayList() {
    if (displayListMode != 1) return;
    if (displayList) {
        ::glEndList();
        gl::glCallList(displayList);
    }
    displayListMode = 2;
}

// Loads the slots 0 to 3 that have not been tried yet. It runs for every material drawn with the
// shader, and a slot whose state is no longer 0 costs just that check.
void N3DSceneDrawer::InitializeShader() {
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (shader->GetProgramState(slot) != 0 || shader->LoadProgram(slot)) continue;
        std::cerr << "ERROR: Shader Initialize" << std::endl;
        if (const std::string* log = shader->GetProgramLog(slot); log && !log->empty())
            std::cerr << *log << std::endl << std::endl;
    }
}

// Sets the filters of the texture bound to the active unit. Mode 2 reads mipmaps, so the texture
// needs its full chain of levels: OpenGL treats one without them as incomplete and does not sample
// it.
void N3DSceneDrawer::SetFilters() {
    GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
    if (textureFilter == 2) {
        minFilter = GL_LINEAR_MIPMAP_LINEAR;
        magFilter = GL_LINEAR;
    } else if (textureFilter == 1) {
        minFilter = magFilter = GL_LINEAR;
    }
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

// False means that the surface was not drawn and the caller has to decide on a fallback. The
// diffuse texture is expected on unit 0, where DrawMaterialFaces has bound it.
bool N3DSceneDrawer::DrawMeshWithShader(N3DMeshDrawContext& context, N3DMaterial* material, bool textured) {
    InitializeShader();
    const int32_t slot = ChosenSlot();
    if (shader->GetProgramState(slot) != 1) return false;
    shader->isDiffuseTexture = textured;
    shader->diffuseUnit = 0;
    shader->useMaterial = useMaterialColour;
    shader->shading = material ? material->shaderParameter : 0;
    // The shader object is shared by all materials, so both flags are cleared first; otherwise a
    // material without these textures would keep those of the one before.
    shader->isSphereTexture = false;
    shader->isToonTexture = false;
    GLint units = 1;
    gl::glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    int32_t unit = 1;
    if (units > 1 && textures && material) {
        // Units are handed out in the order in which usable textures are found, not by slot
        // number. With a toon texture in slot 1, nothing in slot 2 and a sphere texture in slot 3,
        // toon gets unit 1 and sphere unit 2. On hardware with two units only the first one found
        // is used.
        for (int32_t s = 1; s <= 3 && unit < units; ++s) {
            const N3DTextureInfo* info = material->GetTextureInfo(s);
            if (!info || (info->kind != 2 && info->kind != 3)) continue;
            Zantor::ZTOpenGLTexture* texture = GetLoadedTexture(material, s);
            if (!texture) continue;
            if (info->kind == 2) {
                shader->sphereUnit = unit;
                shader->isSphereTexture = true;
                shader->sphereAdd = info->sphereMapMode == 1;
            } else {
                shader->toonUnit = unit;
                shader->isToonTexture = true;
            }
            gl::glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            gl::glBindTexture(GL_TEXTURE_2D, texture->GetName());
            ApplyTextureWrap(material, s);
            gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            ++unit;
        }
    }
    const bool began = shader->Begin(slot);
    if (began) {
        textured ? context.DrawLitTextured() : context.DrawLit();
        shader->End();
    }
    // The extra units are emptied and unit 0 is made active again, because later glBindTexture and
    // glTexParameteri calls act on whichever unit is active.
    for (int32_t u = 1; u < unit; ++u) {
        gl::glActiveTexture(GLenum(GL_TEXTURE0 + u));
        gl::glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (unit > 1) gl::glActiveTexture(GL_TEXTURE0);
    return began;
}

void N3DSceneDrawer::DrawOutline(N3DMesh* /*mesh*/, N3DMeshDrawContext& context, bool textured, float width,
                                 const N3DRGBA& color) {
    // This scope covers the enable flags and the current colour only. The face to cull and the
    // offset values are polygon state outside it, hence the cull face saved here and the resets at
    // the end.
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_CURRENT_BIT);
    GLint cullFace = GL_BACK;
    gl::glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    // A positive offset moves the outline a constant 30 depth steps away from the viewer, so the
    // surface stays in front where the two coincide.
    gl::glPolygonOffset(0.0f, 30.0f);
    gl::glEnable(GL_POLYGON_OFFSET_LINE);
    gl::glEnable(GL_POLYGON_OFFSET_FILL);
    gl::glColor4fv(color.data());
    if (outlineStyle == 1) {
        context.DrawWireLines(width);
    } else if (outlineStyle == 0 || outlineStyle == 2) {
        ApplyOutlineCulling();
        M44f modelView;
        gl::glGetFloatv(GL_MODELVIEW_MATRIX, &modelView[0][0]);
        V3f scale(1.0f);
        Imath::extractScaling(modelView, scale, false);
        const float length = scale.length();
        // Divides the width by the length of the scale vector, so that a scaled mesh does not get
        // a thicker shell. Width 1 at scale 1 gives 1 / 1.732 / 10, about 0.058; at scale 2 it
        // gives about 0.029, which the matrix doubles again. A zero scale gives 0 instead of a
        // division by zero.
        const float t = length > 0.0f ? width / length / 10.0f : 0.0f;
        const bool withTex = textured && !context.HasNoTexCoords();
        if (outlineStyle == 0)
            withTex ? context.DrawShellTextured(t) : context.DrawShell(t);
        else
            withTex ? context.DrawSmoothShellTextured(t) : context.DrawSmoothShell(t);
    }
    gl::glPolygonOffset(0.0f, 0.0f);
    gl::glDisable(GL_POLYGON_OFFSET_LINE);
    gl::glDisable(GL_POLYGON_OFFSET_FILL);
    gl::glCullFace(GLenum(cullFace));
}

// Draws the faces of one material, then their outline. With flags only marked faces are drawn, and
// a material that has none is skipped altogether.
void N3DSceneDrawer::DrawMaterialFaces(N3DMesh* mesh, N3DMaterial* material, N3DMeshDrawContext& context,
                                       const std::vector<uint8_t>* flags, N3DMaterial* overrideMaterial, float width,
                                       const N3DRGBA& color) {
    if (!material) return;
    Zantor::ZTOpenGLTexture* texture = textures ? GetLoadedTexture(material, 0) : nullptr;
    if (context.HasNoTexCoords()) texture = nullptr;
    std::vector<int32_t> drawn;
    if (flags) {
        if (!CollectDrawnFaces(material->triangles, *flags, drawn)) return;
        context.faceSubset = &drawn;
    } else {
        context.faceSubset = &material->triangles;
    }
    {
        N3DAttribScope attributes(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
        const bool textured = texture != nullptr;
        if (texture) {
            gl::glEnable(GL_TEXTURE_2D);
            gl::glBindTexture(GL_TEXTURE_2D, texture->GetName());
            ApplyTextureWrap(material, 0);
            SetFilters();
            texture->ApplyTextureMatrix(true);
        }
        if (!outlineOnly) {
            // The override replaces only the lighting colours; the texture, the face list, the
            // outline switch and the shader parameter still come from the mesh's own material.
            ApplyMaterial(overrideMaterial ? overrideMaterial : material);
            // The model matrix may scale the normals, and lighting needs them at unit length.
            gl::glEnable(GL_NORMALIZE);
            const bool lit = lighting && context.HasNormals();
            if (lit) EnableLights(lightCount);
            bool shaded = false;
            if (shaderMode != 0 && context.HasNormals()) shaded = DrawMeshWithShader(context, material, textured);
            // Mode 1 falls back to the fixed pipeline when the shader could not draw. Other
            // non-zero modes do so only for meshes without normals, and otherwise leave the
            // surface out.
            if (!shaded && (shaderMode == 0 || shaderMode == 1 || !context.HasNormals())) {
                if (lit && textured)
                    context.DrawLitTextured();
                else if (lit)
                    context.DrawLit();
                else if (textured)
                    context.DrawTextured();
                else {
                    if (useMaterialColour)
                        gl::glColor3f(material->colors[N3DMaterial::kDiffuse].r, material->colors[N3DMaterial::kDiffuse].g,
                                      material->colors[N3DMaterial::kDiffuse].b);
                    context.DrawPlain();
                }
            }
        }
        // With lighting off the outline shows its own flat colour instead of a material lit by the
        // scene.
        gl::glDisable(GL_LIGHTING);
        gl::glDisable(GL_TEXTURE_2D);
        if (!wireframe && outlines && material->outline) DrawOutline(mesh, context, textured, width, color);
    }
    // The subset may point to the local list above, so the context must not keep it after this
    // call.
    context.faceSubset = nullptr;
}

// Draws one material if given, otherwise all materials of the mesh that fit drawType: 1 takes
// opaque ones, 2 translucent ones, 0 both. The override is passed through for the lighting
// colours.
void N3DSceneDrawer::DrawMesh(N3DMesh* mesh, N3DMaterial* material, N3DMaterial* overrideMaterial, float width,
                              const N3DRGBA& color, bool projected, bool noTextures, int32_t drawType) {
    if (!mesh || !mesh->visible) return;
    const bool savedTextures = textures;
    // DrawMaterialFaces reads the member, so it is changed for this call and restored at the end.
    // The return for hidden meshes comes earlier and leaves it untouched.
    if (noTextures) textures = false;
    PushAllMatrices();
    {
        N3DAttribScope attributes(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
        GLint mode = GL_MODELVIEW;
        gl::glGetIntegerv(GL_MATRIX_MODE, &mode);
        gl::glMatrixMode(GL_MODELVIEW);
        // Projected meshes go without their world matrix; the context is told so below.
        if (!projected) {
            const M44f world = mesh->GetWorldMatrix();
            gl::glMultMatrixf(&world[0][0]);
        }
        if (wireframe) gl::glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        if (cullMode == 1 || cullMode == 2) {
            gl::glEnable(GL_CULL_FACE);
            gl::glCullFace(cullMode == 1 ? GL_BACK : GL_FRONT);
        } else {
            gl::glDisable(GL_CULL_FACE);
        }
        gl::glEnable(GL_DEPTH_TEST);
        ApplyAlphaAndBlend();
        gl::glColor3f(1, 1, 1);
        // Normals are requested only where something uses them: the shader, lighting or the plain
        // shell outline. The smooth shell of style 2 has a request of its own.
        const bool wantNormals = shaderMode != 0 || lighting || (!wireframe && outlines && outlineStyle == 0);
        const bool wantOutlineNormals = !wireframe && outlines && outlineStyle == 2;
        N3DMeshDrawContext context;
        context.Init(mesh, true, wantNormals, wantOutlineNormals);
        context.projected = projected;
        std::vector<uint8_t> flags;
        const std::vector<uint8_t>* highlight = nullptr;
        if (highlightNodes) {
            mesh->MarkTrianglesOfNodes(*highlightNodes, flags);
            highlight = &flags;
        }
        if (material) {
            DrawMaterialFaces(mesh, material, context, highlight, overrideMaterial, width, color);
        } else {
            for (N3DMaterial* m : mesh->materials) {
                if (!m) continue;
                // The comparison is made in double precision. An opacity of 0.99999 stored as a
                // float is about 0.99998999, so it counts as translucent, while 1 is opaque.
                const bool opaque = double(m->opacity) >= kOpaque;
                if ((drawType == 1 && !opaque) || (drawType == 2 && opaque)) continue;
                DrawMaterialFaces(mesh, m, context, highlight, overrideMaterial, width, color);
            }
        }
        gl::glBindTexture(GL_TEXTURE_2D, 0);
        gl::glMatrixMode(GLenum(mode));
    }
    PopAllMatrices();
    textures = savedTextures;
}

// Draws all faces of the layer through the stipple as a faint background. The highlight is taken
// away meanwhile, as DrawMesh would otherwise reduce the meshes to the marked faces, which the
// later material pass draws solid.
void N3DSceneDrawer::HalfTonePass(N3DObjectLayer* layer, N3DMaterial* overrideMaterial, bool projected) {
    N3DAttribScope attributes(GL_ENABLE_BIT);
    gl::glEnable(GL_POLYGON_STIPPLE);
    gl::glPolygonStipple(HalfTonePattern());
    const std::vector<N3DNode*>* saved = highlightNodes;
    highlightNodes = nullptr;
    const N3DLayerLook look = LayerLook(layer);
    for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
        const float width = layerOutlines ? look.width : outlineWidth;
        const N3DRGBA& color = layerOutlines ? look.color : outlineColour;
        DrawMesh(layer->GetMesh(m), nullptr, overrideMaterial, width, color, projected, look.noTextures, 0);
    }
    highlightNodes = saved;
}

// True says that this was a pick frame, even if there was no camera or the view could not be set
// up, so Draw stops in each of these cases.
bool N3DSceneDrawer::DrawPickImage(N3DScene* scene, N3DCamera* camera, N3DSelector* selector) {
    if (!selector || !selector->picking) return false;
    // A pick frame draws nothing visible; the pick renderer answers the selector's hits.
    if (!camera) return true;
    N3DPickRenderer picker;
    picker.Init(selector, cullMode, wireframe, boxBones, pickFallback, highlightNodes);
    if (!picker.SetupView(camera->GetViewMatrix(), camera->GetProjectionMatrix())) return true;
    picker.PickBones(scene, boneSizeFactor, boneMaxWidth, camera);
    if (showMeshes) picker.PickLayerMeshes(scene, pickByLayer, camera);
    if (pickNodes) {
        picker.PickAttachedNodePoints(scene, camera);
        if (showSkeletons) picker.PickAuxiliaryNodes(scene, camera);
    }
    picker.Finish();
    return true;
}

// A replacement takes the place of both the material and its override, and it ignores the layer's
// no-texture switch. With layer outlines on, the look comes from the first layer holding the mesh,
// which may differ from the layer that entered it in the map.
void N3DSceneDrawer::DrawMaterialOrder(N3DScene* scene, const N3DMaterialOrderMap& map, N3DMaterial* replacement,
                                       bool useProjected) {
    for (const auto& [key, entries] : map) {
        for (const N3DDrawEntry& entry : entries) {
            float width = outlineWidth;
            N3DRGBA color = outlineColour;
            bool noTextures = false;
            if (layerOutlines) {
                if (N3DObjectLayer* owner = FirstLayerWithMesh(scene, entry.mesh)) {
                    const N3DLayerLook look = LayerLook(owner);
                    width = look.width;
                    color = look.color;
                    noTextures = look.noTextures;
                }
            }
            const bool projected = useProjected && entry.projected;
            if (replacement)
                DrawMesh(entry.mesh, replacement, replacement, width, color, projected, false, 0);
            else
                DrawMesh(entry.mesh, entry.material, entry.overrideMaterial, width, color, projected, noTextures, 0);
        }
    }
}

void N3DSceneDrawer::Draw(N3DScene* scene, N3DSelect* selectionA, N3DSelect* selectionB, N3DSelect* selectionC,
                          N3DSelect* selectionD, N3DSelector* selector, N3DCamera* camera, bool refresh) {
    if (!scene) return;
    // The pick test comes first, so a pick frame neither starts nor replays a display list.
    if (DrawPickImage(scene, camera, selector) || BeginDisplayList()) return;
    std::vector<N3DObjectLayer*> visible;
    for (N3DObjectLayer* layer : scene->GetLayers())
        if (layer && layer->IsVisible()) visible.push_back(layer);
    if (showMeshes) {
        N3DMaterialOrderMap map;
        lightCount = SetupSceneLights(scene);
        // Accepting equal depth lets later passes draw the same faces again over earlier ones, as
        // the solid faces do over the half-tone pass.
        gl::glDepthFunc(GL_LEQUAL);
        for (N3DObjectLayer* layer : visible) {
            N3DMaterial* overrideMaterial = layer->overrideOn ? layer->overrideMaterial.get() : nullptr;
            if (refresh) layer->ClearDeformCaches();
            if (layer->HasBonePerspective()) {
                // The camera is handed over before the update, and both come before this layer's
                // meshes are drawn in any pass.
                layer->SetBonePerspectiveCamera(camera);
                layer->UpdateBonePerspectives();
            }
            if (highlightNodes) HalfTonePass(layer, overrideMaterial, IsProjected(layer));
            GroupMeshesByMaterialOrder(map, layer, overrideMaterial);
        }
        // Drawing starts only after all layers are in the map, so the draw order applies across
        // layers and not just within each one.
        DrawMaterialOrder(scene, map, nullptr, true);
        // Selection colours follow in loops of their own after all materials, since a surface
        // drawn later at the same depth would paint over them.
        for (N3DObjectLayer* layer : visible) {
            const bool projected = IsProjected(layer);
            for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
                N3DMesh* mesh = layer->GetMesh(m);
                if (selectionB) {
                    DrawSelectedFaces(mesh, selectionB, {1, 0, 0, 0.5f}, true, false, false, projected);
                    DrawSelectedFaces(mesh, selectionB, {0, 0, 0, 0.5f}, false, false, true, projected);
                }
                if (selectionD) DrawSelectedFaces(mesh, selectionD, {0, 0, 1, 0.5f}, true, false, false, projected);
            }
        }
        if (selectionA) {
            for (N3DObjectLayer* layer : visible) {
                const bool projected = IsProjected(layer);
                for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m)
                    DrawSelectedMesh(layer->GetMesh(m), selectionA, {0, 0, 1, 0.5f}, true, projected);
            }
        }
    }
    // Skeleton pass: unselected bones first, selected ones over them.
    for (N3DObjectLayer* layer : visible) {
        N3DBonePerspective* perspective = layer->IsBonePerspectiveActive() ? layer->bonePerspective.get() : nullptr;
        if (!highlightNodes) {
            if (layerSkeletons) DrawLayerSkeleton(layer, camera);
            DrawNodeTree(layer->root, selectionB, selectionC, selectionD, camera, perspective, layer->showAllBones, true, 1);
            DrawNodeTree(layer->root, selectionB, selectionC, selectionD, camera, perspective, layer->showAllBones, true, 2);
        } else {
            // With highlighted nodes set, only these are drawn in place of the layer's whole tree,
            // in one pass instead of two.
            for (N3DNode* node : *highlightNodes)
                DrawNodeTree(node, selectionB, selectionC, selectionD, camera, perspective, layer->showAllBones, false, 0);
        }
    }
    EndDisplayList();
    // The count belongs to this frame's lights; the next Draw that shows meshes works it out
    // again.
    lightCount = 0;
}

// Switches lighting and outlines off for one Draw and then restores them. Toon shading therefore
// uses slot 2 instead of slot 1 during the call.
void N3DSceneDrawer::DrawUnlit(N3DScene* scene, N3DSelect* selectionA, N3DSelect* selectionB, N3DSelect* selectionC,
                               N3DSelect* selectionD, N3DSelector* selector, N3DCamera* camera, bool refresh) {
    const bool savedLighting = lighting, savedOutlines = outlines;
    lighting = false;
    outlines = false;
    Draw(scene, selectionA, selectionB, selectionC, selectionD, selector, camera, refresh);
    lighting = savedLighting;
    outlines = savedOutlines;
}

} // namespace N3DCore
