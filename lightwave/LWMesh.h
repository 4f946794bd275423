#pragma once
// Render-ready meshes of the current polygon list: triangle strips, fans around much-used points, line
// strips and point lists, each of one surface, keyed so that opaque surfaces come first.
#include <cstdint>

#include "lightwave/LWObjectContext.h"

struct LWMeshSettings {
    uint32_t flags;    // 1 fans first, 2 sort by key, 4 strips may join across differing corner attributes
    uint32_t options;  // 1 try every start corner of a strip's first polygon
    int32_t maxLength;  // nodes of a mesh at most; 0 or less: no limit
    int32_t fanMinimum;
};

int32_t LWMeshCount(LWCtx* ctx);
LWMesh* LWMeshGet(LWCtx* ctx, int32_t index);
LWMeshNode* LWMeshNodeGet(LWCtx* ctx, int32_t mesh, int32_t n);
int32_t LWMeshesBuild(LWCtx* ctx, const LWMeshSettings* settings);
int32_t LWMeshesFree(LWCtx* ctx);
int32_t LWMeshesSort(LWCtx* ctx);
