#pragma once
// The parsed form of an LWOB SURF body (the sub-chunks after the surface name): surface values, textures
// that own the sub-chunks following their opening one, image references that own their parameters, and
// shaders with their data; parsing, sizing, packing, freeing and dumping.
#include <cstdint>
#include <cstdio>

#include "lightwave/LWObjectModel.h"

struct LWObjectContext;
struct LWMemCursor;

// Every sub-record begins with the size of its body on file.
struct LWOBImageSequence {
    uint16_t size;
    uint16_t offset, flags, loopLength;
};

struct LWOBLayerFields {
    uint16_t size;
    uint32_t fields[2];
};

struct LWOBColourCycle {
    uint16_t size;
    uint16_t values[3];
};

struct LWOBImageRef {
    uint16_t size;
    char name[1026];
    LWOBImageSequence* sequence;
    LWOBLayerFields* layerFields;
    LWOBColourCycle* colourCycle;
};

// COLR and TCLR: red, green, blue and a spare byte as they stand.
struct LWOBBytes {
    uint16_t size;
    uint8_t bytes[4];
};
// SPBF: four bytes as they stand.
struct LWOBSpbf {
    uint16_t size;
    uint8_t bytes[4];
};
struct LWOBWord {
    uint16_t size;
    uint16_t value;
};
struct LWOBLevel {
    uint16_t size;
    int16_t value;
};
struct LWOBFloat {
    uint16_t size;
    float value;
};
struct LWOBVector {
    uint16_t size;
    float vector[3];
};
// ALPH (two options) and TWRP (width and height wrap).
struct LWOBWordPair {
    uint16_t size;
    uint16_t values[2];
};
struct LWOBText {
    uint16_t size;
    char text[LW_NAME_SIZE];
};

struct LWOBTexture {
    int32_t channelId;
    uint16_t size;
    char typeName[258];
    LWOBWord* textureFlags;
    LWOBText* referenceObject;
    LWOBVector* textureSize;
    LWOBVector* textureCentre;
    LWOBVector* textureFalloff;
    LWOBVector* textureVelocity;
    LWOBBytes* textureColour;
    LWOBLevel* textureValue;
    LWOBFloat* textureAmplitude;
    LWOBFloat* floatParam[5];
    LWOBLevel* intParam[5];
    LWOBFloat* spareParam[5];
    LWOBWord* frequencies;
    LWOBImageRef* textureImageRef;
    LWOBImageRef* alphaImageRef;
    LWOBWordPair* textureWrap;
    LWOBFloat* antialiasingStrength;
    LWOBFloat* textureOpacity;
};

struct LWOBShaderData {
    uint16_t dataSize;
    uint8_t* data;
};

struct LWOBShader {
    uint16_t size;
    char name[1026];
    LWOBShaderData* data;
};

struct LWOBSurfaceChunks {
    LWOBBytes* baseColour;
    LWOBWord* surfaceFlags;
    LWOBLevel* diffuseLevel;
    LWOBLevel* luminosityLevel;
    LWOBLevel* specularLevel;
    LWOBLevel* reflectionLevel;
    LWOBLevel* transparencyLevel;
    LWOBFloat* diffuseValue;
    LWOBFloat* luminosityValue;
    LWOBFloat* specularValue;
    LWOBFloat* reflectionValue;
    LWOBFloat* transparencyValue;
    LWOBLevel* glossinessLevel;
    LWOBWord* reflectionMode;
    LWOBImageRef* reflectionImageRef;
    LWOBFloat* reflectionSeamAngle;
    LWOBFloat* refractionIndexValue;
    LWOBFloat* edgeTransparency;
    LWOBFloat* smoothingAngle;
    LWOBFloat* glow;
    LWOBWordPair* alphaOptions;
    LWOBSpbf* spbf;
    LWOBTexture* textures;
    LWOBShader* shaders;
    uint16_t textureCount;
    uint16_t shaderCount;
};

// A null record makes a new one (null when memory runs out); the record is zero-filled first.
LWOBSurfaceChunks* LWOBSurfParse(LWObjectContext* ctx, int32_t size, const void* body, LWOBSurfaceChunks* record);
int32_t LWOBSurfSize(LWObjectContext* ctx, LWOBSurfaceChunks* record);
uint16_t LWOBTextureSize(LWObjectContext* ctx, LWOBTexture* texture);
uint16_t LWOBImageParamsSize(LWObjectContext* ctx, LWOBImageRef* imageRef);
// Writes the body into buffer, which is at least LWOBSurfSize bytes long; returns that size.
int32_t LWOBSurfPack(LWObjectContext* ctx, void* buffer, LWOBSurfaceChunks* record);
void LWOBTexturePack(LWObjectContext* ctx, const LWOBTexture* texture, LWMemCursor* cursor);
void LWOBImageParamsPack(LWObjectContext* ctx, const LWOBImageRef* imageRef, LWMemCursor* cursor);
// Frees everything the record owns; the record itself stays the caller's, zero-filled.
void LWOBSurfFree(LWObjectContext* ctx, LWOBSurfaceChunks* record);
void LWOBImageParamsFree(LWObjectContext* ctx, LWOBImageRef* imageRef);
LWOBShaderData* LWOBShaderDataNew(LWObjectContext* ctx, LWOBShader* shader, uint16_t n);
// One more zero-filled texture (shader) at the end of the array; null when memory runs out or the count
// is full.
LWOBTexture* LWOBAddTexture(LWObjectContext* ctx, LWOBSurfaceChunks* record);
LWOBShader* LWOBAddShader(LWObjectContext* ctx, LWOBSurfaceChunks* record);
// The n-th texture (from 0) of the channel id that has an image; null when there is none.
LWOBTexture* LWOBFindImageTexture(LWObjectContext* ctx, LWOBSurfaceChunks* record, int32_t channelId, int32_t n);
// The next image texture of the channel at or after from, which moves past it; null at the end.
LWOBTexture* LWOBNextImageTexture(LWOBSurfaceChunks* record, int32_t channelId, uint32_t& from);

void LWOBSurfDump(LWObjectContext* ctx, const LWOBSurfaceChunks* record, FILE* stream);
void LWOBTextureDump(LWObjectContext* ctx, const LWOBTexture* texture, FILE* stream);
void LWOBImageParamsDump(LWObjectContext* ctx, const LWOBImageRef* imageRef, FILE* stream);
