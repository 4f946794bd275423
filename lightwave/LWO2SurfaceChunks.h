#pragma once
// The parsed form of an LWO2 SURF body (the sub-chunks after the names) and of its texture blocks:
// parsing, sizing, packing and freeing, and the lookup of a channel's image blocks.
#include <cstdint>
#include <cstdio>

#include "lightwave/LWObjectModel.h"

struct LWObjectContext;
struct LWMemCursor;

// Every part begins with the size of its body on file.
struct LWO2Colour {  // also the vector of CNTR, SIZE and ROTA
    uint16_t size;
    float colour[3];
    int32_t envelope;
};
struct LWO2ValueEnvelope {
    uint16_t size;
    float value;
    int32_t envelope;
};
struct LWO2Value {
    uint16_t size;
    float value;
};
struct LWO2Short {
    uint16_t size;
    uint16_t value;
};
struct LWO2Index {
    uint16_t size;
    int32_t index;
};
struct LWO2Glow {
    uint16_t size;
    uint16_t type;
    float intensity;
    int32_t intensityEnvelope;
    float glowSize;
    int32_t sizeEnvelope;
};
struct LWO2Line {
    uint16_t size;
    uint16_t flags;
    float width;
    int32_t widthEnvelope;
    float colour[3];
    int32_t colourEnvelope;
};
struct LWO2Alpha {
    uint16_t size;
    uint16_t mode;
    float value;
};
// CMNT, and the names of VMAP, NAME and OREF.
struct LWO2Text {
    uint16_t size;
    char text[LW_NAME_SIZE];
};
struct LWO2VertexColour {
    uint16_t size;
    float intensity;
    int32_t envelope;
    int32_t mapType;
    char mapName[LW_NAME_SIZE];
};

struct LWO2Wrap {
    uint16_t size;
    uint16_t widthWrap, heightWrap;
};
struct LWO2Antialiasing {
    uint16_t size;
    uint16_t aaFlags;
    float strength;
};
struct LWO2Sticky {
    uint16_t size;
    uint16_t stickyOn;
    float stickyTime;
};
struct LWO2Values {
    uint16_t size;
    uint16_t valueCount;
    float values[3];
};
struct LWO2FloatParameters {
    uint16_t size;
    int32_t paramCount;
    float* params;
};
struct LWO2IntegerParameters {
    uint16_t size;
    int32_t paramCount;
    int16_t* params;
};
struct LWO2EnvelopeParameters {
    uint16_t size;
    int32_t paramCount;
    int32_t* params;
};
struct LWO2Function {
    uint16_t size;
    char functionName[LW_NAME_SIZE];
    uint16_t dataSize;
    uint8_t* data;
};
struct LWO2Channel {
    uint16_t size;
    int32_t channelId;
};
struct LWO2Opacity {
    uint16_t size;
    uint16_t opacityType;
    float opacity;
    int32_t envelope;
};
struct LWO2Falloff {
    uint16_t size;
    uint16_t falloffType;
    float vector[3];
    int32_t envelope;
};

struct LWO2BlockHeader {
    uint16_t size;
    char ordinal[LW_NAME_SIZE];
    LWO2Channel* channel;
    LWO2Text* layerName;
    LWO2Opacity* opacity;
    LWO2Short* enabled;
    LWO2Short* negative;
    LWO2Short* headerAxis;
};

struct LWO2TextureMap {
    uint16_t size;
    LWO2Colour* centre;
    LWO2Colour* scale;
    LWO2Colour* rotation;
    LWO2Text* objectReference;
    LWO2Falloff* falloff;
    LWO2Short* coordinateSystem;
};

struct LWO2TextureBlock {
    uint16_t size;
    int32_t headerType;
    LWO2BlockHeader* header;
    LWO2TextureMap* textureMap;
    LWO2Short* projection;
    LWO2Short* axis;
    LWO2Short* blockFlags;
    LWO2Index* image;
    LWO2Wrap* wrap;
    LWO2ValueEnvelope* wrapWidth;
    LWO2ValueEnvelope* wrapHeight;
    LWO2Text* uvMap;
    LWO2Antialiasing* antialiasing;
    LWO2Short* pixelBlending;
    LWO2Sticky* sticky;
    LWO2ValueEnvelope* textureAmplitude;
    LWO2Colour* blockColour;
    LWO2Values* values;
    LWO2FloatParameters* floatParameters;
    LWO2IntegerParameters* integerParameters;
    LWO2EnvelopeParameters* envelopeParameters;
    LWO2Value* gradientStart;
    LWO2Value* gradientEnd;
    LWO2Function* function;
};

struct LWO2SurfaceChunks {
    LWO2Colour* colour;
    LWO2ValueEnvelope* diffuse;
    LWO2ValueEnvelope* luminosity;
    LWO2ValueEnvelope* specular;
    LWO2ValueEnvelope* reflection;
    LWO2ValueEnvelope* transparency;
    LWO2ValueEnvelope* translucency;
    LWO2ValueEnvelope* sharpness;
    LWO2ValueEnvelope* glossiness;
    LWO2ValueEnvelope* bump;
    LWO2Value* smoothing;
    LWO2Short* reflectionOptions;
    LWO2Short* sidedness;
    LWO2Index* reflectionImage;
    LWO2ValueEnvelope* reflectionSeam;
    LWO2ValueEnvelope* refractionIndex;
    LWO2ValueEnvelope* colourHighlights;
    LWO2Short* transparencyOptions;
    LWO2Index* refractionImage;
    LWO2ValueEnvelope* refractionSeam;
    LWO2ValueEnvelope* colourFilter;
    LWO2ValueEnvelope* additiveTransparency;
    LWO2Value* alphaValue;
    LWO2ValueEnvelope* glowValue;
    LWO2Glow* glow;
    LWO2Line* line;
    LWO2Colour* lineColour;
    LWO2ValueEnvelope* lineSize;
    LWO2Alpha* alphaMode;
    LWO2Text* comment;
    LWO2VertexColour* vertexColour;
    LWO2ValueEnvelope* reflectionBlur;
    LWO2ValueEnvelope* refractionBlur;
    LWO2TextureBlock* blocks;
    uint16_t blockCount;
};

// A null record makes a new one (null when memory runs out); the record is zero-filled first.
LWO2SurfaceChunks* LWO2SurfParse(LWObjectContext* ctx, int32_t size, const void* body, LWO2SurfaceChunks* record);
int32_t LWO2SurfSize(LWObjectContext* ctx, LWO2SurfaceChunks* record);
// Writes the body into buffer, which is at least LWO2SurfSize bytes long; returns that size.
int32_t LWO2SurfPack(LWObjectContext* ctx, void* buffer, LWO2SurfaceChunks* record);
// Frees every part and block; the record itself stays the caller's, zero-filled.
void LWO2SurfFree(LWObjectContext* ctx, LWO2SurfaceChunks* record);

int32_t LWO2BlockParse(LWObjectContext* ctx, LWO2SurfaceChunks* surface, uint16_t size, LWMemCursor* cursor);
int32_t LWO2BlockHeaderParse(LWObjectContext* ctx, LWO2BlockHeader* header, uint16_t size, LWMemCursor* cursor);
int32_t LWO2TMapParse(LWObjectContext* ctx, LWO2TextureBlock* block, uint16_t size, LWMemCursor* cursor);
uint16_t LWO2BlockSize(LWObjectContext* ctx, LWO2TextureBlock* block);
uint16_t LWO2BlockHeaderSize(LWObjectContext* ctx, LWO2BlockHeader* header);
uint16_t LWO2TMapSize(LWObjectContext* ctx, LWO2TextureMap* map);
void LWO2BlockPack(LWObjectContext* ctx, const LWO2TextureBlock* block, LWMemCursor* cursor);
void LWO2BlockHeaderPack(LWObjectContext* ctx, const LWO2BlockHeader* header, int32_t headerType, LWMemCursor* cursor);
void LWO2TMapPack(LWObjectContext* ctx, const LWO2TextureMap* map, LWMemCursor* cursor);
// The n-th block (from 0) of the channel with an image; null when there is none.
LWO2TextureBlock* LWO2FindImageBlock(LWObjectContext* ctx, LWO2SurfaceChunks* surface, int32_t channelId, int32_t n);
// The next image block of the channel at or after from, which moves past it; null at the end.
LWO2TextureBlock* LWO2NextImageBlock(LWO2SurfaceChunks* surface, int32_t channelId, uint32_t& from);

// The dump of a parsed body: present parts only, in a fixed order of their own, sizes as last computed.
void LWO2SurfDump(LWObjectContext* ctx, const LWO2SurfaceChunks* record, FILE* stream);
void LWO2BlockDump(LWObjectContext* ctx, const LWO2TextureBlock* block, FILE* stream);
void LWO2BlockHeaderDump(LWObjectContext* ctx, const LWO2BlockHeader* header, int32_t headerType, FILE* stream);
void LWO2TMapDump(LWObjectContext* ctx, const LWO2TextureMap* map, FILE* stream);
