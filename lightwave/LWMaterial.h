#pragma once
// Materials: the ready-to-use shading values of a surface, filled from its parsed SURF body (LWOB or LWO2)
// and evaluated at the context's time, with one texture layer per image texture; and the surface
// materials of a context (built on first request, texture counts and selection).
#include <cstdint>

#include "lightwave/LWMatrix4.h"
#include "lightwave/LWObjectModel.h"

struct LWObjectContext;
struct LWEvalEnvelope;

// Channel bits of materials, texture layers and texture nodes.
enum : uint16_t {
    LW_CHANNEL_COLOUR = 1,
    LW_CHANNEL_DIFFUSE = 2,
    LW_CHANNEL_LUMINOSITY = 4,
    LW_CHANNEL_SPECULAR = 8,
    LW_CHANNEL_REFLECTION = 16,
    LW_CHANNEL_TRANSPARENCY = 32,
    LW_CHANNEL_BUMP = 64,
    LW_CHANNEL_TRANSLUCENCY = 128,
};

// Material flags.
enum : uint16_t {
    LW_MATERIAL_SMOOTHING = 1,
    LW_MATERIAL_REFLECTION_IMAGE = 8,
    LW_MATERIAL_DOUBLE_SIDED = 0x20,
    LW_MATERIAL_COLOUR_HIGHLIGHTS = 0x200,
    LW_MATERIAL_REFRACTION_IMAGE = 0x400,
};

// Texture layer flags.
enum : int16_t {
    LW_TEXTURE_IMAGE = 2,
    LW_TEXTURE_ALPHA_IMAGE = 4,
    LW_TEXTURE_REFERENCE_OBJECT = 0x100,
};

constexpr int LW_TEXTURE_TEXT_SIZE = 255;

struct LWTextureLayer {
    int16_t flags;
    uint16_t channel;
    int16_t index;
    int16_t projection;  // 0 planar, 1 cylindrical, 2 spherical, 3 cubic, 4 front, 5 vertex map
    int16_t axis;
    float opacity;
    int16_t opacityType;
    int16_t negative;
    float size[3];
    float centre[3];
    float rotation[3];  // heading, pitch, bank
    float bumpAmplitude;
    float widthWrapAmount, heightWrapAmount;
    int16_t widthWrap, heightWrap;  // 0 reset, 1 repeat, 2 mirror, 3 edge
    char imageName[LW_TEXTURE_TEXT_SIZE];
    char alphaImageName[LW_TEXTURE_TEXT_SIZE];
    char referenceObject[LW_TEXTURE_TEXT_SIZE];
    char vertexMapName[LW_TEXTURE_TEXT_SIZE];
    LWEvalEnvelope* opacityEnvelope;
    LWEvalEnvelope* sizeEnvelope;  // chains of three
    LWEvalEnvelope* centreEnvelope;
    LWEvalEnvelope* rotationEnvelope;
    LWMatrix4 matrix;
    LWTextureLayer* next;
};

struct LWMaterial {
    char name[LW_NAME_SIZE];
    int16_t kind;  // 1 from LWOB, 2 from LWO2
    uint16_t flags;
    double time;  // of the last evaluation
    float colour[4];
    float diffuseColour[4];
    float specularColour[4];
    float glossiness;  // 0 to 128
    float luminousColour[4];
    float diffuse;
    float specular;
    float luminosity;
    float reflection;
    float refractionIndex;
    float smoothingAngle;  // radians
    float transparency;
    float colourHighlights;
    int16_t reflectionOptions;
    char reflectionImage[258];
    float reflectionSeamAngle;
    int16_t refractionOptions;
    char refractionImage[258];
    float refractionSeamAngle;
    char colourMapName[LW_NAME_SIZE];
    uint32_t colourMapType;
    LWEvalEnvelope* colourEnvelope;  // a chain of three: r, g, b
    LWEvalEnvelope* diffuseEnvelope;
    LWEvalEnvelope* specularEnvelope;
    LWEvalEnvelope* luminosityEnvelope;
    LWEvalEnvelope* reflectionEnvelope;
    LWEvalEnvelope* refractionIndexEnvelope;
    LWEvalEnvelope* transparencyEnvelope;
    LWEvalEnvelope* colourHighlightsEnvelope;
    char sideFilePath[LW_PATH_SIZE];
    char comment[LW_NAME_SIZE];
    int32_t textureCount;
    LWTextureLayer* textures;
    LWTextureLayer* selectedTexture;
    void* parsed;  // LWOBSurfaceChunks or LWO2SurfaceChunks by the context's kind, owned
};

LWMaterial* LWMaterialNew(LWObjectContext* ctx, const char* name);
int32_t LWMaterialFree(LWObjectContext* ctx, LWMaterial* material);
LWTextureLayer* LWTextureAdd(LWObjectContext* ctx, LWMaterial* material);
LWTextureLayer* LWTextureFind(LWObjectContext* ctx, LWMaterial* material, uint16_t channel, int32_t n);

void LWMaterialDefaults(LWObjectContext* ctx, LWMaterial* material);
void LWMaterialFromLWOB(LWObjectContext* ctx, LWMaterial* material);
void LWMaterialFromLWO2(LWObjectContext* ctx, LWMaterial* material);
void LWMaterialEvaluate(LWObjectContext* ctx, LWMaterial* material);
int16_t LWProjectionFromName(LWObjectContext* ctx, const char* text);

// The surface materials of a context.
LWMaterial* LWSurfaceMaterial(LWObjectContext* ctx, int32_t surface);
// channel: 1 colour ... 8 translucency (a number, not a bit).
int32_t LWTextureCount(LWObjectContext* ctx, int32_t surface, uint16_t channel);
// channel: a channel bit, 0 clears every selection.
int32_t LWTextureSelect(LWObjectContext* ctx, uint16_t channel, int32_t n);
