#pragma once
// The vector-layer table through which plug-ins read and build vector layers: add vector and balloon
// layers to a folder, walk the objects and points of a layer with a cursor, read and edit them, add
// strokes and balloons, and smooth the layer. Pointer-sized slots, the first the table's size in bytes; a
// returned handle is new and the plug-in gives it back to Release.
#include <cstdint>

#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/vector/ZTWrapVectorManager.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

// What GetObjectInfo writes: 48 bytes, little-endian.
struct SVectorObjectInfoForPlugIn {
    int32_t size;
    // 0 straight, 1 quadratic, 2 cubic, 3 spline.
    int32_t pointKind;
    // 1 closed, 2 joins kept; 0x10, 0x20, 0x40 the brush's size-by-pressure, thickness-source and
    // rotation-follows-the-pen flags.
    int32_t bits;
    int32_t brushKind;
    double width;
    double opacity;
    double rotation;
    double thickness;
};
static_assert(sizeof(SVectorObjectInfoForPlugIn) == 48);

using ZTWrapVector = ZTWrapVectorManager;

struct SVectorFunctionsForPlugIn {
    uintptr_t size;
    // A folder handle; index below 0 appends. The three settings are the colour type (index, black,
    // white). A negative name length gives no layer.
    ZTWrapLayer* (*AddVectorLayer)(ZTWrapLayer* folder, int32_t index, const char16_t* name, int32_t unitCount,
                                   int32_t colorIndex, int32_t black, int32_t white);
    void (*Release)(void* handle);
    int32_t (*IsVectorLayer)(ZTWrapVector* handle);
    // Null when the layer holds no vector data.
    ZTWrapVector* (*CreateVectorHandle)(ZTWrapLayer* layer);
    int32_t (*RefreshLayer)(ZTWrapVector* handle);
    int32_t (*CountStrokes)(ZTWrapVector* handle);
    int32_t (*CountFills)(ZTWrapVector* handle);
    int32_t (*GetPointCount)(ZTWrapVector* handle);
    // 1 when the cursor now stands on an object.
    int32_t (*FirstStroke)(ZTWrapVector* handle);
    int32_t (*LastStroke)(ZTWrapVector* handle);
    int32_t (*FirstFill)(ZTWrapVector* handle);
    int32_t (*LastFill)(ZTWrapVector* handle);
    int32_t (*FirstPoint)(ZTWrapVector* handle);
    int32_t (*LastPoint)(ZTWrapVector* handle);
    int32_t (*NextObject)(ZTWrapVector* handle);
    int32_t (*PreviousObject)(ZTWrapVector* handle);
    int32_t (*NextPoint)(ZTWrapVector* handle);
    int32_t (*PreviousPoint)(ZTWrapVector* handle);
    // Curve type 0 to 3 (straight, quadratic, cubic, spline); flags 1 closed, 2 joins kept, 0x10 size by
    // pressure, 0x20 thickness curve, 0x40 rotation follows the pen. Colours are full-scale channels.
    int32_t (*AddStroke)(ZTWrapVector* handle, int32_t unused, int32_t curveType, int32_t flags, int32_t antiAlias,
                         double width, double opacity, double rotation, double thickness, uint32_t red,
                         uint32_t green, uint32_t blue);
    void (*GetObjectInfo)(ZTWrapVector* handle, SVectorObjectInfoForPlugIn* info);
    void (*GetObjectColor)(ZTWrapVector* handle, uint32_t* red, uint32_t* green, uint32_t* blue);
    void (*GetObjectBounds)(ZTWrapVector* handle, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
    int32_t (*UpdateObjectBounds)(ZTWrapVector* handle);
    int32_t (*AppendPoint)(ZTWrapVector* handle, double x, double y);
    int32_t (*GetPointPosition)(ZTWrapVector* handle, double* x, double* y);
    int32_t (*GetPointIndexed)(ZTWrapVector* handle, double* x, double* y, int32_t index);
    int32_t (*SetPointIndexed)(ZTWrapVector* handle, double x, double y, int32_t index);
    double (*GetPointValueA)(ZTWrapVector* handle);
    int32_t (*SetPointValueA)(ZTWrapVector* handle, double value);
    double (*GetPointValueB)(ZTWrapVector* handle);
    int32_t (*SetPointValueB)(ZTWrapVector* handle, double value);
    int32_t (*SetPointValueBByCurve)(ZTWrapVector* handle, double value);
    double (*GetPointValueC)(ZTWrapVector* handle);
    int32_t (*SetPointValueC)(ZTWrapVector* handle, double value);
    double (*GetPointValueD)(ZTWrapVector* handle);
    int32_t (*SetPointValueD)(ZTWrapVector* handle, double value);
    int32_t (*GetPointFlag)(ZTWrapVector* handle);
    int32_t (*SetPointFlag)(ZTWrapVector* handle, int32_t corner);
    int32_t (*SetPointTriple)(ZTWrapVector* handle, double length, double dirX, double dirY);
    // At the start when atStart is not null, else at the end.
    int32_t (*AppendSegment)(ZTWrapVector* handle, double x1, double y1, double x2, double y2, const void* atStart);
    ZTWrapLayer* (*AddBalloonLayer)(ZTWrapLayer* folder, int32_t index, const char16_t* name, int32_t unitCount,
                                    int32_t colorIndex, int32_t black, int32_t white);
    int32_t (*CountBalloons)(ZTWrapVector* handle);
    int32_t (*FirstBalloon)(ZTWrapVector* handle);
    int32_t (*LastBalloon)(ZTWrapVector* handle);
    int32_t (*AddBalloon)(ZTWrapVector* handle, int32_t unused, int32_t curveType, int32_t flags, int32_t antiAlias,
                          double width, double opacity, double rotation, double thickness, int32_t outline,
                          uint32_t lineRed, uint32_t lineGreen, uint32_t lineBlue, int32_t fill, uint32_t fillRed,
                          uint32_t fillGreen, uint32_t fillBlue);
    int32_t (*SmoothObjects)(ZTWrapVector* handle, int32_t strength, int32_t smoothCorners);
};

// Built once, on the first call.
SVectorFunctionsForPlugIn* GetVectorFunctionsForPlugIn();

// The value GetPointValueB takes from v through the curve from (0, 0) over (0.5, 1) to (0.65, 1).
double PointValueBFromCurve(double v);

} // namespace Zantor
