#pragma once
// The plain-function tables through which file plug-ins make gradation fill layers and set their
// gradation and geometry, and build free-standing gradations node by node. Pointer-sized slots, the first
// the table's size in bytes; every handle returned is new and the plug-in gives it back to Release.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTWrapLayer.h"

namespace Zantor {

class ZTGradation;
class ZTGradationFillInfo;
class ZTLayer;

// The gradation fill record of a layer, shared: edits act on the layer at once and mark it changed.
class ZTWrapGradationFill : public ZTPlugInHandle {
public:
    ZTWrapGradationFill(const std::shared_ptr<ZTGradationFillInfo>& info, const std::weak_ptr<ZTLayer>& layer)
        : m_info(info), m_layer(layer) {}
    const std::shared_ptr<ZTGradationFillInfo>& GetInfo() const { return m_info; }
    std::shared_ptr<ZTLayer> GetLayer() const { return m_layer.lock(); }

private:
    std::shared_ptr<ZTGradationFillInfo> m_info;
    std::weak_ptr<ZTLayer> m_layer;
};

class ZTWrapGradation : public ZTPlugInHandle {
public:
    explicit ZTWrapGradation(const std::shared_ptr<ZTGradation>& gradation) : m_gradation(gradation) {}
    const std::shared_ptr<ZTGradation>& GetGradation() const { return m_gradation; }

private:
    std::shared_ptr<ZTGradation> m_gradation;
};

struct SGradationFillFunctionsForPlugIn {
    uintptr_t size;
    // At the canvas's pixel size in the folder; index below 0 appends. Null when the folder is not one.
    ZTWrapLayer* (*CreateGradationFillLayer)(ZTWrapLayer* folder, int32_t index, const char16_t* name,
                                             int32_t unitCount);
    void (*Release)(void* handle);
    int32_t (*IsGradationFill)(ZTWrapLayer* layer);
    ZTWrapGradationFill* (*GetGradationFill)(ZTWrapLayer* layer);
    // The single colour applied when the record is in that mode, then the render image drawn again.
    int32_t (*UpdateGradationFillLayer)(ZTWrapLayer* layer);
    void (*SetFillStartPoint)(ZTWrapGradationFill* fill, double x, double y);
    // Kind 2 radial (a circle at aspect 100, else an ellipse), anything else linear; repeat 1 or 2, else 0.
    void (*SetFillShape)(ZTWrapGradationFill* fill, int32_t kind, int32_t repeat, double aspectPercent, double size,
                         double angle);
    // Points (x, y) in 0..255: x along the gradation, y the transparency. Black with that opacity profile.
    void (*SetTransparencyCurve)(ZTWrapGradationFill* fill, const double* points, int32_t count);
    // Full-scale channel values.
    void (*SetSingleColor)(ZTWrapGradationFill* fill, uint32_t red, uint32_t green, uint32_t blue);
};

struct SGradationFunctionsForPlugIn {
    uintptr_t size;
    ZTWrapGradation* (*CreateGradation)();
    void (*Release)(void* handle);
    // An index at or past the count adds a node at the position (0 outside 0..1). Colour and opacity
    // full-scale; more than 32 points keep 32, the stored 32nd with y = 1.0 (the caller's array is not
    // written).
    int32_t (*SetGradationNode)(ZTWrapGradation* gradation, int32_t index, int32_t useMain, int32_t useSub,
                                uint32_t red, uint32_t green, uint32_t blue, uint32_t opacity, double position,
                                int32_t count, const double* points);
};

// Built once, on the first call.
SGradationFillFunctionsForPlugIn* GetGradationFillFunctions();
SGradationFunctionsForPlugIn* GetGradationFunctions();

// The part of a plug-in's settings the gradation fill record takes.
void SetGradationFillShape(ZTGradationFillInfo& info, int32_t kind, int32_t repeat, double aspectPercent, double size,
                           double angle);
void SetGradationFillTransparencyCurve(ZTGradationFillInfo& info, const double* points, int32_t count);
int32_t SetGradationNodeValues(ZTGradation& gradation, int32_t index, int32_t useMain, int32_t useSub, uint32_t red,
                               uint32_t green, uint32_t blue, uint32_t opacity, double position, int32_t count,
                               const double* points);

} // namespace Zantor
