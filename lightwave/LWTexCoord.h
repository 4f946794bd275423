#pragma once
// Texture coordinates of polygon corners: planar, cylindrical, spherical and cubic projections of a texture
// layer, coordinates from "TXUV" maps and polygon tags, and the per-layer coordinate table.
#include <cstdint>
#include <memory>

#include "lightwave/LWObjectContext.h"

struct LWTextureLayer;

// UV flags.
enum : uint32_t {
    LW_UV_SHARE = 2,
    LW_UV_SHIFT = 4,
    LW_UV_SIDE_FILE = 8,
    LW_UV_SIDE_COLOURS = 16,
    LW_UV_SIDE_NORMALS = 32,
};

// One corner's result of a projection.
struct LWUVVertex {
    double u, v, w;
    int32_t point;
    const char* surfaceName;
};

int32_t LWUVCount(LWCtx* ctx);
int32_t LWUVAdd(LWCtx* ctx, double u, double v, double w);
int32_t LWUVFindOrAdd(LWCtx* ctx, int32_t point, double u, double v, double w);
LWTexCoord* LWUVGet(LWCtx* ctx, int32_t index);
int32_t LWUVSet(LWCtx* ctx, int32_t index, double u, double v, double w);
int32_t LWUVComputeAll(LWCtx* ctx, uint16_t channelMask, uint16_t textureCount, uint32_t flags);
// The current layer's part of LWUVComputeAll, without selecting the first textures over every layer; computed
// tells whether coordinates were made (not read from a side file).
int32_t LWUVComputeLayer(LWCtx* ctx, uint16_t channelMask, uint16_t textureCount, uint32_t flags, bool* computed);
int32_t LWUVComputeTexture(LWCtx* ctx, uint16_t channel, uint16_t textureIndex, uint32_t flags);
// result holds one record per corner of the polygon. 13 when a vertex-map projection lacks a coordinate;
// 8 for a front or unknown projection, which defines no coordinates.
int32_t LWUVProjectPolygon(LWCtx* ctx, LWTextureLayer* texture, uint32_t flags, int32_t polygon, LWUVVertex* result);
int32_t LWUVReadSideFile(LWCtx* ctx, uint32_t flags);

// The coordinates of one computation shared per point (UV flag 2). A corner asks for an equal coordinate
// among those its point's corners hold, through the coordinates kept per point while the library's own
// find-or-add is installed (an installed replacement is asked instead); a polygon's corners are kept once
// its indices are set, as they become visible to the corner walk then. Throws std::bad_alloc.
struct LWUVKept;

class LWUVSharing {
public:
    LWUVSharing(LWCtx* ctx, uint32_t flags);
    ~LWUVSharing();
    int32_t Store(int32_t point, double u, double v, double w);
    void Kept(const int32_t* points, const int32_t* indices, int32_t n);

private:
    LWCtx* ctx_;
    uint32_t flags_;
    std::unique_ptr<LWUVKept> kept_;
};

// The steps of a projection, for their tests.
void LWUVFoldSeam(double* values, int32_t n, double wrap);
void LWUVShiftToUnit(double* values, int32_t n);
double LWUVSnap(double value);
